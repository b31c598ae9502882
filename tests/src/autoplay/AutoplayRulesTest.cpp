// The autoplay's rules on real input and real popups: a toast shown again is no progress
// (a stall with the periodic save toast still ends as a soft lock), a rewarded ad is
// watched to the end of its countdown before it is closed, the reading screen handing over
// to the home screen is an ending only with no popup around, and a panel player's drag or
// hold reaches the panel over several frames with nothing else sent meanwhile. The reading
// and home screens are stand-ins of those names: the autoplay knows them by name only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/events/EventHandlers.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/autoplay/Autoplayer.h"
#include "src/autoplay/PanelPlayers.h"
#include "src/core/GromoreUtils.h"
#include "src/core/UIBasePanel.h"
#include "src/core/UIManager.h"
#include "src/core/shell/ShellUI.h"
#include "src/platform/ads/GromoreAds.h"
#include "src/platform/desktop/DesktopRewardVideoSdk.h"
#include "src/platform/desktop/UIAdPanel.h"
#include "tests/src/autoplay/AutoplayScene.h"
#include "tests/src/platform/PlatformTestScene.h"

namespace {

using Qel::Autoplayer;

// Every pointer event that reaches a node, with the frame it came in.
class PointerRecorder final : public Eng::Component,
                              public Eng::IPointerDownHandler,
                              public Eng::IPointerUpHandler,
                              public Eng::IBeginDragHandler,
                              public Eng::IDragHandler,
                              public Eng::IEndDragHandler {
public:
    struct Seen {
        std::string kind;  // "down", "begin", "drag", "end", "up"
        int frame = 0;     // Eng::Time::frameCount() when it came
        float at = 0;      // game time
    };
    std::vector<Seen> seen;
    void OnPointerDown(Eng::PointerEventData&) override { Add("down"); }
    void OnPointerUp(Eng::PointerEventData&) override { Add("up"); }
    void OnBeginDrag(Eng::PointerEventData&) override { Add("begin"); }
    void OnDrag(Eng::PointerEventData&) override { Add("drag"); }
    void OnEndDrag(Eng::PointerEventData&) override { Add("end"); }

private:
    void Add(const char* kind) { seen.push_back({kind, Eng::Time::frameCount(), Eng::Time::time()}); }
};

// A screen that is only a name: an empty full-screen panel, with a button that shows the
// save toast when the test asks for one.
class StandIn final : public Qel::UIBasePanel {
public:
    static inline bool withSaveButton = false;
    void OnInit(std::shared_ptr<Eng::UIPanelData>) override {
        if (!withSaveButton) return;
        Eng::Node* btn = Eng::Node::Create("BtnSave", node());
        btn->Transform().SetSizeDelta(Eng::Vec2{300, 120});
        btn->AddComponent<Eng::Image>();
        btn->AddComponent<Eng::Button>()->onClick->AddListener([] { Qel::ShowToast("存档成功", 1.5f); });
    }
};

constexpr const char* GESTURE_PANEL = "UIGestureProbe";

class AutoplayRulesTest : public QelTest::AutoplayScene<QelTest::PlatformTestScene> {
protected:
    void SetUp() override {
        AutoplayScene::SetUp();
        const auto tpl = mRoot / "templates";
        std::filesystem::create_directories(tpl);
        for (const char* name : {"UIReadPanel", "UIHomePanel", "UISaveProbe", GESTURE_PANEL}) {
            std::ofstream(tpl / (std::string(name) + ".json"))
                << R"({"name":")" << name << R"(","rect":{"anchor":"stretch","sizeDelta":[0,0]}})";
            Eng::PanelManager::RegisterPanel<StandIn>(name);
        }
        Eng::TemplateLibrary::Instance().AddFolder(tpl);
        StandIn::withSaveButton = false;
    }
    void TearDown() override {
        AutoplayScene::TearDown();
        StandIn::withSaveButton = false;
    }
};

// The save toast coming back again and again, by itself or after every tap of the
// autoplay, moves nothing on: the run ends as a soft lock a minute after the first one.
TEST_F(AutoplayRulesTest, ARepeatedToastIsNoProgressAndTheStallEndsAsASoftLock) {
    struct Case {
        const char* name;
        bool byTap;  // the autoplay's own tap brings it back (else a timer)
    } cases[] = {{"every five seconds by itself", false}, {"after every tap on a save button", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn::withSaveButton = c.byTap;
        Qel::UIManager::Open("UISaveProbe");
        Step();
        Autoplayer& player = Play();
        const float start = Eng::Time::time();
        float nextToast = start;
        for (int i = 0; i < 120 * 60 && player.State() == Autoplayer::eState::Playing; ++i) {
            if (!c.byTap && Eng::Time::time() >= nextToast) {
                Qel::ShowToast("存档成功", 1.5f);
                nextToast += 5;
            }
            Step();
        }
        EXPECT_EQ(player.State(), Autoplayer::eState::SoftLocked) << Written();
        EXPECT_EQ(player.ExitStatus(), 3);
        EXPECT_NEAR(Eng::Time::time() - start, 60, 2.0f) << "a minute after the first toast";
        const std::string t = Written();
        EXPECT_NE(t.find("toast 存档成功\n", t.find("toast 存档成功\n") + 1), std::string::npos)
            << "every toast is still written";
        Qel::UIManager::Close("UISaveProbe");
        Step(2);
        mPlayer.reset();
    }
}

// The desktop's rewarded ad earns nothing when closed before its countdown ends: the autoplay
// waits for the countdown and only then closes it, and the request is rewarded.
TEST_F(AutoplayRulesTest, ARewardedAdIsClosedOnlyAfterItsCountdown) {
    auto sdk = std::make_shared<Platform::DesktopRewardVideoSdk>();
    sdk->playSeconds = 3.0f;
    Qel::GromoreUtils::Install(std::make_shared<Platform::GromoreAds>(sdk));
    int rewarded = 0, failed = 0;
    auto info = std::make_shared<Qel::GroMoreInfo>();
    info->sucCallback = [&] { ++rewarded; };
    info->failCallback = [&](int, const std::string&) { ++failed; };
    Qel::GromoreUtils::Instance().LoadAd("ch5", info);
    Eng::ThreadPool::Instance().WaitIdle(5);
    Step(2);
    auto* ad = Qel::UIManager::GetPanel<Platform::UIAdPanel>();
    ASSERT_NE(ad, nullptr);
    Play();
    ASSERT_TRUE(PlayUntil(
        [&] {
            Eng::ThreadPool::Instance().WaitIdle(1);
            return rewarded + failed > 0;
        },
        10))
        << Written();
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(failed, 0) << "closed before the countdown ended";
    EXPECT_FALSE(Qel::UIManager::IsOpen(Platform::UIAdPanel::Name));
    Qel::GromoreUtils::Install(nullptr);
}

// The story's end closes the reading screen and shows the home screen in one frame; a data
// error takes the same way home through a popup, which makes it no ending.
TEST_F(AutoplayRulesTest, TheReadingScreenHandingOverToTheHomeScreenIsAnEndingOnlyWithNoPopupAround) {
    auto handOver = [] {
        Qel::UIManager::Close("UIReadPanel");
        Qel::UIManager::Open("UIHomePanel");
    };
    enum class ePopup { None, OpenMeanwhile, ItsConfirmHandsOver };
    struct Case {
        const char* name;
        ePopup popup;
        bool ending;
    } cases[] = {
        {"no popup", ePopup::None, true},
        {"a popup open at the handover", ePopup::OpenMeanwhile, false},
        {"the popup's confirm button hands over", ePopup::ItsConfirmHandsOver, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Written().size();
        Qel::UIManager::Open("UIReadPanel");
        Step();
        Autoplayer& player = Play();
        Step(30);
        if (c.popup == ePopup::OpenMeanwhile) {
            Qel::ShowPopup([](Qel::UIPopupCommonData& d) { d.Content = "网络连接失败"; });
            Step();
            handOver();
        } else if (c.popup == ePopup::ItsConfirmHandsOver) {
            // The autoplay answers the popup itself, like a player.
            Qel::ShowPopup([&](Qel::UIPopupCommonData& d) {
                d.Content = "获取章节失败，按确定回到主界面";
                d.ShowBtnLeft = false;
                d.ActionBtnRightClick = handOver;
            });
        } else {
            handOver();
        }
        ASSERT_TRUE(PlayUntil([] { return Qel::UIManager::IsOpen("UIHomePanel"); }, 5)) << Written();
        Step(3);
        const std::string t = Written().substr(before);
        EXPECT_NE(t.find("close UIReadPanel\n"), std::string::npos) << t;
        EXPECT_EQ(player.State() == Autoplayer::eState::Ended, c.ending) << t;
        EXPECT_EQ(t.find("ending UIHomePanel\n") != std::string::npos, c.ending) << t;
        if (c.ending) {
            EXPECT_EQ(player.ExitStatus(), 0);
        }
        mPlayer.reset();
        Qel::UIManager::Close("UIHomePanel");
        Qel::UIManager::Close(Qel::UIPopupCommonData::PanelName);
        Step(30);
    }
}

// A player's drag goes down, through its points in frames of their own, and up; a hold
// stays down for its time; the autoplay sends nothing else (and asks no player) meanwhile.
TEST_F(AutoplayRulesTest, DragsAndHoldsReachThePanelOverSeveralFramesWithNothingElseSent) {
    Eng::UIPanel* panel = Qel::UIManager::Open(GESTURE_PANEL);
    ASSERT_NE(panel, nullptr);
    Eng::Node* pad = Eng::Node::Create("Pad", panel->node());
    pad->Transform().SetSizeDelta(Eng::Vec2{800, 400});
    pad->AddComponent<Eng::Image>();
    auto* rec = pad->AddComponent<PointerRecorder>();
    struct Call {
        int frame;
        bool busy;
    };
    std::vector<Call> calls;
    int step = 0;
    Qel::RegisterPanelPlayer(GESTURE_PANEL, [&](Qel::AutoplayInput& in, Eng::Node*) {
        calls.push_back({Eng::Time::frameCount(), in.Busy()});
        if (step == 0) in.Drag({{-300, 0}, {-100, 0}, {100, 0}, {300, 0}}, 0.5f);
        if (step == 1) in.Hold({0, 50}, 1.0f);
        return step++ < 2;
    });
    Play();
    ASSERT_TRUE(PlayUntil([&] { return step >= 3; }, 10)) << Written();
    Qel::RegisterPanelPlayer(GESTURE_PANEL, [](Qel::AutoplayInput&, Eng::Node*) { return false; });

    std::vector<std::string> kinds;
    for (const auto& s : rec->seen) kinds.push_back(s.kind);
    const std::vector<std::string> expected = {"down", "begin", "drag", "drag", "drag",
                                               "up",   "end",   "down", "up"};
    // The first move past the threshold begins the drag and is its first drag event.
    ASSERT_EQ(kinds, expected);
    const auto& s = rec->seen;
    EXPECT_GT(s[1].frame, s[0].frame) << "the first move comes after the press";
    for (size_t i = 3; i < 5; ++i) EXPECT_GT(s[i].frame, s[i - 1].frame) << "one move per frame, at " << i;
    EXPECT_NEAR(s[5].at - s[0].at, 0.5f, 0.05f) << "the drag takes its time";
    EXPECT_NEAR(s[8].at - s[7].at, 1.0f, 0.05f) << "the hold stays down for its time";
    ASSERT_EQ(calls.size(), 3u);
    for (const Call& c : calls) EXPECT_FALSE(c.busy);
    EXPECT_GT(calls[1].frame, s[5].frame) << "no player asked during the drag";
    EXPECT_GT(calls[2].frame, s[8].frame) << "nor during the hold";
    Qel::UIManager::Close(GESTURE_PANEL);
    Step(2);
}

}  // namespace
