// The UI pass drawn offscreen: colours, canvas-group alpha, inactive nodes,
// batching, clipping, soft masks, texture updates and text.
#include <gtest/gtest.h>

#include "GlTestContext.h"
#include "engine/core/Utf16.h"
#include "engine/gfx/AlphaMask.h"
#include "engine/gfx/Graphic.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RectClip.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/effects/PostEffects.h"
#include "engine/gfx/text/GlyphAtlas.h"
#include "engine/gfx/text/TextLayout.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"

#include <string>

using namespace Eng;

namespace {

// A graphic that draws a text through the layout (what the UI text widget does).
class TestText : public Graphic {
public:
    // Plain fields: assigning them doesn't mark the mesh as outdated, so call SetVerticesDirty
    // after a change to a text that was already built.
    std::string text;
    TextSettings settings;
    // All glyph quads sample the one shared atlas, which is what lets a text with mixed sizes and
    // styles draw in a single batch.
    std::shared_ptr<Texture> MainTexture() const override { return TextLayout::AtlasTexture(); }
    void PopulateMesh(MeshData& mesh) override { TextLayout::Layout(text, settings, LocalRect(), mesh); }
};

class RendererTest : public ::testing::Test {
protected:
    // REQUIRE_GL returns from here when there is no context, which skips the body and leaves `gl`
    // and `root` null.
    void SetUp() override {
        REQUIRE_GL();
        gl = GlTestContext::Get();
        PostEffects::Get().Reset();
        root = std::make_unique<UIRoot>(192, 108);  // 10 UI units per pixel
    }
    void TearDown() override { root.reset(); }

    // The position is relative to `parent`, so nested quads move with it: a child at x 50 under a
    // card at x 500 is centred on 550.
    Node* Quad(Node* parent, Vec2 pos, Vec2 size, Color color) {
        Node* n = parent->CreateChild("quad");
        n->Transform().SetAnchoredPosition(pos);
        n->Transform().SetSizeDelta(size);
        n->AddComponent<Graphic>()->color = color;
        return n;
    }
    Node* Layer() { return root->Layer(UILayer::Common); }
    // Draws the tree again on every call. Renderer statistics read afterwards belong to this
    // latest frame, so read them before drawing another.
    std::shared_ptr<Texture> Frame() { return gl->DrawAndRead(*root); }
    Color At(const std::shared_ptr<Texture>& frame, float x, float y) {
        return PixelAtUI(*frame, *root, x, y);
    }

