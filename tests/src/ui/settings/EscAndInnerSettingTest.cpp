// The pause menu (its slide, settings, chapters, notebook, and going home from reading at
// once or from a panorama after asking) and the developer settings' saving rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Platform.h"
#include "engine/io/KeyValueStore.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/data/PackageReader.h"
#include "src/net/Api.h"
#include "src/ui/settings/UIEscPanel.h"
#include "src/ui/settings/UIInnerSettingPanel.h"
#include "src/ui/settings/UISettingPanel.h"
#include "tests/src/reading/ReadTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;

// Opens the pause menu over the reading scene and records what it reports to its opener. Tests tap
// its buttons, let time pass in small amounts and then compare the recorded calls, the open panels
// and the log, so both the result of a button and the moment it takes effect are checked.
class EscPanelTest : public ReadTestScene {
protected:
    // The three callbacks append to the same list, so a comparison checks their order as well as
    // their number. The list is not cleared between menus: a test that opens several finds all
    // their calls in it. The lambdas hold this fixture, which must outlive the menu.
    UIEscPanel* OpenMenu(bool fromPanorama) {
        auto data = std::make_shared<UIEscPanelData>();
        data->FromPanorama = fromPanorama;
        data->OnStartShow = [this] { events.push_back("show"); };
        data->OnStartHide = [this] { events.push_back("hide"); };
        data->OnClose = [this] { events.push_back("close"); };
        return UIManager::Open<UIEscPanel>(data);
    }
    // Times the home screen was asked for (this scene has only its template, which the
    // panel manager reports).
    int HomeAskedFor() { return CountLogged("'UIHomePanel' has no panel script"); }
    std::vector<std::string> events;  // the menu's callbacks in order
};

TEST_F(EscPanelTest, TheMenuSlidesInAndOutAndTellsItsOpener) {
    auto* menu = OpenMenu(false);
    ASSERT_NE(menu, nullptr);
    // The close area starts inactive and is found active once the slide has ended.
    EXPECT_FALSE(menu->mBtnClose->node()->ActiveSelf());
    // The slide is checked on both sides of its end: at 0.1 s just its start has been reported,
    // and at 0.1 + 0.15 = 0.25 s the menu stands at its final place with full alpha. Sliding out
    // is checked at the same two moments.
    RunFor(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"show"}));
    RunFor(0.15f);
    EXPECT_FLOAT_EQ(menu->PanelCont->Transform().AnchoredPosition().x, UIEscPanel::SHOWN_X);
    EXPECT_FLOAT_EQ(menu->PanelCont->GetComponent<Eng::CanvasGroup>()->alpha, 1.0f);
    ASSERT_TRUE(menu->mBtnClose->node()->ActiveSelf()) << "the close area once the menu is in";
    ASSERT_TRUE(Tap(menu->mBtnBack->node()));
    RunFor(0.1f);
    EXPECT_TRUE(UIManager::IsOpen(UIEscPanel::Name)) << "still sliding out";
    RunFor(0.15f);
    EXPECT_FALSE(UIManager::IsOpen(UIEscPanel::Name));
    // The start of the slide out is reported before the close, so an opener can react while the
    // menu is still visible.
    EXPECT_EQ(events, (std::vector<std::string>{"show", "hide", "close"}));
}

