// The settings screen: volumes and their toggles, the text speed, the window mode, the
// player's id, version and channel, the links (web site, community group, rating), the QR
// code from a web server, the credits, the hidden developer trigger and the logout.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/app/SdlPlatform.h"
#include "engine/core/Platform.h"
#include "engine/gfx/Texture.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/Audio.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Scrollbar.h"
#include "engine/ui/selectables/Slider.h"
#include "engine/ui/selectables/Toggle.h"
#include "qel_build_settings.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/data/JConfigData.h"
#include "src/platform/bridge/PlatformLinks.h"
#include "src/reading/PanelCont.h"
#include "src/ui/settings/UIMakerPanel.h"
#include "src/ui/settings/UISettingPanel.h"
#include "tests/engine/io/TestHttpServer.h"
#include "tests/src/reading/ReadTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;

// Counts the routed logout messages.
class LogoutReceiver : public IMsgReceiver {
public:
    // Counts one message id and ignores others, so the count equals the number of logouts routed
    // to this receiver.
    void ProcessMsg(int eventId, MsgBase&) override {
        if (eventId == EventUI::UILogout) ++count;
    }
    int count = 0;
};

// Opens the real settings panel over the reading scene and works it through taps and sliders.
// Results are read where the panel leaves them: audio volumes, stored values, the platform's last
// opened address or clipboard, the log, and the set of open panels. What the panel shows comes
// from the shared configuration and user data, which tests therefore fill in before opening it.
class SettingsTest : public ReadTestScene {
protected:
    void SetUp() override {
        ReadTestScene::SetUp();
        // Registered before any panel opens, so the link buttons find a bridge in the container.
        MainContainer::Instance().RegisterInstance<IPlatformLinks>(
            std::make_shared<Platform::PlatformLinks>());
        // Two different volumes, so a slider tied to the wrong channel would show the wrong
        // number.
        Eng::Audio::SetVolume(Eng::AudioChannel::Music, 0.3f);
        Eng::Audio::SetVolume(Eng::AudioChannel::Sound, 0.8f);
        GlobalGameData::Instance().GlobalConfigData = std::make_shared<JConfigData>();
        // Created only if absent; tests then put their own user into it.
        if (!GlobalGameData::TempData()) GlobalGameData::SetTempData(std::make_shared<JTempData>());
    }
    // Puts back the global state tests change (the store link, the platform services and the
    // message routing) before the base scene goes. The store link is static and would otherwise
    // keep the last test's value.
    void TearDown() override {
        UISettingPanel::StoreLink = BuildSettings::STORE_DEEP_LINK;
        Eng::Platform::Set(nullptr);
        MsgCenter::Instance().Reset();
        ReadTestScene::TearDown();
    }
    // Returns a panel that is ready for taps: the 1.1 s must pass first, as a tap during the
    // buttons' cool-down would not count. The flag tells the panel whether the home screen opened
    // it, which decides what closing does.
    UISettingPanel* OpenSettings(bool fromHome = false) {
        auto data = std::make_shared<UISettingPanelData>();
        data->FromHome = fromHome;
        auto* panel = UIManager::Open<UISettingPanel>(data);
        RunFor(1.1f);  // the backdrop, the fade and the buttons' first cool-down
        return panel;
    }
    // The object made in SetUp, by reference, so a test can change single fields in place.
    JConfigData& Config() { return *GlobalGameData::Instance().GlobalConfigData; }
    static std::string LastUrl() { return Eng::Platform::Get()->LastOpenedURL(); }
    // Times the home screen was asked for (this scene has only its template, which the
    // panel manager reports).
    int HomeAskedFor() { return CountLogged("'UIHomePanel' has no panel script"); }
};

