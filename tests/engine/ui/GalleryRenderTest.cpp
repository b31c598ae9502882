// The gallery drawn by the real renderer off screen: the theme's colours reach
// the pixels, text lights glyph pixels, a scroll view clips its content, a
// horizontal fill stops at its amount, toggles show their state and image
// captions fit their cells. The frame is also saved as gallery.png in the build
// directory for a look by eye. The page-curl book's turning sheet shows its
// pages' own pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Time.h"
#include "engine/gfx/Graphic.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/layout/LayoutRebuilder.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/book/PageCurlBook.h"

namespace {

using namespace Eng;

// A hidden window on the offscreen video driver with a GL ES 3 (or GL 3.3) context,
// made once and kept current for the whole run.
bool MakeGlContext(std::string& why) {
    static bool made = false;
    static std::string failure;
    if (made) return true;
    if (!failure.empty()) {
        why = failure;
        return false;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = failure = SDL_GetError();
        return false;
    }
    const int attempts[2][3] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
    for (const auto& a : attempts) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a[0]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a[1]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a[2]);
        SDL_Window* w = SDL_CreateWindow("ui test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!w) continue;
        if (SDL_GLContext c = SDL_GL_CreateContext(w)) {
            SDL_GL_MakeCurrent(w, c);
            return made = true;
        }
        SDL_DestroyWindow(w);
    }
    why = failure = SDL_GetError();
    return false;
}

float Distance(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

Color Hex(uint32_t rgb) {
    return Color{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1};
}

// Colours of the theme the checks look for.
const Color BACKGROUND = Hex(0x0E0E12);
const Color ACCENT = Hex(0x8B1E1E);
const Color HIGHLIGHT = Hex(0xC8A45A);
const Color TEXT = Hex(0xE8E2D6);
// The panel colour (#1A1A22 at 92 %) over the background.
const Color PANEL{0x1A / 255.0f * 0.92f + 0x0E / 255.0f * 0.08f,
                  0x1A / 255.0f * 0.92f + 0x0E / 255.0f * 0.08f,
                  0x22 / 255.0f * 0.92f + 0x12 / 255.0f * 0.08f, 1};

// The gallery template drawn once at 1920x1080 and read back.
class GalleryFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!MakeGlContext(why)) GTEST_SKIP() << "no GL context: " << why;
        auto init = renderer.Init();
        if (!init.ok()) GTEST_SKIP() << init.error();

        RegisterSceneComponents();
        RegisterUIComponents();
        const char* repo = std::getenv("QEL_REPO_DIR");
        if (!repo) repo = QEL_UI_SOURCE_DIR;
        library.AddFolder(std::filesystem::path(repo) / "assets" / "templates");
        auto made = library.Instantiate("gallery", root.Layer(UILayer::Common));
        ASSERT_TRUE(made.ok()) << made.error();
        gallery = made.value();
        for (int i = 0; i < 3; ++i) {
            Time::Advance(1.0f / 60);
            SceneTree::Update();
            SceneTree::LateUpdate();
            LayoutRebuilder::RebuildAll();
        }
        auto target = RenderTexture::Create(1920, 1080);
        renderer.Draw(root, *target);
        frame = renderer.ReadPixels(*target);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override { SceneTree::DestroyAll(); }

    // The pixel at a UI point.
    Color At(Vec2 ui) const {
        const Vec2 s = root.UIToScreen(ui);
        return frame->GetPixel(int(s.x), int(s.y));
    }
    // World rect of the node at `path` under the gallery.
    Rect RectOf(std::string_view path) const {
        Node* n = gallery->Find(path);
        EXPECT_NE(n, nullptr) << path;
        return n ? n->Transform().WorldRect() : Rect{};
    }
    // Pixels inside the UI rect `r` whose colour passes `keep`.
    template <class Pred>
    int Count(const Rect& r, Pred keep) const {
        const Vec2 a = root.UIToScreen(Vec2{r.xMin(), r.yMax()}),
                   b = root.UIToScreen(Vec2{r.xMax(), r.yMin()});
        int n = 0;
        for (int y = std::max(0, int(a.y)); y < std::min(frame->Height(), int(b.y)); ++y)
            for (int x = std::max(0, int(a.x)); x < std::min(frame->Width(), int(b.x)); ++x)
                n += keep(frame->GetPixel(x, y)) ? 1 : 0;
        return n;
    }

    Renderer renderer;
    TemplateLibrary library;
    UIRoot root{1920, 1080};
    EventSystem events{root};
    Node* gallery = nullptr;
    std::shared_ptr<Texture> frame;
};