TEST_F(EscPanelTest, SettingsAndChaptersHideTheMenuAndOpenTheirScreens) {
    auto* menu = OpenMenu(false);
    RunFor(0.3f);
    ASSERT_TRUE(Tap(menu->mBtnSetting->node()));
    // Checked straight after the tap: the settings open at once, while the menu still needs its
    // slide to go away.
    EXPECT_TRUE(UIManager::IsOpen(UISettingPanel::Name));
    RunFor(0.3f);
    EXPECT_FALSE(UIManager::IsOpen(UIEscPanel::Name));
    UIManager::Close(UISettingPanel::Name);
    Step(2);
    struct Case {
        const char* button;
    } cases[] = {{"mBtnChapter"}, {"mBtnNode"}};
    // Both buttons lead to the chapter list, and a new menu is opened for each because the tap
    // closes the one before.
    for (const Case& c : cases) {
        menu = OpenMenu(false);
        RunFor(0.3f);
        // Looked up by node name, which lets the table name the button and the failure message
        // print it.
        ASSERT_TRUE(Tap(menu->node()->Find(c.button))) << c.button;
        EXPECT_TRUE(Logged("'UIChapterListPanel'")) << c.button;
        RunFor(0.3f);
        EXPECT_FALSE(UIManager::IsOpen(UIEscPanel::Name)) << c.button;
    }
    menu = OpenMenu(false);
    RunFor(0.3f);
    ASSERT_TRUE(Tap(menu->mBtnNote->node()));
    EXPECT_TRUE(Logged("'UINotePanel'"));
    // A single step is far shorter than the 0.25 s slide, so a menu that slid out here would still
    // be open.
    Step(1);
    EXPECT_FALSE(UIManager::IsOpen(UIEscPanel::Name)) << "closed at once, without the slide";
}

TEST_F(EscPanelTest, HomeFromReadingGoesAtOnceAndFromAPanoramaAfterAskingAndClearsTheScene) {
    AddChapter(1, {Line(1, "夜里的走廊。")});
    Open(1);
    // Text on the screen shows that reading is under way before the menu is opened over it.
    ASSERT_TRUE(RunUntil([&] { return !ShownText().empty(); }));
    auto* menu = OpenMenu(false);
    RunFor(0.3f);
    ASSERT_TRUE(Tap(menu->mBtnHome->node()));
    // No time passes between the tap and this check: without a panorama the reading closes within
    // the tap, with no question asked.
    EXPECT_FALSE(UIManager::IsOpen(UIReadPanel::Name));
    EXPECT_TRUE(AnaSent(UIEscPanel::GO_HOME_EVENT));
    EXPECT_GE(HomeAskedFor(), 1) << "the home screen was asked for";
    Step(2);
    EXPECT_FALSE(UIManager::IsOpen(UIEscPanel::Name));
    EXPECT_EQ(events.back(), "close");

    // Over a panorama: first the question; going home also removes the panorama view.
    mAnaEvents->clear();
    Open(1);
    ASSERT_TRUE(RunUntil([&] { return !ShownText().empty(); }));
    Eng::Node* background = Eng::UIRoot::Current()->Layer(Eng::UILayer::Background);
    // A bare node with this name in the background layer plays the panorama view; the layer must
    // be empty after going home.
    Eng::Node* pano = Eng::Node::Create("panoramagameroot");
    pano->SetParent(background, false);
    menu = OpenMenu(true);
    RunFor(0.3f);
    ASSERT_TRUE(Tap(menu->mBtnHome->node()));
    EXPECT_EQ(PopupText(), UIEscPanel::HOME_ASK);
    EXPECT_TRUE(UIManager::IsOpen(UIReadPanel::Name)) << "nothing happens before the answer";
    // Still the one request from the first half. The answer to the question raises the count to 2.
    EXPECT_EQ(HomeAskedFor(), 1);
    ASSERT_TRUE(PressPopupRight());
    EXPECT_FALSE(UIManager::IsOpen(UIReadPanel::Name));
    EXPECT_EQ(HomeAskedFor(), 2) << "the home screen was asked for";
    EXPECT_TRUE(AnaSent(UIEscPanel::GO_HOME_EVENT));
    Step(2);
    EXPECT_TRUE(background->Children().empty());
}