    GlTestContext* gl = nullptr;
    std::unique_ptr<UIRoot> root;
};

// Alpha is not compared. The default tolerance of 0.02 is about five steps of 1/255, enough for
// rounding in blending and read-back.
void ExpectColor(Color actual, Color expected, float tolerance = 0.02f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

TEST_F(RendererTest, ColouredQuadCoversItsRectOnly) {
    Quad(Layer(), Vec2{-300, 200}, Vec2{400, 200}, Color{1, 0, 0, 1});
    auto frame = Frame();
    ExpectColor(At(frame, -300, 200), Color{1, 0, 0, 1});
    // The quad spans x -500 to -100 and y 100 to 300; this point, (-120, 120), is two pixels
    // inside its lower right corner.
    ExpectColor(At(frame, -300 + 180, 200 - 80), Color{1, 0, 0, 1});
    ExpectColor(At(frame, 300, 200), Color{0, 0, 0, 1});
    ExpectColor(At(frame, -300, -200), Color{0, 0, 0, 1});
}

TEST_F(RendererTest, LaterSiblingsDrawOnTopAndInactiveNodesAreSkipped) {
    Quad(Layer(), Vec2{0, 0}, Vec2{400, 400}, Color{1, 0, 0, 1});
    Quad(Layer(), Vec2{100, 0}, Vec2{400, 400}, Color{0, 0, 1, 1});
    Node* hidden = Quad(Layer(), Vec2{0, 0}, Vec2{100, 100}, Color{0, 1, 0, 1});
    hidden->SetActive(false);
    auto frame = Frame();
    ExpectColor(At(frame, -150, 0), Color{1, 0, 0, 1});
    // The first quad reaches x 200 and the second starts at -100, so both cover x 150 and the
    // later sibling's blue must win.
    ExpectColor(At(frame, 150, 0), Color{0, 0, 1, 1});
    // Inside the hidden quad, which would lie on top of both.
    ExpectColor(At(frame, 0, 0), Color{0, 0, 1, 1});
    ExpectColor(At(frame, -30, 30), Color{0, 0, 1, 1});
}

TEST_F(RendererTest, CanvasGroupAlphaMultipliesDownTheTree) {
    Node* group = Layer()->CreateChild("group");
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Node* inner = group->CreateChild("inner");
    inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Quad(group, Vec2{-300, 0}, Vec2{200, 200}, Color{1, 1, 1, 1});
    // Both groups apply here: 0.5 * 0.5 = 0.25 of white over black, while the quad directly under
    // `group` gets 0.5.
    Quad(inner, Vec2{300, 0}, Vec2{200, 200}, Color{1, 1, 1, 1});
    auto frame = Frame();
    ExpectColor(At(frame, -300, 0), Color{0.5f, 0.5f, 0.5f, 1});
    ExpectColor(At(frame, 300, 0), Color{0.25f, 0.25f, 0.25f, 1});
}

TEST_F(RendererTest, ConsecutiveQuadsSharingTextureMaterialAndClipBatch) {
    // Left without content, as only the identity of the textures matters for batching.
    auto texA = std::make_shared<Texture>(2, 2);
    auto texB = std::make_shared<Texture>(2, 2);
    auto gray = Material::CreateGray(0.7f);
    struct Case {
        const char* name;
        std::vector<int> pattern;  // 0: plain, 1: texture A, 2: texture B, 3: grey material
        int batches;
    };
    // A batch ends wherever the texture or material differs from the quad before. Quads are not
    // reordered to merge equal ones: 0, 0, 3, 3, 0 makes three batches although the first and last
    // runs match.
    const Case cases[] = {
        {"all plain", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"alternating textures", {1, 2, 1, 2, 1, 2}, 6},
        {"material splits a run", {0, 0, 3, 3, 0}, 3},
        {"same texture in a row", {1, 1, 1, 2, 2}, 2},
    };
    for (const Case& c : cases) {
        // A new root for each row, so quads of earlier rows don't add to the counts.
        root = std::make_unique<UIRoot>(192, 108);
        for (size_t i = 0; i < c.pattern.size(); ++i) {
            // Quads 100 wide at steps of 150 don't overlap, and the longest row ends at x 600,
            // inside the screen edge at 960, so none is culled and `quads` equals the pattern
            // length.
            Node* n = Quad(Layer(), Vec2{-800.0f + 150 * i, 0}, Vec2{100, 100}, Color{1, 1, 1, 1});
            auto* g = n->GetComponent<Graphic>();
            if (c.pattern[i] == 1) g->texture = texA;
            if (c.pattern[i] == 2) g->texture = texB;
            if (c.pattern[i] == 3) g->material = gray;
        }
        // The picture is not needed; drawing fills in the statistics checked next.
        Frame();
        EXPECT_EQ(gl->Renderer().Stats().uiBatches, c.batches) << c.name;
        EXPECT_EQ(gl->Renderer().Stats().quads, static_cast<int>(c.pattern.size())) << c.name;
    }
}

TEST_F(RendererTest, RectClipCutsChildrenToItsRect) {
    Node* view = Layer()->CreateChild("view");
    view->Transform().SetSizeDelta(Vec2{400, 400});
    view->AddComponent<RectClip>();
    Quad(view, Vec2{0, 0}, Vec2{1000, 1000}, Color{0, 1, 0, 1});
    auto frame = Frame();
    ExpectColor(At(frame, 150, 150), Color{0, 1, 0, 1});
    // The clip spans -200 to 200 on both axes, so the green quad, which reaches 500, must be cut
    // before x 300.
    ExpectColor(At(frame, 300, 0), Color{0, 0, 0, 1});
    ExpectColor(At(frame, 0, -300), Color{0, 0, 0, 1});
    // A row scrolled out of the view and a quad off screen are not drawn at all.
    Quad(view, Vec2{0, 700}, Vec2{100, 100}, Color{1, 0, 0, 1});
    // Starts at x 2950, past the screen edge at 960. It has no clip parent, so it is culled
    // against the screen, unlike the row at y 700, which lies outside the view's clip too.
    Quad(Layer(), Vec2{3000, 0}, Vec2{100, 100}, Color{1, 0, 0, 1});
    Frame();
    EXPECT_EQ(gl->Renderer().Stats().culled, 2);
    // Only the green quad is left: partly outside its clip, it is cut but still counted as drawn.
    EXPECT_EQ(gl->Renderer().Stats().quads, 1);
    // Pointer hits follow the same rectangle as drawing, so clipped-away content can't be clicked.
    EXPECT_TRUE(view->GetComponent<RectClip>()->IsRaycastLocationValid(Vec2{100, 100}));
    EXPECT_FALSE(view->GetComponent<RectClip>()->IsRaycastLocationValid(Vec2{300, 0}));
}

TEST_F(RendererTest, AlphaMaskShapesChildrenByItsTextureAlpha) {
    auto mask = std::make_shared<Texture>(2, 1);
    mask->SetPixel(0, 0, Color{1, 1, 1, 1});
    mask->SetPixel(1, 0, Color{1, 1, 1, 0});
    // Linear filtering would blend the opaque and the clear texel into a ramp; nearest keeps a
    // hard edge at the middle of the mask.
    mask->filter = TextureFilter::Nearest;
    Node* holder = Layer()->CreateChild("mask");
    holder->Transform().SetSizeDelta(Vec2{800, 400});
    holder->AddComponent<AlphaMask>()->mask = mask;
    // Twice as wide as the mask, from -800 to 800, so there is content outside the mask rectangle
    // to be hidden.
    Quad(holder, Vec2{0, 0}, Vec2{1600, 400}, Color{1, 1, 1, 1});
    auto frame = Frame();
    // The mask spans x -400 to 400, so its opaque texel covers -400 to 0 and its clear one 0 to
    // 400.
    ExpectColor(At(frame, -200, 0), Color{1, 1, 1, 1});
    ExpectColor(At(frame, 200, 0), Color{0, 0, 0, 1});
    ExpectColor(At(frame, -600, 0), Color{0, 0, 0, 1});  // outside the mask rect
    auto* am = holder->GetComponent<AlphaMask>();
    // Hits agree with what is seen: accepted over the opaque texel, refused over the clear one and
    // outside the rectangle.
    EXPECT_TRUE(am->IsRaycastLocationValid(Vec2{-200, 0}));
    EXPECT_FALSE(am->IsRaycastLocationValid(Vec2{200, 0}));
    EXPECT_FALSE(am->IsRaycastLocationValid(Vec2{-600, 0}));
}

TEST_F(RendererTest, AlphaMaskAlphaScalesWhatItCovers) {
    auto mask = std::make_shared<Texture>(1, 1);
    mask->SetPixel(0, 0, Color{1, 1, 1, 1});
    Node* holder = Layer()->CreateChild("mask");
    holder->Transform().SetSizeDelta(Vec2{800, 400});
    auto* am = holder->AddComponent<AlphaMask>();
    am->mask = mask;
    Quad(holder, Vec2{0, 0}, Vec2{800, 400}, Color{1, 1, 1, 1});
    // Rows: mask alpha, then the grey expected over the black background.
    const struct {
        float alpha;
        float grey;
    } cases[] = {{1, 1}, {0.5f, 0.5f}, {0, 0}};
    for (const auto& c : cases) {
        am->alpha = c.alpha;
        ExpectColor(At(Frame(), 0, 0), Color{c.grey, c.grey, c.grey, 1});
        // A half-faded mask still accepts hits; only at alpha 0 does it refuse them.
        EXPECT_EQ(am->IsRaycastLocationValid(Vec2{0, 0}), c.alpha > 0) << c.alpha;
    }
    // Without a picture the mask still fades what it covers.
    am->mask = nullptr;
    am->alpha = 0.5f;
    ExpectColor(At(Frame(), 0, 0), Color{0.5f, 0.5f, 0.5f, 1});
}

TEST_F(RendererTest, TextureSubRectUpdatesReachTheGpu) {
    auto tex = std::make_shared<Texture>(4, 4);
    tex->filter = TextureFilter::Nearest;
    tex->Fill(Color{1, 0, 0, 1});
    Node* n = Quad(Layer(), Vec2{0, 0}, Vec2{800, 800}, Color{1, 1, 1, 1});
    n->GetComponent<Graphic>()->texture = tex;
    // The first frame uploads the whole texture, so the next one has only the changed part to
    // send.
    auto frame = Frame();
    ExpectColor(At(frame, -300, 300), Color{1, 0, 0, 1});
    // Top-left 2x2 texels turn blue; the rest stays.
    const uint8_t blue[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    tex->UpdateRect(0, 0, 2, 2, blue);
    frame = Frame();
    EXPECT_EQ(gl->Renderer().Stats().textureUploads, 1);
    // Two by two texels of four bytes: only the changed rectangle is sent, not the full 64 bytes.
    EXPECT_EQ(gl->Renderer().Stats().uploadedBytes, 16);
    // Each texel covers 200 UI units, so (-300, 300) is the centre of the top left texel, inside
    // the update, and (300, -300) is the centre of the bottom right one, outside it.
    ExpectColor(At(frame, -300, 300), Color{0, 0, 1, 1});
    ExpectColor(At(frame, 300, -300), Color{1, 0, 0, 1});
}

TEST_F(RendererTest, DiscardedPixelsStayOnTheGpuAndLaterUpdatesStartCleared) {
    auto tex = std::make_shared<Texture>(2, 2);
    tex->Fill(Color{0, 1, 0, 1});
    tex->discardPixelsAfterUpload = true;
    Node* n = Quad(Layer(), Vec2{0, 0}, Vec2{800, 800}, Color{1, 1, 1, 1});
    n->GetComponent<Graphic>()->texture = tex;
    auto frame = Frame();
    ExpectColor(At(frame, 0, 0), Color{0, 1, 0, 1});
    // The CPU copy is dropped once uploaded, so reads give transparent black although the GPU
    // still holds green.
    EXPECT_EQ(tex->GetPixel(0, 0), (Color{0, 0, 0, 0}));
    // Drawn again with no CPU pixels left: an upload of cleared data here would lose the green.
    frame = Frame();
    ExpectColor(At(frame, 0, 0), Color{0, 1, 0, 1});
    tex->SetPixel(0, 0, Color{1, 0, 0, 1});
    // Writing one pixel brings back a cleared CPU copy, not the green that was uploaded, so its
    // neighbours stay transparent black.
    EXPECT_EQ(tex->GetPixel(1, 1), (Color{0, 0, 0, 0}));
    tex->Resize(4, 4);
    EXPECT_EQ(tex->Width(), 4);
}

TEST_F(RendererTest, SubtreeDrawnIntoATextureFillsItWithTheViewRect) {
    Node* card = Quad(Layer(), Vec2{500, 200}, Vec2{200, 100}, Color{1, 0, 0, 1});
    Quad(card, Vec2{50, 0}, Vec2{100, 100}, Color{0, 0, 1, 1});       // right half of the card
    Quad(Layer(), Vec2{-500, 0}, Vec2{300, 300}, Color{0, 1, 0, 1});  // not in the subtree
    auto target = RenderTexture::Create(40, 20);
    // The card's 200x100 world rectangle fills the 40x20 target at 5 units per pixel, wherever the
    // card stands on screen. Its blue child starts at column 20.
    gl->Renderer().DrawToTexture(*card, card->Transform().WorldRect(), *target);
    auto pixels = gl->Renderer().ReadPixels(*target);
    ExpectColor(pixels->GetPixel(5, 10), Color{1, 0, 0, 1});
    ExpectColor(pixels->GetPixel(35, 10), Color{0, 0, 1, 1});
    // Column 19 is the last red one before the child, so an offset of a single pixel would show
    // here.
    ExpectColor(pixels->GetPixel(19, 2), Color{1, 0, 0, 1});
}

TEST_F(RendererTest, RenderTargetNeverDrawnIntoShowsNothing) {
    Quad(Layer(), Vec2{0, 0}, Vec2{800, 800}, Color{1, 1, 1, 1});
    Node* n = Quad(Layer(), Vec2{0, 0}, Vec2{400, 400}, Color{1, 1, 1, 1});
    // Nothing is ever drawn into this target. The quad using it must leave the white one below
    // untouched instead of covering it with undefined texels.
    n->GetComponent<Graphic>()->texture = RenderTexture::Create(64, 64);
    auto frame = Frame();
    ExpectColor(At(frame, 0, 0), Color{1, 1, 1, 1});
}

TEST_F(RendererTest, TextDrawsGlyphsInOneBatch) {
    // Without an atlas texture there is nothing to draw text from.
    if (!TextLayout::AtlasTexture()) GTEST_SKIP();
    Node* n = Layer()->CreateChild("text");
    n->Transform().SetSizeDelta(Vec2{1600, 400});
    auto* text = n->AddComponent<TestText>();
    text->text = "<size=200>黑夜</size><b>ABC</b>";
    text->settings.fontSize = 100;
    text->settings.alignment = TextAnchor::MiddleCenter;
    text->SetVerticesDirty();
    auto frame = Frame();
    // The mesh is built while drawing, so whether any glyph was laid out is known only after
    // Frame.
    if (!text->GetMesh().QuadCount()) GTEST_SKIP() << "no font";
    EXPECT_EQ(gl->Renderer().Stats().uiBatches, 1);
    int lit = 0;
    for (int y = 0; y < frame->Height(); ++y)
        for (int x = 0; x < frame->Width(); ++x) lit += frame->GetPixel(x, y).r > 0.5f;
    EXPECT_GT(lit, 50);
}

TEST_F(RendererTest, TextsBuiltBeforeTheAtlasGrowsInAFrameDrawRightInThatFrame) {
    if (!TextLayout::AtlasTexture()) GTEST_SKIP();
    GlyphAtlas& atlas = GlyphAtlas::Shared();
    // Drops glyphs cached by earlier tests. The atlas is shared by the process, and glyphs already
    // in it would take no new room.
    atlas.Clear();
    root = std::make_unique<UIRoot>(960, 540);  // 2 UI units per pixel
    // A small text first, then one whose big glyphs overflow the atlas.
    Node* first = Layer()->CreateChild("first");
    first->Transform().SetAnchoredPosition(Vec2{-600, 300});
    first->Transform().SetSizeDelta(Vec2{600, 200});
    auto* small = first->AddComponent<TestText>();
    small->text = "永夜";
    small->settings.fontSize = 120;
    small->settings.alignment = TextAnchor::MiddleCenter;
    Node* second = Layer()->CreateChild("second");
    second->Transform().SetAnchoredPosition(Vec2{0, -300});
    second->Transform().SetSizeDelta(Vec2{1800, 400});
    auto* big = second->AddComponent<TestText>();
    const int px = 240;  // glyph pixel size: 480 UI units at 2 units per pixel
    // An upper estimate of how many glyphs of this size fit, with one texel between them. For a
    // 1024x1024 atlas that is 4 * 4 = 16, and the loop below adds 25 different characters, so the
    // atlas has to grow.
    const int cells = (atlas.GetTexture()->Width() / (px + 1)) * (atlas.GetTexture()->Height() / (px + 1));
    for (int i = 0; i <= cells + 8; ++i) big->text += ToUtf8(std::u16string(1, char16_t(0x4E00 + i)));
    big->settings.fontSize = 480;
    // The line is far wider than its box; overflow on both axes keeps it from being wrapped or cut
    // there.
    big->settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    big->settings.verticalOverflow = VerticalWrapMode::Overflow;

    const int grown = atlas.GrowCount();
    // The small text is an earlier sibling, so its glyphs are placed before the big ones make the
    // atlas grow. Texture coordinates worked out for the old atlas size would then point at the
    // wrong texels.
    auto frame1 = Frame();
    if (!small->GetMesh().QuadCount()) GTEST_SKIP() << "no font";
    ASSERT_GT(atlas.GrowCount(), grown) << "the atlas did not grow during the frame";
    auto frame2 = Frame();
    // The first text's pixels are the same in the frame where the atlas grew as in the next.
    int lit = 0, differ = 0;
    // Only the upper left quarter is compared: the small text's box lies wholly in it, at columns
    // 30 to 330 and rows 70 to 170.
    for (int y = 0; y < frame1->Height() / 2; ++y)
        for (int x = 0; x < frame1->Width() / 2; ++x) {
            const Color a = frame1->GetPixel(x, y), b = frame2->GetPixel(x, y);
            lit += b.r > 0.5f;
            differ += std::abs(a.r - b.r) > 0.1f;
        }
    // Guards the comparison below, since two empty pictures would also have no differences.
    EXPECT_GT(lit, 100);
    EXPECT_EQ(differ, 0);
}

}  // namespace