TEST_F(GalleryFrameTest, GalleryDrawsInTheThemeColours) {
    (void)frame->SavePng("gallery.png");
    EXPECT_LT(Distance(At(Vec2{-950, 520}), BACKGROUND), 0.05f);  // top-left corner of the screen
    // Inside the controls panel, away from its widgets: the panel colour over the background.
    const Rect r = RectOf("Controls");
    const Color panel = At(Vec2{r.xMin() + 8, r.yMin() + 30});
    EXPECT_LT(Distance(panel, PANEL), 0.05f) << panel.r << " " << panel.g << " " << panel.b;
}

TEST_F(GalleryFrameTest, TextLightsGlyphPixelsInsideItsRect) {
    // The heading is drawn in the highlight colour on the plain background.
    const Rect heading = RectOf("Heading");
    const int lit = Count(heading, [](Color c) { return Distance(c, HIGHLIGHT) < 0.15f; });
    EXPECT_GT(lit, 3000) << "glyph pixels of the heading";
    // Glyphs, not a filled box: most of the rect stays background.
    const int plain = Count(heading, [](Color c) { return Distance(c, BACKGROUND) < 0.05f; });
    EXPECT_GT(plain, heading.width * heading.height / 2);
}

TEST_F(GalleryFrameTest, ScrollViewClipsItsContentAtTheViewportEdge) {
    // The story column's content runs on past the bottom of its viewport: a line is
    // cut there, lit just above the edge and absent just below it.
    const Rect view = RectOf("mScroll/Viewport");
    auto bright = [](Color c) { return Distance(c, TEXT) < 0.6f; };
    const Rect above{view.xMin(), view.yMin() + 2, view.width, 16};
    const Rect below{view.xMin(), view.yMin() - 18, view.width, 16};
    EXPECT_GT(Count(above, bright), 50) << "the cut line is drawn inside the viewport";
    EXPECT_EQ(Count(below, bright), 0) << "content drawn outside the viewport";
    const Color under = At(Vec2{view.Center().x, view.yMin() - 10});
    EXPECT_LT(Distance(under, PANEL), 0.05f) << under.r << " " << under.g << " " << under.b;
}

TEST_F(GalleryFrameTest, HorizontalFillStopsAtItsAmount) {
    // Filled 60 % from the left: the accent at 55 % of the width, the panel behind at 65 %.
    const Rect r = RectOf("Images/FilledH");
    const float y = r.Center().y;
    const Color inside = At(Vec2{r.xMin() + 0.55f * r.width, y});
    const Color beyond = At(Vec2{r.xMin() + 0.65f * r.width, y});
    EXPECT_LT(Distance(inside, ACCENT), 0.05f) << inside.r << " " << inside.g << " " << inside.b;
    EXPECT_LT(Distance(beyond, PANEL), 0.05f) << beyond.r << " " << beyond.g << " " << beyond.b;
}

TEST_F(GalleryFrameTest, TogglesShowWhetherTheyAreOnOrOff) {
    // Off: the box stands out from its panel (a ring). On: a light mark on the accent.
    const Rect off = RectOf("mTgFast/Box");
    const Rect on = RectOf("mTgAuto/Box");
    const int ring = Count(off, [](Color c) { return Distance(c, PANEL) > 0.3f; });
    EXPECT_GT(ring, int(off.width * 2)) << "pixels of the off box's outline";
    const int mark = Count(on, [](Color c) { return Distance(c, TEXT) < 0.2f; });
    EXPECT_GT(mark, 100) << "pixels of the on box's mark";
    EXPECT_EQ(Count(off, [](Color c) { return Distance(c, TEXT) < 0.2f; }), 0) << "an off box has no mark";
}

