// The splash: its image sequence and the routed InitPlatform, and the update check's
// outcomes (package-update toast, update screen, home screen, retry popup), answered
// through a stand-in transport; UpdateFlowTest runs the same against the real server.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/Platform.h"
#include "engine/scene/Node.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/net/Api.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "src/ui/popups/UIToast.h"
#include "src/update/UIDownResPanel.h"
#include "src/update/UISplashPanel.h"
#include "tests/src/core/FakeNetworkService.h"
#include "tests/src/update/UpdateTestScene.h"

namespace QelTest {

// A stand-in home screen until the real one is part of the build.
class TestHomePanel : public Qel::UIBasePanel {
public:
    // The tests look up and close the screen under this string, and the template written in SetUp
    // carries the same one, so they must change together.
    static constexpr const char* Name = "UIHomePanel";
};

namespace {

using namespace Qel;

// Tests open the splash, let it send an update check into net, answer or fail that request by
// hand, then run a frame with Step before looking at which screens are open.
class UISplashPanelTest : public UpdateTestScene {
protected:
    void SetUp() override {
        UpdateTestScene::SetUp();
        net = std::make_shared<FakeNetworkService>();
        MainContainer::Instance().RegisterInstance<INetworkService>(net);
        // The base SetUp has just reset the global data, so the configuration is read again here
        // before a splash can ask for the installed versions.
        GlobalGameData::Instance().ReadConfig();
        // Three small splash pictures and a template for the stand-in home screen.
        for (int i = 1; i <= 3; ++i) WriteBuiltinPng("Splash/splash_" + std::to_string(i) + ".png", 64, 36);
        std::filesystem::create_directories(mRoot / "templates");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before AddFolder is given the folder.
        std::ofstream(mRoot / "templates" / "UIHomePanel.json")
            << R"({"name": "UIHomePanel", "rect": {"anchor": "stretch", "sizeDelta": [0, 0]}})";
        Eng::TemplateLibrary::Instance().AddFolder(mRoot / "templates");
        UIManager::Register<TestHomePanel>();
    }
    UISplashPanel* OpenSplash() { return UIManager::Open<UISplashPanel>(); }
    // Answers the last request with this envelope text.
    void Answer(const std::string& text) {
        // Calling back() on an empty list would be undefined. A fatal assertion leaves only this
        // helper, so the calling test still runs on after it.
        ASSERT_FALSE(net->requests.empty());
        net->requests.back()->ActionSuc(text);
    }
    // Gives an empty string when no popup is open or it has no content label, so a comparison
    // fails cleanly instead of following a null pointer.
    std::string PopupText() {
        auto* p = UIManager::GetPanel<UIPopupCommon>();
        return p && p->TvContent ? p->TvContent->GetText() : "";
    }
    std::string ToastText() {
        auto* t = UIManager::GetPanel<UIToast>();
        return t ? TextOf(t->node(), "TvContent") : "";
    }
    std::shared_ptr<FakeNetworkService> net;
};

// Counts routed InitPlatform messages.
struct InitPlatformCounter : IMsgReceiver {
    int count = 0;
    void ProcessMsg(int, MsgBase&) override { ++count; }
};

// The two runs bracket the eight seconds: nothing has been sent at 7.9 s, and exactly one message
// has been by 8.1 s. With three pictures that is 3 + 3 + 2 seconds.
TEST_F(UISplashPanelTest, ThreeImagesLastEightSecondsThenInitPlatformIsRoutedAndTheLastStays) {
    InitPlatformCounter counter;
    MsgCenter::Instance().RegisterMsg(&counter, EventUI::InitPlatform);
    int busCalls = 0;
    EventBus::Instance().AddHandler(EventUI::InitPlatform, [&](int, const EventBus::Params&) { ++busCalls; });
    UISplashPanel* splash = OpenSplash();
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->Panel->ChildCount(), 3);
    RunFor(7.9f);
    EXPECT_EQ(counter.count, 0);
    RunFor(0.2f);
    EXPECT_EQ(counter.count, 1) << "a routed message, which the platform start-up registers for";
    EXPECT_EQ(busCalls, 0) << "not on the event bus";
    EXPECT_TRUE(Logged("开始初始化平台"));
    // Reads the picture's opacity by child index; the children stand in the order of the sequence,
    // so index 2 is the last picture.
    auto alpha = [&](int i) { return splash->Panel->Child(i)->GetComponent<Eng::RawImage>()->color.a; };
    EXPECT_FLOAT_EQ(alpha(0), 0);
    EXPECT_FLOAT_EQ(alpha(1), 0);
    EXPECT_FLOAT_EQ(alpha(2), 1) << "the last picture stays";
    // 64 by 36 is the size of the PNG files written in SetUp.
    EXPECT_EQ(splash->Panel->Child(2)->Transform().SizeDelta(), (Eng::Vec2{64, 36})) << "native size";
    // The counter lives on this test's stack, so it has to be unregistered before the function
    // returns, or a later message could reach a dead object.
    MsgCenter::Instance().UnRegisterAll(&counter);
}

TEST_F(UISplashPanelTest, MissingPictureIsLeftOutOfTheSequence) {
    // This has to come before OpenSplash, because the image children are already there when the
    // panel has opened.
    std::filesystem::remove(mAssets / "Splash" / "splash_2.png");
    InitPlatformCounter counter;
    MsgCenter::Instance().RegisterMsg(&counter, EventUI::InitPlatform);
    UISplashPanel* splash = OpenSplash();
    EXPECT_EQ(splash->Panel->ChildCount(), 2) << "no blank image for the missing picture";
    EXPECT_TRUE(Logged("splash picture missing: Splash/splash_2"));
    RunFor(5.1f);  // 3 s for the first picture, 2 s for the last
    EXPECT_EQ(counter.count, 1);
    MsgCenter::Instance().UnRegisterAll(&counter);
}

TEST_F(UISplashPanelTest, CheckSendsTheInstalledVersionsNotThePackedOnes) {
    // The three installed numbers differ from each other, so two swapped fields would show, and
    // they differ from the packed 9, so using the wrong source would show too.
    JPackConfigInfo installed;
    installed.ResVersion = 1;
    installed.DatVersion = 2;
    installed.HddVersion = 3;
    ASSERT_TRUE(GlobalGameData::WriteConfig(installed));
    // SetUp read the configuration before this one was written, so it is read again to bring
    // versions 1, 2 and 3 into memory.
    GlobalGameData::Instance().ReadConfig();
    OpenSplash();
    JPackConfigInfo packed;
    packed.ResVersion = packed.DatVersion = packed.HddVersion = 9;
    UIMsg done(EventUI::InitPlatformDone, packed);
    MsgCenter::Instance().SendMsg(done);
    ASSERT_EQ(net->requests.size(), 1u);
    const auto& req = *net->requests[0];
    EXPECT_EQ(req.Cmd, Api::CheckUpdate);
    EXPECT_EQ(req.RetryNum, 3);
    EXPECT_EQ(*req.GetBussionInfo("resversion"), "1");
    EXPECT_EQ(*req.GetBussionInfo("datversion"), "2");
    EXPECT_EQ(*req.GetBussionInfo("hddversion"), "3");
    // CheckUpdateAgain checks again, with whatever is installed by then.
    MsgCenter::Instance().SendMsg(EventUI::CheckUpdateAgain);
    // The first request is never answered, so the second one shows that a new check does not wait
    // for the earlier one to finish.
    EXPECT_EQ(net->requests.size(), 2u);
}

// Each row pairs an answer's data with the one outcome it must lead to. The first row has both
// checkupdate 1 and a dat package: the toast appears, no update screen or home screen opens, and
// the splash stays.
TEST_F(UISplashPanelTest, AnswersRouteToToastUpdateScreenOrHomeScreen) {
    const std::string config = R"("config":{"email":"a@b.c"})";
    const std::string dat =
        R"({"resversion":2,"ptype":2,"resname":"dat_2.zip","filehash":"x","filesize":1,"url":"http://127.0.0.1:1/dat_2.zip"})";
    struct Case {
        const char* name;
        std::string data;
        bool toast, updateScreen, home;
    } cases[] = {
        {"package update wins over resinfo",
         "{" + config + R"(,"update":{"checkupdate":1},"resinfo":{"dat":)" + dat + "}}", true, false, false},
        {"resinfo with a package",
         "{" + config + R"(,"update":{"checkupdate":0},"resinfo":{"dat":)" + dat + "}}", false, true, false},
        {"resinfo null", "{" + config + R"(,"update":null,"resinfo":null})", false, false, true},
        {"resinfo naming no package",
         "{" + config + R"(,"resinfo":{"res":null,"dat":null,"hdd":null,"files":null}})", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UISplashPanel* splash = OpenSplash();
        splash->CheckUpdate();
        Answer(R"({"code":1,"msg":"","data":)" + c.data + "}");
        EXPECT_FALSE(splash->first);  // read now: a closed splash is gone after the frame
        Step();
        ASSERT_NE(GlobalGameData::ConfigData(), nullptr);
        EXPECT_EQ(GlobalGameData::ConfigData()->email, "a@b.c");
        // Comparing two booleans tests both directions: the toast must show this text in the first
        // case and must not in the others.
        EXPECT_EQ(ToastText() == "安装包需要更新，请前往下载安装", c.toast);
        auto* screen = UIManager::GetPanel<UIDownResPanel>();
        EXPECT_EQ(screen != nullptr, c.updateScreen);
        if (screen) {
            EXPECT_EQ(screen->mData().Type, 1);
        }
        EXPECT_EQ(UIManager::IsOpen("UIHomePanel"), c.home);
        EXPECT_EQ(UIManager::IsOpen(UISplashPanel::Name), !c.home)
            << "the splash closes only for the home screen";
        // The cases share one scene, so every screen that any of them can open is closed here,
        // whichever outcome this one had.
        for (const char* p : {"UIHomePanel", UIDownResPanel::Name, UISplashPanel::Name, "UIToast"})
            UIManager::Close(p);
        Step();
        // Without this reset the next case would find the configuration left by this one, and its
        // null check would prove nothing about its own answer.
        GlobalGameData::Instance().GlobalConfigData.reset();
    }
}

// The open splash turns CheckUpdateAgain into a request. The answer names no package, so the home
// screen opens and both other screens close; a null config must not prevent that.
TEST_F(UISplashPanelTest, HomeScreenClosesAnOpenUpdateScreen) {
    OpenSplash();
    UIManager::Open<UIDownResPanel>(std::make_shared<UIDownResPanelData>());
    MsgCenter::Instance().SendMsg(EventUI::CheckUpdateAgain);
    Answer(R"({"code":1,"msg":"","data":{"config":null,"resinfo":null}})");
    Step();
    EXPECT_TRUE(UIManager::IsOpen("UIHomePanel"));
    EXPECT_FALSE(UIManager::IsOpen(UIDownResPanel::Name));
    EXPECT_FALSE(UIManager::IsOpen(UISplashPanel::Name));
}

TEST_F(UISplashPanelTest, FailurePopupRetriesOnTheRightAndOnlyClosesOnTheLeft) {
    // An ordinary error is appended to the question as it is. A failed host lookup is replaced by
    // a hint about network permission, and its original text is then found only in the log.
    struct Case {
        const char* message;
        const char* text;
    } cases[] = {
        {"HTTP 502", "检查更新失败，是否重试？HTTP 502"},
        {"Could not resolve host: api.example",
         "检查更新失败，是否重试？（如果是MIUI系统，请检查是否允许了网络权限，打开应用设置->联网控制）"},
    };
    UISplashPanel* splash = OpenSplash();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        splash->CheckUpdate();
        // Taken after CheckUpdate, so it includes the request about to fail. In the first case
        // sent is 1 and the retry makes 2; in the second sent is 3 and the retry makes 4.
        const size_t sent = net->requests.size();
        net->requests.back()->Fail(0, c.message);
        Step();
        auto* popup = UIManager::GetPanel<UIPopupCommon>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(PopupText(), c.text);
        EXPECT_FALSE(popup->mData().ClickEmptyCanHide);
        EXPECT_EQ(TextOf(popup->node(), "BtnSure/Label"), "重试");
        EXPECT_EQ(TextOf(popup->node(), "BtnCancle/Label"), "取消");
        EXPECT_TRUE(Logged(std::string("检查更新失败：") + c.message));
        ASSERT_TRUE(Tap(popup->BtnSure->node()));
        EXPECT_EQ(net->requests.size(), sent + 1) << "the right button checks again";
        // The retry fails as well, which brings up a second popup on which the left button can be
        // tried.
        net->requests.back()->Fail(0, c.message);
        Step();
        // The panel is looked up again because the earlier popup pointer belongs to the one the
        // right button answered.
        ASSERT_TRUE(Tap(UIManager::GetPanel<UIPopupCommon>()->BtnCancle->node()));
        Step();
        EXPECT_EQ(UIManager::GetPanel<UIPopupCommon>(), nullptr);
        EXPECT_EQ(net->requests.size(), sent + 1) << "the left button only closes the popup";
        EXPECT_TRUE(UIManager::IsOpen(UISplashPanel::Name));
        // The base SetUp installs fresh platform services for each test, so a quit request seen
        // here could only come from this test's own steps.
        EXPECT_FALSE(Eng::Platform::Get()->QuitRequested());
    }
}

}  // namespace
}  // namespace QelTest