TEST_F(SettingsTest, MusicAndSoundTogglesSetHalfVolumeOnAndSilenceOff) {
    auto* panel = OpenSettings();
    ASSERT_NE(panel, nullptr);
    // The sliders open at the channels' current volumes, as set in SetUp.
    EXPECT_FLOAT_EQ(panel->mSlMusic->Value(), 0.3f);
    EXPECT_FLOAT_EQ(panel->mSlVoice->Value(), 0.8f);
    EXPECT_TRUE(panel->mTgMusic->IsOn());
    struct Case {
        Eng::Toggle* toggle;
        Eng::Slider* slider;
        Eng::AudioChannel channel;
    } cases[] = {{panel->mTgMusic, panel->mSlMusic, Eng::AudioChannel::Music},
                 {panel->mTgVoice, panel->mSlVoice, Eng::AudioChannel::Sound}};
    for (const Case& c : cases) {
        // First tap: the toggle goes off and the channel falls silent.
        ASSERT_TRUE(Tap(c.toggle->node()));
        EXPECT_FALSE(c.toggle->IsOn());
        EXPECT_FLOAT_EQ(Eng::Audio::Volume(c.channel), 0.0f);
        Eng::Audio::SetVolume(c.channel, 0.9f);  // whatever it was before
        ASSERT_TRUE(Tap(c.toggle->node()));
        // Turning it on gives the fixed 0.5 and not a remembered level: neither the starting
        // volume nor the 0.9 set in between comes back. The slider follows.
        EXPECT_FLOAT_EQ(c.slider->Value(), 0.5f);
        EXPECT_FLOAT_EQ(Eng::Audio::Volume(c.channel), 0.5f);
        // Moving the slider sets the channel's volume directly.
        c.slider->SetValue(0.25f);
        EXPECT_FLOAT_EQ(Eng::Audio::Volume(c.channel), 0.25f);
    }
    // A silent channel opens with its toggle off.
    panels->Close(panel);
    Step(2);
    // Set while the panel is closed, so the next opening has to work out the toggle from the
    // volume: 0 is off, and the other channel, left at 0.25, is on.
    Eng::Audio::SetVolume(Eng::AudioChannel::Music, 0);
    panel = OpenSettings();
    EXPECT_FALSE(panel->mTgMusic->IsOn());
    EXPECT_TRUE(panel->mTgVoice->IsOn());
}

TEST_F(SettingsTest, TextSpeedRunsFromZeroToNinetyOpensAtTheStoredValueAndSetsTheTypingDelay) {
    // Stored before opening, since the slider takes its first position from this value.
    SPUtils::SetInt(UISettingPanel::SP_TEXT_SPEED, 30);
    auto* panel = OpenSettings();
    Eng::Slider* speed = panel->mSlTextSpeed;
    EXPECT_FLOAT_EQ(speed->Value(), 30);
    EXPECT_FLOAT_EQ(speed->MinValue(), 0);
    EXPECT_FLOAT_EQ(speed->MaxValue(), 90);
    speed->SetValue(70);
    EXPECT_EQ(SPUtils::GetInt(UISettingPanel::SP_TEXT_SPEED), 70);
    EXPECT_EQ(PanelCont::TextSpeed, 30) << "100 - 70 ms a character";
    speed->SetValue(120.4f);
    // Above the slider's range: 120.4 is held at 90, which is what gets stored, and the delay
    // becomes 100 - 90 = 10 ms.
    EXPECT_EQ(SPUtils::GetInt(UISettingPanel::SP_TEXT_SPEED), 90);
    EXPECT_EQ(PanelCont::TextSpeed, 10);
    // Rounded to the nearest step, not cut off: 12.6 becomes 13, not 12.
    speed->SetValue(12.6f);
    EXPECT_EQ(SPUtils::GetInt(UISettingPanel::SP_TEXT_SPEED), 13) << "whole steps";
}

