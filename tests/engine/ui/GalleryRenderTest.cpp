// The gallery drawn by the real renderer off screen: the theme's colours reach
// the pixels and every widget type draws without errors. The frame is also saved
// as gallery.png in the build directory for a look by eye. The page-curl book's
// turning sheet shows its pages' own pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Time.h"
#include "engine/gfx/Graphic.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/layout/LayoutRebuilder.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/book/PageCurlBook.h"
#include "engine/ui/UIComponents.h"

namespace {

using namespace Eng;

// A hidden window on the offscreen video driver with a GL ES 3 (or GL 3.3) context.
bool MakeGlContext(std::string& why) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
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
            return true;
        }
        SDL_DestroyWindow(w);
    }
    why = SDL_GetError();
    return false;
}

float Distance(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

TEST(GalleryRenderTest, GalleryDrawsInTheThemeColours) {
    std::string why;
    if (!MakeGlContext(why)) GTEST_SKIP() << "no GL context: " << why;
    Renderer renderer;
    auto init = renderer.Init();
    if (!init.ok()) GTEST_SKIP() << init.error();

    RegisterSceneComponents();
    RegisterUIComponents();
    const char* repo = std::getenv("QEL_REPO_DIR");
    if (!repo) repo = QEL_UI_SOURCE_DIR;
    TemplateLibrary library;
    library.AddFolder(std::filesystem::path(repo) / "assets" / "templates");
    UIRoot root(1920, 1080);
    EventSystem events(root);
    auto made = library.Instantiate("gallery", root.Layer(UILayer::Common));
    ASSERT_TRUE(made.ok()) << made.error();
    for (int i = 0; i < 3; ++i) {
        Time::Advance(1.0f / 60);
        SceneTree::Update();
        SceneTree::LateUpdate();
        LayoutRebuilder::RebuildAll();
    }
    auto target = RenderTexture::Create(1920, 1080);
    renderer.Draw(root, *target);
    auto frame = renderer.ReadPixels(*target);
    ASSERT_NE(frame, nullptr);
    (void)frame->SavePng("gallery.png");

    auto at = [&](Vec2 ui) {
        const Vec2 s = root.UIToScreen(ui);
        return frame->GetPixel(int(s.x), int(s.y));
    };
    const Color background{0x0E / 255.0f, 0x0E / 255.0f, 0x12 / 255.0f, 1};
    EXPECT_LT(Distance(at(Vec2{-950, 520}), background), 0.05f);  // top-left corner of the screen
    // Inside the controls panel, away from its widgets: the panel colour over the background.
    Node* controls = made.value()->Find("Controls");
    const Rect r = controls->Transform().WorldRect();
    const Color panel = at(Vec2{r.xMin() + 8, r.yMin() + 30});
    const Color expected{0x1A / 255.0f * 0.92f + 0x0E / 255.0f * 0.08f,
                         0x1A / 255.0f * 0.92f + 0x0E / 255.0f * 0.08f,
                         0x22 / 255.0f * 0.92f + 0x12 / 255.0f * 0.08f, 1};
    EXPECT_LT(Distance(panel, expected), 0.05f) << panel.r << " " << panel.g << " " << panel.b;
    SceneTree::DestroyAll();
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