TEST_F(GalleryFrameTest, ImageCaptionsFitTheirCellsWithoutOverlapping) {
    // Each caption's lines fit its box, and no two boxes share any space, so
    // neighbouring labels cannot run into each other.
    std::vector<std::pair<std::string, Rect>> boxes;
    for (Node* cell : gallery->Find("Images")->Children()) {
        Node* caption = cell->FindChild("Caption");
        if (!caption) continue;
        auto* text = caption->GetComponent<Text>();
        ASSERT_NE(text, nullptr) << cell->Name();
        const Rect r = caption->Transform().WorldRect();
        EXPECT_LE(text->PreferredWidth(), r.width + 0.5f) << cell->Name();
        EXPECT_LE(text->PreferredHeight(), r.height + 0.5f) << cell->Name();
        boxes.emplace_back(cell->Name(), r);
    }
    ASSERT_GE(boxes.size(), 10u);
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Rect &a = boxes[i].second, &b = boxes[j].second;
            const bool apart =
                a.xMax() <= b.xMin() || b.xMax() <= a.xMin() || a.yMax() <= b.yMin() || b.yMax() <= a.yMin();
            EXPECT_TRUE(apart) << boxes[i].first << " and " << boxes[j].first;
        }
}

TEST(GalleryRenderTest, TurningSheetShowsItsPagesFrontAndBack) {
    std::string why;
    if (!MakeGlContext(why)) GTEST_SKIP() << "no GL context: " << why;
    Renderer renderer;
    auto init = renderer.Init();
    if (!init.ok()) GTEST_SKIP() << init.error();

    UIRoot root(960, 540);
    Node* bookNode = Node::Create("book", root.Layer(UILayer::Common));
    bookNode->Transform().SetSizeDelta(Vec2{800, 500});
    auto* book = bookNode->AddComponent<PageCurlBook>();
    // Each page a plain colour: paper 0 red on its front, blue on its back; paper 1 green, grey.
    const Color colours[2][2] = {{{1, 0, 0, 1}, {0, 0, 1, 1}}, {{0, 1, 0, 1}, {0.3f, 0.3f, 0.3f, 1}}};
    for (int i = 0; i < 2; ++i) {
        PageCurlBook::Paper p;
        for (int side = 0; side < 2; ++side) {
            Node* page = Node::Create(side ? "back" : "front", bookNode);
            page->Transform().SetAnchoredPosition(Vec2{side ? -200.0f : 200.0f, 0});
            page->Transform().SetSizeDelta(Vec2{400, 500});
            page->AddComponent<Graphic>()->color = colours[i][side];
            (side ? p.back : p.front) = page;
        }
        book->papers.push_back(p);
    }
    book->SetCurrentPaper(0);
    auto frame = [] {
        Time::Advance(1.0f / 60);
        SceneTree::Update();
        SceneTree::LateUpdate();
        LayoutRebuilder::RebuildAll();
    };
    frame();
    auto target = RenderTexture::Create(960, 540);
    // Paper 0 turning to the left (front up), then back to the right (back up): the
    // flat and folded parts show its red front and blue back, nowhere plain paper.
    for (bool toLeft : {true, false}) {
        ASSERT_TRUE(toLeft ? book->FlipRight() : book->FlipLeft());
        for (int i = 0; i < 6; ++i) frame();  // under way
        ASSERT_TRUE(book->IsFlipping());
        renderer.Draw(root, *target);
        auto pixels = renderer.ReadPixels(*target);
        ASSERT_NE(pixels, nullptr);
        int red = 0, blue = 0, paper = 0;
        for (int y = 0; y < pixels->Height(); ++y)
            for (int x = 0; x < pixels->Width(); ++x) {
                const Color c = pixels->GetPixel(x, y);
                red += Distance(c, colours[0][0]) < 0.1f;
                blue += Distance(c, colours[0][1]) < 0.1f;
                paper += Distance(c, book->paperColor) < 0.1f;
            }
        EXPECT_GT(red, 1000) << toLeft;
        EXPECT_GT(blue, 1000) << toLeft;
        EXPECT_EQ(paper, 0) << toLeft;
        for (int i = 0; i < 60 && book->IsFlipping(); ++i) frame();
    }
}

}  // namespace