TEST_F(SettingsTest, TheWindowToggleStoresTheModeAndSwitchesTheWindow) {
    auto* panel = OpenSettings();
    ASSERT_TRUE(panel->mTgWindow->node()->ActiveInHierarchy()) << "a desktop run has a window mode";
    EXPECT_FALSE(panel->mTgWindow->IsOn());
    ASSERT_TRUE(Tap(panel->mTgWindow->node()));
    // On means windowed and is stored as 1; off means full screen and is stored as 0. Each tap
    // changes the stored value and the window together.
    EXPECT_EQ(SPUtils::GetInt(UISettingPanel::SP_WINDOWS), 1);
    EXPECT_FALSE(Eng::Platform::Get()->LastWindowMode().fullScreen);
    ASSERT_TRUE(Tap(panel->mTgWindow->node()));
    EXPECT_EQ(SPUtils::GetInt(UISettingPanel::SP_WINDOWS), 0);
    EXPECT_TRUE(Eng::Platform::Get()->LastWindowMode().fullScreen);
}

TEST_F(SettingsTest, PlayerIdVersionChannelAndTheWebSite) {
    auto user = std::make_shared<JUserInfo>();
    user->uid = 4711;
    // Must be in place before the panel opens, which then shows the id as text.
    GlobalGameData::TempData()->UserInfo = user;
    auto* panel = OpenSettings();
    EXPECT_EQ(panel->mTvUserID->GetText(), "4711");
    EXPECT_EQ(panel->mTvVersion->GetText(), Eng::Platform::Get()->AppVersionName());
    EXPECT_EQ(panel->mTvChannel->GetText(), "unknow") << "a Linux run";
    // Without a web site in the configuration the built-in address.
    EXPECT_EQ(panel->mTvOfficalWeb->GetText(), BuildSettings::OFFICIAL_WEB_URL);
    ASSERT_TRUE(Tap(panel->mBtnOfficalWeb->node()));
    EXPECT_EQ(LastUrl(), BuildSettings::OFFICIAL_WEB_URL);
    ASSERT_TRUE(Tap(panel->mBtnUser->node()));
    // A tap on the player's id copies it to the clipboard.
    EXPECT_EQ(Eng::Platform::Get()->GetClipboard(), "4711");
    panels->Close(panel);
    Step(2);

    // With no user at all the id field is empty rather than showing 0.
    GlobalGameData::TempData()->UserInfo = nullptr;
    Config().nijiurl = "https://example.org/site";
    panel = OpenSettings();
    EXPECT_EQ(panel->mTvUserID->GetText(), "");
    EXPECT_EQ(panel->mTvOfficalWeb->GetText(), "https://example.org/site");

    struct Channel {
        const char* os;
        const char* shown;
    } channels[] = {{"macos", "Osx"},
                    {"windows", "Steam"},
                    {"ios", "AppStore"},
                    {"android", "vivo"},
                    {"linux", "unknow"}};
    // On android the name passed as second argument is shown as it is; the other systems ignore it
    // and have a fixed text. The pass through linux shows this, as the same argument gives
    // "unknow".
    for (const Channel& c : channels) EXPECT_EQ(UISettingPanel::ChannelText(c.os, "vivo"), c.shown) << c.os;
}

TEST_F(SettingsTest, TheCommunityGroupOpensFromTheConfigurationAndIsHiddenUnderReview) {
    Config().qqgroup = "123456";
    Config().qqgroupkey = "k3y";
    auto* panel = OpenSettings();
    ASSERT_TRUE(panel->mBtnQQGroup->node()->ActiveInHierarchy());
    ASSERT_TRUE(Tap(panel->mBtnQQGroup->node()));
    // Looks for the configured key inside the opened address and leaves the rest of its form open.
    EXPECT_NE(LastUrl().find("k3y"), std::string::npos) << LastUrl();
    panels->Close(panel);
    Step(2);

    // Set before the second opening. The group's button is then hidden, and the row that holds it
    // gets its own spacing for the buttons left.
    Config().isapplecheck = 1;
    panel = OpenSettings();
    EXPECT_FALSE(panel->mBtnQQGroup->node()->ActiveSelf());
    auto* row = panel->mBtnQQGroup->node()->Parent()->GetComponent<Eng::HorizontalOrVerticalLayoutGroup>();
    ASSERT_NE(row, nullptr);
    EXPECT_FLOAT_EQ(row->spacing, UISettingPanel::APPLE_CHECK_SPACING);
}

