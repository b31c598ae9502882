// The generic panel manager: lifecycle order, single-instance reopen, layers and
// the topmost panel, panels made from templates with a script or a registered class.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SceneTestSupport.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "tests/engine/io/TempDir.h"

namespace Eng::Test {
namespace {

using V = std::vector<std::string>;

struct TestPanelData : UIPanelData {
    std::string word;  // echoed into the journal
};

// Logs each hook under the panel's own name, so a single class can serve all the templates here
// and the journal still tells the panels apart.
class TestPanel : public UIPanel {
public:
    bool fadeOut = false;  // keep the node active after OnHide, as a fade-out would
    std::string Word(const std::shared_ptr<UIPanelData>& d) {
        // The cast yields null both for missing data and for data of another type, so either case
        // logs "-".
        auto* t = dynamic_cast<TestPanelData*>(d.get());
        return t ? t->word : "-";
    }
    void OnInit(std::shared_ptr<UIPanelData> d) override {
        Journal().push_back(PanelName() + ".Init:" + Word(d));
    }
    void OnOpen(std::shared_ptr<UIPanelData> d) override {
        Journal().push_back(PanelName() + ".Open:" + Word(d));
    }
    void OnShow() override { Journal().push_back(PanelName() + ".Show"); }
    void OnHide() override {
        Journal().push_back(PanelName() + ".Hide");
        // Must be called from within OnHide to keep the node active once the hook returns.
        if (fadeOut) KeepActiveAfterHide();
    }
    void OnClose() override { Journal().push_back(PanelName() + ".Close"); }
};

std::shared_ptr<UIPanelData> Data(std::string word) {
    auto d = std::make_shared<TestPanelData>();
    d->word = std::move(word);
    return d;
}

// Writes its own template files for each test, so no test depends on shipped assets.
class Panels : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // This name must match the "script" value in the templates below, which is how they get
        // their class.
        ComponentRegistry::Register<TestPanel>("TestPanel");
        // Two panels carry their class as a script; "PlainPanel" gets it from a factory.
        Write("PanelA", R"({"rect": {"anchor": "stretch", "sizeDelta": [0, 0]}, "script": "TestPanel"})");
        Write("PanelB", R"({"rect": {"anchor": "stretch", "sizeDelta": [0, 0]}, "script": "TestPanel"})");
        // With no script in this template, the class can come only from the RegisterPanel call
        // below.
        Write("PlainPanel", R"({"children": [{"name": "mBtnClose"}]})");
        PanelManager::RegisterPanel<TestPanel>("PlainPanel");
        mLibrary.AddFolder(mDir);
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // when this returns.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(mDir / (name + ".json")) << text;
    }

    // Declaration order matters from here on. mDir binds to the path inside mTemp, and mPanels
    // takes mUi and mLibrary, so each must follow what it uses. Destruction runs in reverse: the
    // manager goes first and the folder last.
    Eng::Test::TempDir mTemp{"panels"};                // this test's files
    const std::filesystem::path& mDir = mTemp.path();  // its path
    TemplateLibrary mLibrary;
    UIRoot mUi;
    PanelManager mPanels{mUi, &mLibrary};
};