class InnerSettingTest : public ReadTestScene {
protected:
    // Gives each test the same start: the default line id, a configuration whose data version is
    // 7, and a handler that records the jump values sent on the bus.
    void SetUp() override {
        ReadTestScene::SetUp();
        Api::LineID = Api::LINEID;
        ASSERT_TRUE(
            GlobalGameData::WriteConfig(JPackConfigInfo{7, 7, 0, 100, "", "base_7.dat", "read_7.dat"}).ok());
        // The handler holds this fixture, so its id is kept for removal in TearDown.
        mBusJump = EventBus::Instance().AddHandler(
            EventUI::OpenJumpCont,
            [this](int, const EventBus::Params& p) { jumpSent.push_back(std::any_cast<bool>(p.at(0))); });
    }
    // Undoes SetUp before the base scene is taken down. The line id is static, so a value saved by
    // one test would otherwise reach the next.
    void TearDown() override {
        EventBus::Instance().RemoveHandler(mBusJump);
        Api::LineID = Api::LINEID;
        ReadTestScene::TearDown();
    }
    // Drops the cached settings first, so the panel is filled from the store and not from an
    // object an earlier step changed.
    UIInnerSettingPanel* OpenInner() {
        SPUtils::ResetCache();
        return UIManager::Open<UIInnerSettingPanel>();
    }
    // The raw stored text; empty means that nothing has been saved.
    std::string Stored() { return Eng::KeyValueStore::Instance().GetString(InnerSettingInfo::KEY); }
    // Reads the version back from the file itself. An unreadable or unparsable file gives -1,
    // which is neither the 7 written at the start nor the 0 of a reset, so it fails either
    // comparison.
    int ConfigDatVersion() {
        auto text = PackageReader::ReadText(GlobalGameData::GetOriginConfigFilePath());
        if (!text) return -1;
        auto parsed = PackageReader::ParseConfig(*text);
        return parsed ? parsed->DatVersion : -1;
    }
    std::vector<bool> jumpSent;  // OpenJumpCont values sent on the bus
    int mBusJump = 0;
};

TEST_F(InnerSettingTest, TheFieldsShowTheStoredConfiguration) {
    auto info = SPUtils::GetSettingInfo();
    info->ServerType = eServerType::Diy;
    info->DiyServerAddr = "http://10.0.0.2:7000/api/v1";
    info->LineID = 31;
    info->DebugMode = 1;
    info->OpenJump = true;
    info->LoginMode = eLoginMode::Account;
    // Needed because OpenInner resets the cache: values that were set but not saved would be lost
    // before the panel reads them.
    info->Save();
    auto* panel = OpenInner();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->mTgDiyServer->IsOn());
    EXPECT_FALSE(panel->mTgOutServer->IsOn());
    EXPECT_TRUE(panel->mIpServerAddr->interactable);
    EXPECT_EQ(panel->mIpServerAddr->GetText(), "http://10.0.0.2:7000/api/v1");
    EXPECT_EQ(panel->currServerAddr, "http://10.0.0.2:7000/api/v1");
    EXPECT_EQ(panel->mIpLineid->GetText(), "31");
    EXPECT_TRUE(panel->mTgDebug->IsOn());
    EXPECT_TRUE(panel->mTgJump->IsOn());
    EXPECT_FALSE(panel->mTgQuick->IsOn());
    EXPECT_TRUE(panel->mTgAccountLogin->IsOn());
    EXPECT_FALSE(panel->mTgChlLogin->IsOn());
    EXPECT_EQ(TextOf(panel->mTgOutServer->node(), "Label"), Api::OUT_SERVER);
    EXPECT_EQ(TextOf(panel->mTgInnerServer->node(), "Label"), Api::IN_SERVER);
    // The typed address is editable exactly while its toggle is on.
    panel->mTgOutServer->SetIsOn(true);
    // The server toggles exclude each other: turning one on turned the other off without a tap on
    // it.
    EXPECT_FALSE(panel->mTgDiyServer->IsOn());
    EXPECT_FALSE(panel->mIpServerAddr->interactable);
}