TEST_F(SettingsTest, RatingWithoutAStoreLinkFallsBackToTheBridgesRatingPage) {
    auto* panel = OpenSettings();
    ASSERT_TRUE(Tap(panel->mBtnScore->node()));
    // An empty last address alone would prove little, so the log shows that the tap was handled.
    EXPECT_TRUE(Logged("分数点击"));
    // The desktop bridge opens its rating page with the empty argument it was given.
    EXPECT_EQ(LastUrl(), "");
    EXPECT_FALSE(Logged("不能打开商店"));
}

TEST_F(SettingsTest, RatingFallsBackToTheBridgesRatingPageWhenTheStoreLinkIsNotOpened) {
    // The desktop's own link opener, which refuses schemes it does not know.
    Eng::Platform::Set(std::make_shared<Eng::SdlPlatform>(nullptr));
    struct Case {
        const char* storeLink;
        bool platformOpens;   // the opener hands it on (only checked, never launched here)
        const char* lastUrl;  // what the platform was asked to open last
    } cases[] = {{"file:///etc/passwd", false, ""},
                 {"javascript:alert(1)", false, ""},
                 {"market://details?id=qel", true, "market://details?id=qel"}};
    auto* panel = OpenSettings();
    // The order matters: the case that opens its link swaps the platform for the headless one, and
    // the loop does not swap back, so the refused links have to come first.
    for (const Case& c : cases) {
        // A link that would be opened is checked on the headless services, so nothing launches.
        if (c.platformOpens) Eng::Platform::Set(nullptr);
        // The panel is already open here, so the link takes effect when the button is tapped, not
        // when the panel opens.
        UISettingPanel::StoreLink = c.storeLink;
        // The log keeps the lines of earlier cases, so the count before the tap is subtracted: one
        // new line means this tap fell back, none means the link was handed on.
        const int fallbacks = CountLogged("改用评分页");
        ASSERT_TRUE(Tap(panel->mBtnScore->node()));
        EXPECT_EQ(LastUrl(), c.lastUrl) << c.storeLink;
        EXPECT_EQ(CountLogged("改用评分页") - fallbacks, c.platformOpens ? 0 : 1) << c.storeLink;
    }
}

TEST_F(SettingsTest, TheQrCodeComesFromTheWebAndAFailedLoadKeepsTheTemplate) {
    // A picture from the source tree serves as the code; its content does not matter, as long as
    // it decodes.
    std::ifstream png(std::filesystem::path(QEL_SOURCE_DIR) / "assets" / "guide_door.png", std::ios::binary);
    std::stringstream bytes;
    bytes << png.rdbuf();
    Eng::Test::TestHttpServer server;
    server.SetContent("/qr.png", bytes.str());
    Config().orcode = server.Url("/qr.png");
    auto* panel = OpenSettings();
    // The picture arrives some frames after the panel opens, and until then there is no texture.
    // The full alpha is checked once it is there.
    ASSERT_TRUE(RunUntil([&] { return panel->mIvCode->texture != nullptr; }));
    EXPECT_FLOAT_EQ(panel->mIvCode->color.a, 1.0f);
    panels->Close(panel);
    Step(2);

    // The server was given no content for this path, so the load fails.
    Config().orcode = server.Url("/missing.png");
    panel = OpenSettings();
    // Waits for the logged failure, which names the address. Checking the texture any earlier
    // would prove nothing, as it is empty while loading too.
    ASSERT_TRUE(RunUntil([&] { return Logged(std::string(UISettingPanel::QR_FAILED) + Config().orcode); }));
    EXPECT_EQ(panel->mIvCode->texture, nullptr);
}