TEST_F(Panels, OpenRunsInitOpenShowAndReopenSkipsInit) {
    UIPanel* a = mPanels.Open("PanelA", Data("one"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->node()->Parent(), mUi.Layer(UILayer::Common));
    EXPECT_EQ(Journal(), (V{"PanelA.Init:one", "PanelA.Open:one", "PanelA.Show"}));
    // Opened without a layer, so it lands in Common, above PanelA.
    UIPanel* b = mPanels.Open("PanelB");
    EXPECT_EQ(mPanels.TopPanel(UILayer::Common), b);

    Journal().clear();
    // PanelA is still open, so the same instance comes back. OnInit is skipped, but OnOpen
    // receives the new data.
    UIPanel* again = mPanels.Open("PanelA", Data("two"));
    EXPECT_EQ(again, a);
    EXPECT_EQ(Journal(), (V{"PanelA.Open:two", "PanelA.Show"}));
    // Brought to the front, in the tree and as the layer's topmost panel.
    EXPECT_EQ(a->node()->SiblingIndex(), mUi.Layer(UILayer::Common)->ChildCount() - 1);
    EXPECT_EQ(mPanels.TopPanel(UILayer::Common), a);
    // Reopening moves the existing entry and does not add one, so the layer still holds two
    // panels.
    EXPECT_EQ(mPanels.Panels(UILayer::Common).size(), 2u);
}

TEST_F(Panels, HideShowAndCloseKeepTheLifecycleOrder) {
    UIPanel* a = mPanels.Open("PanelA");
    UIPanel* b = mPanels.Open("PanelB");
    Journal().clear();

    b->Hide();
    b->Hide();  // already hidden: nothing
    EXPECT_FALSE(b->node()->ActiveSelf());
    // A hidden panel remains open but no longer counts as topmost, so the panel beneath takes over
    // until Show.
    EXPECT_EQ(mPanels.TopPanel(UILayer::Common), a);
    b->Show();
    EXPECT_TRUE(b->node()->ActiveInHierarchy());
    EXPECT_EQ(mPanels.TopPanel(UILayer::Common), b);

    Ref<UIPanel> ref(b);
    mPanels.Close("PanelB");
    // The second Hide call left no entry. Closing a shown panel hides it first, hence
    // "PanelB.Hide" before "PanelB.Close".
    EXPECT_EQ(Journal(), (V{"PanelB.Hide", "PanelB.Show", "PanelB.Hide", "PanelB.Close"}));
    // The manager forgets the panel at once, although its node lives on until the flush.
    EXPECT_FALSE(mPanels.IsOpen("PanelB"));
    EXPECT_EQ(mPanels.TopPanel(UILayer::Common), a);
    EXPECT_TRUE(ref);  // destroyed at the end of the frame
    SceneTree::FlushDestroyed();
    EXPECT_FALSE(ref);

    // Closing a hidden panel skips OnHide.
    Journal().clear();
    a->Hide();
    // Closing through the panel itself also updates the manager, so the layer ends up with no
    // topmost panel.
    a->Close();
    EXPECT_EQ(Journal(), (V{"PanelA.Hide", "PanelA.Close"}));
    EXPECT_EQ(mPanels.TopPanel(UILayer::Common), nullptr);

    // Reopening after a close makes a fresh panel.
    Journal().clear();
    // No flush has run since the close, yet the name gives a new instance: OnInit runs again, with
    // "-" because no data was passed.
    mPanels.Open("PanelA");
    EXPECT_EQ(Journal(), (V{"PanelA.Init:-", "PanelA.Open:-", "PanelA.Show"}));
}

TEST_F(Panels, MultiInstanceLayersAndFactoryPanels) {
    // The last argument turns off single-instance reuse, so the second call makes another panel of
    // the same name.
    UIPanel* first = mPanels.Open("PanelA", nullptr, UILayer::Popup, false);
    UIPanel* second = mPanels.Open("PanelA", nullptr, UILayer::Popup, false);
    EXPECT_NE(first, second);
    // With several instances open, lookup by name returns the latest one.
    EXPECT_EQ(mPanels.GetPanel("PanelA"), second);
    EXPECT_EQ(mPanels.TopPanel(UILayer::Popup), second);
    // Each layer tracks its own topmost panel, so popups do not show up in Common.
    EXPECT_EQ(mPanels.TopPanel(UILayer::Common), nullptr);
    EXPECT_EQ(second->node()->Parent(), mUi.Layer(UILayer::Popup));

    UIPanel* plain = mPanels.Open("PlainPanel");
    ASSERT_NE(dynamic_cast<TestPanel*>(plain), nullptr);
    // The button comes from the template while the class comes from the factory, so both were used
    // for this panel.
    EXPECT_NE(plain->node()->Find("mBtnClose"), nullptr);

    CaptureLog();
    EXPECT_EQ(mPanels.Open("NoSuchPanel"), nullptr);
    ASSERT_FALSE(mLogged.empty());
    EXPECT_NE(mLogged.back().find("NoSuchPanel"), std::string::npos);
    // PanelB has a valid template and opens in Common elsewhere, so it is the Background layer
    // that is refused. No half-made node may stay behind in it.
    EXPECT_EQ(mPanels.Open("PanelB", nullptr, UILayer::Background), nullptr);
    EXPECT_EQ(mUi.Layer(UILayer::Background)->ChildCount(), 0);
}

TEST_F(Panels, PanelMayKeepItsNodeForAFadeOut) {
    // Open returns the base type, so the cast is needed to reach fadeOut.
    auto* a = dynamic_cast<TestPanel*>(mPanels.Open("PanelA"));
    a->fadeOut = true;
    a->Hide();
    EXPECT_TRUE(a->node()->ActiveSelf());  // the panel deactivates itself later
    // The shown state is separate from node activity. The panel already counts as hidden and
    // leaves the topmost slot while its node is still active for the fade.
    EXPECT_FALSE(a->IsShown());
    EXPECT_EQ(mPanels.TopPanel(UILayer::Common), nullptr);
}

}  // namespace
}  // namespace Eng::Test