TEST_F(InnerSettingTest, SavingFollowsWhatChanged) {
    // One edit and its expected results: the toast, whether the settings reach the store, whether
    // the game quits, and whether the data version in the configuration file drops from 7 to 0. Of
    // these edits the server change alone resets that version.
    struct Case {
        const char* what;
        std::function<void(UIInnerSettingPanel&)> edit;
        std::string toast;  // "" : none
        bool saved;
        bool quits;
        bool configReset;
    } cases[] = {
        {"nothing", [](UIInnerSettingPanel&) {}, UIInnerSettingPanel::NOTHING_CHANGED, false, false, false},
        {"line id", [](UIInnerSettingPanel& p) { p.mIpLineid->SetText(" 5 "); },
         std::string(UIInnerSettingPanel::LINE_CHANGED) + "5", true, false, false},
        {"debug flag", [](UIInnerSettingPanel& p) { p.mTgDebug->SetIsOn(true); }, "", true, false, false},
        {"jump button", [](UIInnerSettingPanel& p) { p.mTgJump->SetIsOn(true); }, "", true, false, false},
        {"login mode", [](UIInnerSettingPanel& p) { p.mTgAccountLogin->SetIsOn(true); },
         UIInnerSettingPanel::SAVED_QUIT, true, true, false},
        {"custom server",
         [](UIInnerSettingPanel& p) {
             // The toggle comes first, as the address is editable while it is on. The spaces
             // around the address are there to be trimmed; the stored value is compared without
             // them.
             p.mTgDiyServer->SetIsOn(true);
             p.mIpServerAddr->SetText("  http://10.0.0.9:7000/api/v1 ");
         },
         UIInnerSettingPanel::SAVED_QUIT, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing saved, version 7, the default line id and no recorded
        // jumps, so a result cannot come from the case before.
        Eng::KeyValueStore::Instance().DeleteAll();
        SPUtils::ResetCache();
        ASSERT_TRUE(
            GlobalGameData::WriteConfig(JPackConfigInfo{7, 7, 0, 100, "", "base_7.dat", "read_7.dat"}).ok());
        Api::LineID = Api::LINEID;
        jumpSent.clear();
        Eng::Platform::Set(nullptr);  // a fresh quit flag
        auto* panel = OpenInner();
        c.edit(*panel);
        panel->Save();
        EXPECT_EQ(ToastText(), c.toast);
        EXPECT_EQ(!Stored().empty(), c.saved);
        EXPECT_EQ(UIManager::IsOpen(UIInnerSettingPanel::Name), c.quits) << "closes unless the game quits";
        EXPECT_EQ(ConfigDatVersion(), c.configReset ? 0 : 7);
        // Long enough for a delayed quit to arrive. The cases that must not quit wait just as
        // long, so a late quit would be noticed there too.
        RunFor(3.1f);
        EXPECT_EQ(Eng::Platform::Get()->QuitRequested(), c.quits);
        if (c.saved) {
            // Makes the values below come from the store, not from the object the panel has just
            // saved.
            SPUtils::ResetCache();
            auto info = SPUtils::GetSettingInfo();
            if (std::string(c.what) == "line id") {
                // The typed text was " 5 ": the spaces are dropped, and the number is both stored
                // and in use without a restart.
                EXPECT_EQ(info->LineID, 5);
                EXPECT_EQ(Api::LineID, 5) << "at once";
            }
            if (std::string(c.what) == "custom server") {
                EXPECT_EQ(info->ServerType, eServerType::Diy);
                EXPECT_EQ(info->DiyServerAddr, "http://10.0.0.9:7000/api/v1");
                EXPECT_TRUE(Logged("修改了服务器地址"));
            }
            if (std::string(c.what) == "jump button") {
                EXPECT_EQ(jumpSent, (std::vector<bool>{true}));
            }
        }
        // The cases that quit leave their panel open, so it is closed here before the next one
        // opens its own.
        UIManager::Close(UIInnerSettingPanel::Name);
        Step(2);
    }
    // The last case asked to quit; a fresh platform keeps that flag from later tests.
    Eng::Platform::Set(nullptr);
}

}  // namespace
}  // namespace QelTest