TEST_F(SettingsTest, LogoutIsARoutedMessageThatLeavesNoUserAndClosesTheSettings) {
    LogoutReceiver receiver;
    // The centre is handed the address of a local object, so the registration is removed at the
    // end of the test, before the object goes.
    MsgCenter::Instance().RegisterMsg(&receiver, EventUI::UILogout);
    auto user = std::make_shared<JUserInfo>();
    user->uid = 7;
    GlobalGameData::TempData()->UserInfo = user;
    auto* panel = OpenSettings();
    ASSERT_TRUE(Tap(panel->mBtnLogout->node()));
    EXPECT_EQ(receiver.count, 1);
    EXPECT_GE(HomeAskedFor(), 1) << "the home screen was asked for";
    // The tap alone has cleared the user and closed the panel; no step is run in between.
    EXPECT_EQ(GlobalGameData::TempData()->UserInfo, nullptr);
    EXPECT_FALSE(UIManager::IsOpen(UISettingPanel::Name));
    MsgCenter::Instance().UnRegisterMsg(&receiver, EventUI::UILogout);
}

TEST_F(SettingsTest, CreditsListTheShippedLicencesAndEachOpensItsFullTextInTheScrollingView) {
    // The licence folder has to be in the test's assets before the credits open, because they read
    // the list from there.
    std::filesystem::copy(std::filesystem::path(QEL_SOURCE_DIR) / "assets" / UIMakerPanel::LICENSES_DIR,
                          mAssets / UIMakerPanel::LICENSES_DIR, std::filesystem::copy_options::recursive);
    auto* panel = OpenSettings();
    ASSERT_TRUE(Tap(panel->mBtnMaker->node()));
    auto* maker = UIManager::GetPanel<UIMakerPanel>();
    ASSERT_NE(maker, nullptr);
    RunFor(0.5f);
    ASSERT_FALSE(maker->Licenses().empty());
    // One item for each entry, in the same order: the index found among the licences below is used
    // to pick the item to tap.
    ASSERT_EQ(maker->LicenseItems().size(), maker->Licenses().size());
    std::string shown;
    for (Eng::Node* item : maker->LicenseItems()) shown += TextOf(item, "Label") + "\n";
    for (const char* name :
         {"FFmpeg", "SDL2", "OpenAL Soft", "FreeType", "Noto Sans CJK", "SIL Open Font License"})
        EXPECT_NE(shown.find(name), std::string::npos) << name;
    // FFmpeg's entry: its copyright file and the full LGPL it refers to, in paragraphs.
    size_t ffmpeg = 0;
    // Finds the first entry whose name starts with the word (rfind at position 0 is a prefix
    // test). Without a match the index ends at the list's size and the assertion after the loop
    // stops the test.
    while (ffmpeg < maker->Licenses().size() && maker->Licenses()[ffmpeg].name.rfind("FFmpeg", 0) != 0)
        ++ffmpeg;
    ASSERT_LT(ffmpeg, maker->Licenses().size());
    // Scrolled down until the entry is in view, as a player would, and tapped.
    auto* bar = maker->node()->Find("ScrollbarVer")->GetComponent<Eng::Scrollbar>();
    bool tapped = false;
    // From 1 down to 0 in steps of 0.05, 21 positions at most. The limit lies slightly below 0
    // because repeated subtraction may not land on 0 exactly, and the last position must still be
    // tried.
    for (float v = 1.0f; !tapped && v >= -0.01f; v -= 0.05f) {
        bar->SetValue(v);
        // Lets the list move to the new position before the tap, which fails as long as the item
        // cannot be reached.
        Step(2);
        tapped = Tap(maker->LicenseItems()[ffmpeg]);
    }
    ASSERT_TRUE(tapped);
    EXPECT_EQ(maker->ShownLicense(), static_cast<int>(ffmpeg));
    EXPECT_EQ(maker->mTitle->GetText(), maker->Licenses()[ffmpeg].name);
    EXPECT_FALSE(maker->LicenseItems().front()->ActiveSelf()) << "the list makes way for the text";
    std::string text;
    for (Eng::Node* p : maker->ShownParagraphs()) {
        auto* t = p->GetComponent<Eng::Text>();
        // A long text is split into pieces of about PARAGRAPH_BYTES; a piece may run over by up to
        // 200 bytes.
        EXPECT_LE(t->GetText().size(), UIMakerPanel::PARAGRAPH_BYTES + 200);
        EXPECT_FALSE(t->Settings().richText) << "licence texts are shown as written";
        // Joined again, so the searches below can look through the whole text.
        text += t->GetText() + "\n";
    }
    EXPECT_GT(maker->ShownParagraphs().size(), 20u);
    EXPECT_NE(text.find("Upstream-Name: FFmpeg"), std::string::npos);
    EXPECT_NE(text.find("GNU LESSER GENERAL PUBLIC LICENSE"), std::string::npos);
    // Back returns to the credits, back again closes the page.
    RunFor(0.3f);
    ASSERT_TRUE(Tap(maker->mBtnBack->node()));
    // -1 stands for no licence shown, which means the list is back.
    EXPECT_EQ(maker->ShownLicense(), -1);
    EXPECT_EQ(maker->mTitle->GetText(), UIMakerPanel::TITLE);
    EXPECT_TRUE(maker->LicenseItems().front()->ActiveSelf());
    // The paragraphs are looked for after two steps, while the title and the list are back within
    // the tap.
    Step(2);
    EXPECT_TRUE(maker->ShownParagraphs().empty());
    ASSERT_TRUE(Tap(maker->mBtnBack->node()));
    EXPECT_FALSE(UIManager::IsOpen(UIMakerPanel::Name));
    EXPECT_TRUE(UIManager::IsOpen(UISettingPanel::Name));
}

