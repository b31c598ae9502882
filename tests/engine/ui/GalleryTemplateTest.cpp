// The widget registry and the gallery template: every widget builds from JSON in
// the theme, its fields land, and the instance runs frames and takes input.
#include <cstdlib>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "UITestScene.h"
#include "engine/gfx/AlphaMask.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/book/PageCurlBook.h"
#include "engine/ui/images/CircleMask.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/scroll/ScrollRect.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "engine/ui/selectables/Slider.h"
#include "engine/ui/selectables/Toggle.h"

namespace {

using namespace Eng;

// Fixture for templates built from JSON. SetUp fills the component registry before a test parses
// or instantiates anything, because component types are looked up there by name. The tests then go
// through the library to a template and on to a node tree under the Common layer, or stop at the
// parse result when the error is what they check.
class GalleryTemplateTest : public EngTest::UITestScene {
protected:
    void SetUp() override {
        UITestScene::SetUp();
        RegisterSceneComponents();
        RegisterUIComponents();
        // The environment variable wins over the compiled-in source folder. A variable set to an
        // empty string still counts as set, which makes the folder relative: assets/templates
        // under the working directory.
        const char* repo = std::getenv("QEL_REPO_DIR");
        if (!repo) repo = QEL_UI_SOURCE_DIR;
        library.AddFolder(std::filesystem::path(repo) / "assets" / "templates");
    }
    TemplateLibrary library;
};

TEST_F(GalleryTemplateTest, GalleryBuildsWithItsFieldsAndTakesInput) {
    // The result holds either a node or an error, so the ASSERT has to come before value() is
    // read.
    auto made = library.Instantiate("gallery", root.Layer(UILayer::Common));
    ASSERT_TRUE(made.ok()) << made.error();
    Node* g = made.value();
    Frames(3);

    auto* slider = g->Find<Slider>("mSlTextSpeed");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Value(), 50);
    EXPECT_TRUE(slider->WholeNumbers());

    auto* locked = g->Find<Button>("mBtnLocked");
    ASSERT_NE(locked, nullptr);
    EXPECT_FALSE(locked->interactable);

    // The toggle group kept the one the template turned on.
    EXPECT_TRUE(g->Find<Toggle>("mTgAuto")->IsOn());
    EXPECT_FALSE(g->Find<Toggle>("mTgFast")->IsOn());

    auto* panel = g->Find<Image>("Controls");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->type, Image::Type::Sliced);  // from the theme's panel style
    EXPECT_NE(panel->texture, nullptr);

    auto* start = g->Find<Button>("mBtnStart");
    int clicks = 0;
    start->onClick->AddListener([&] { ++clicks; });
    // The tap point is read from the laid-out rect, so the template can move the button without
    // breaking this test.
    Tap(start->Transform().WorldRect().Center());
    EXPECT_EQ(clicks, 1);

    // The scroll content was sized by its fitter to hold every line.
    auto* scroll = g->Find<ScrollRect>("mScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->ContentBounds().height, scroll->ViewBounds().height);

    auto* book = g->Find<PageCurlBook>("Book");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->papers.size(), 2u);
    // With papers 0 and 1 and paper 1 current, the open spread is the back of paper 0 beside the
    // front of paper 1. Front0 is on the turned side and must be inactive.
    EXPECT_EQ(book->CurrentPaper(), 1);
    EXPECT_TRUE(g->Find<Node>("Front1")->ActiveSelf());
    EXPECT_TRUE(g->Find<Node>("Back0")->ActiveSelf());
    EXPECT_FALSE(g->Find<Node>("Front0")->ActiveSelf());
}

TEST_F(GalleryTemplateTest, GalleryShowsEveryRegisteredWidget) {
    // The types this library registers, alone in the registry.
    for (const auto& n : ComponentRegistry::Names()) ComponentRegistry::Unregister(n);
    RegisterUIComponents();
    // SetUp had registered scene and UI types together, so this snapshot is only meaningful
    // between the clearing above and the scene registration below.
    const std::vector<std::string> names = ComponentRegistry::Names();
    const std::set<std::string> widgets(names.begin(), names.end());
    // Scene components come back after the snapshot. Registered earlier, they would count as
    // widgets and the gallery would have to show them too.
    RegisterSceneComponents();
    // Guards the loop at the end, which would pass without checking anything if the set were
    // empty.
    ASSERT_GT(widgets.size(), 20u);

    std::ifstream in(library.FileOf("gallery"));
    const auto doc = nlohmann::json::parse(in);
    std::set<std::string> used;
    // A std::function, because the lambda calls itself through the captured variable. It goes
    // depth first, and a node without components or children yields an empty array and ends that
    // branch.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
        for (const auto& c : node.value("components", nlohmann::json::array()))
            used.insert(c.value("type", ""));
        for (const auto& child : node.value("children", nlohmann::json::array())) walk(child);
    };
    walk(doc);
    // Checked in one direction only: the gallery may also use types outside this set, such as
    // scene components.
    for (const auto& w : widgets) EXPECT_TRUE(used.count(w)) << w << " is missing from the gallery";
}

TEST_F(GalleryTemplateTest, UnknownWidgetFieldNamesFileAndPath) {
    // The misspelt field must already fail in Parse, before any node is made.
    auto t = library.Parse(R"({"components": [{"type": "Slider", "maxValu": 3}]})", "bad", "bad.json");
    ASSERT_FALSE(t.ok());
    EXPECT_NE(t.error().find("bad.json: $.components[0].maxValu"), std::string::npos) << t.error();
}

TEST_F(GalleryTemplateTest, SoftMasksTakeTheirAlphaFromTheTemplate) {
    for (const char* type : {"AlphaMask", "CircleMask"}) {
        auto t = library.Parse(std::string(R"({"components": [{"type": ")") + type +
                                   R"(", "alpha": 0.25, "showMaskGraphic": false}]})",
                               "mask", "mask.json");
        ASSERT_TRUE(t.ok()) << type << ": " << t.error();
        auto made = t.value()->Instantiate(root.Layer(UILayer::Common), &library);
        ASSERT_TRUE(made.ok()) << made.error();
        // One lookup serves both types, so a CircleMask has to be found as an AlphaMask as well.
        auto* mask = made.value()->GetComponent<AlphaMask>();
        ASSERT_NE(mask, nullptr) << type;
        EXPECT_FLOAT_EQ(mask->alpha, 0.25f) << type;
        EXPECT_FALSE(mask->showMaskGraphic) << type;
    }
}

}  // namespace