TEST_F(SettingsTest, CreditsWithoutTheLicenceListSayTheListCannotBeReadAndStillClose) {
    auto* panel = OpenSettings();
    // The licence folder is not copied in this test, so the credits find no list.
    ASSERT_TRUE(Tap(panel->mBtnMaker->node()));
    auto* maker = UIManager::GetPanel<UIMakerPanel>();
    ASSERT_NE(maker, nullptr);
    RunFor(0.5f);
    EXPECT_TRUE(maker->LicenseItems().empty());
    // The message is the one paragraph on the page, and there are no items to tap.
    ASSERT_EQ(maker->ShownParagraphs().size(), 1u);
    EXPECT_EQ(maker->ShownParagraphs().front()->GetComponent<Eng::Text>()->GetText(),
              UIMakerPanel::LIST_MISSING);
    EXPECT_TRUE(Logged("许可证列表"));
    ASSERT_TRUE(Tap(maker->mBtnBack->node()));
    EXPECT_FALSE(UIManager::IsOpen(UIMakerPanel::Name));
}

TEST_F(SettingsTest, ThreeTapsOnTheVersionOpenTheDeveloperSettings) {
    auto* panel = OpenSettings();
    Eng::Node* version = panel->mTvVersion->node();
    // Two taps must not be enough; the third opens the panel.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Tap(version));
    EXPECT_FALSE(UIManager::IsOpen(UISettingPanel::INNER_SETTING_PANEL));
    ASSERT_TRUE(Tap(version));
    EXPECT_TRUE(UIManager::IsOpen(UISettingPanel::INNER_SETTING_PANEL));
    // The counter starts again from 0, so the next opening takes three taps once more.
    EXPECT_EQ(panel->clickNum, 0);
    EXPECT_TRUE(Logged("触发长按3"));
}

TEST_F(SettingsTest, ClosingShowsTheHomeScreenOnlyWhenOpenedFromIt) {
    // The opening from elsewhere has to come first: the requests are counted over the whole test,
    // so 0 can be checked only before the second closing adds its own.
    auto* panel = OpenSettings(false);
    ASSERT_TRUE(Tap(panel->BtnClose->node()));
    EXPECT_FALSE(UIManager::IsOpen(UISettingPanel::Name));
    EXPECT_EQ(HomeAskedFor(), 0) << "the home screen stays as it is";
    panel = OpenSettings(true);
    ASSERT_TRUE(Tap(panel->BtnClose->node()));
    EXPECT_FALSE(UIManager::IsOpen(UISettingPanel::Name));
    EXPECT_GE(HomeAskedFor(), 1) << "the home screen was asked for";
}

}  // namespace
}  // namespace QelTest
