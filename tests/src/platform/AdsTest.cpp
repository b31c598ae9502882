// The rewarded video: the slot and custom data, a full watch through the desktop ad panel
// with its notifications coming from a worker thread and the callbacks and analytics
// running on the main thread, every failure path with its toast and event, an early
// close, and a second request taking over the first one's notifications.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/ThreadPool.h"
#include "engine/scene/Node.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GromoreUtils.h"
#include "src/core/UIManager.h"
#include "src/platform/ads/GromoreAds.h"
#include "src/platform/ads/RewardVideoAdListeners.h"
#include "src/platform/desktop/DesktopRewardVideoSdk.h"
#include "src/platform/desktop/UIAdPanel.h"
#include "tests/src/platform/PlatformTestScene.h"

namespace {

using namespace Platform;

// Threads seen by the SDK's notifications, shared by the spies below.
struct ThreadLog {
    // The SDK's worker appends to ids while the test body reads it, so both Add and the checking
    // loop take this lock.
    std::mutex mutex;
    std::vector<std::thread::id> ids;  // one per notification
    void Add() {
        std::lock_guard lock(mutex);
        ids.push_back(std::this_thread::get_id());
    }
};

// Pass-through listeners and ad that note the thread of every notification.
struct SpyPlay : IRewardVideoAdPlayListener {
    // The real listener each notification is handed on to. Both inner and log must be set before
    // the object is given away, as the methods use them without a null check.
    std::shared_ptr<IRewardVideoAdPlayListener> inner;
    std::shared_ptr<ThreadLog> log;
    // The comma operator runs Add first, so the thread is on record before the inner listener
    // reacts, whatever that reaction does.
    void OnViewRenderFail(int c, const std::string& m) override { log->Add(), inner->OnViewRenderFail(c, m); }
    void OnAdShow() override { log->Add(), inner->OnAdShow(); }
    void OnAdVideoBarClick() override { log->Add(), inner->OnAdVideoBarClick(); }
    void OnAdClose() override { log->Add(), inner->OnAdClose(); }
    void OnVideoComplete() override { log->Add(), inner->OnVideoComplete(); }
    void OnVideoError(int c, const std::string& m) override { log->Add(), inner->OnVideoError(c, m); }
    void OnRewardVerify(bool v) override { log->Add(), inner->OnRewardVerify(v); }
    // Each overload forwards to its own counterpart, so the listener under test hears the same
    // form of the verification that the SDK chose.
    void OnRewardVerify(bool v, const RewardVerifyInfo* i) override {
        log->Add(), inner->OnRewardVerify(v, i);
    }
    void OnSkippedVideo() override { log->Add(), inner->OnSkippedVideo(); }
    void OnWaterfallRitFillFail(const std::string& i) override {
        log->Add(), inner->OnWaterfallRitFillFail(i);
    }
    void OnAdShowFailed(int c, const std::string& m) override { log->Add(), inner->OnAdShowFailed(c, m); }
};
// Stands between GromoreAds and the SDK's ad so that the play listener can be wrapped too. Reading
// the show info is a query and not a notification, so it is passed on without a log entry.
struct SpyAd : IRewardVideoAd {
    std::shared_ptr<IRewardVideoAd> inner;
    std::shared_ptr<ThreadLog> log;
    // The play listener first appears when the ad is shown, so this is the place to wrap it. It
    // shares the log of the load, which puts both phases in one list.
    void ShowRewardVideoAd(std::shared_ptr<IRewardVideoAdPlayListener> l) override {
        auto spy = std::make_shared<SpyPlay>();
        spy->inner = std::move(l);
        spy->log = log;
        inner->ShowRewardVideoAd(spy);
    }
    RewardShowInfo GetShowEcpm() const override { return inner->GetShowEcpm(); }
};
struct SpyLoad : IRewardVideoAdLoadListener {
    std::shared_ptr<IRewardVideoAdLoadListener> inner;
    std::shared_ptr<ThreadLog> log;
    void OnError(int c, const std::string& m) override { log->Add(), inner->OnError(c, m); }
    // The listener receives the wrapped ad in place of the SDK's own. Without this swap a later
    // ShowRewardVideoAd would go straight to the SDK, and only the load notifications would be
    // logged.
    void OnRewardVideoAdLoad(std::shared_ptr<IRewardVideoAd> ad) override {
        log->Add();
        auto spy = std::make_shared<SpyAd>();
        spy->inner = std::move(ad);
        spy->log = log;
        inner->OnRewardVideoAdLoad(spy);
    }
    void OnRewardVideoAdCached() override { log->Add(), inner->OnRewardVideoAdCached(); }
};
// Head of the chain of wrappers: the SDK wraps the load listener, that wraps the ad, and the ad
// wraps the play listener, all with the same log. Tests reach through inner to set faults and the
// play time.
struct SpySdk : IRewardVideoSdk {
    std::shared_ptr<DesktopRewardVideoSdk> inner = std::make_shared<DesktopRewardVideoSdk>();
    std::shared_ptr<ThreadLog> log = std::make_shared<ThreadLog>();
    void LoadRewardVideoAd(const RewardVideoSlot& slot,
                           std::shared_ptr<IRewardVideoAdLoadListener> l) override {
        auto spy = std::make_shared<SpyLoad>();
        spy->inner = std::move(l);
        spy->log = log;
        inner->LoadRewardVideoAd(slot, spy);
    }
    std::shared_ptr<IRewardVideoAd> LoadedAd() override { return nullptr; }  // the load listener keeps its ad
};

// What a request heard, and on which thread.
struct Heard {
    std::vector<std::string> calls;  // "show", "suc", "fail:code,msg"
    bool offMain = false;            // a callback ran on another thread
};

// Puts a real GromoreAds on top of the spied desktop SDK, so a LoadAd in a test runs the whole
// path from request to panel. Recorded analytics, toasts and log lines come from the base scene.
class AdsTest : public QelTest::PlatformTestScene {
protected:
    void SetUp() override {
        PlatformTestScene::SetUp();
        // SetUp runs on the same thread as the test body, so this id is the reference for
        // callbacks, events and SDK notifications alike.
        mainThread = std::this_thread::get_id();
        sdk = std::make_shared<SpySdk>();
        sdk->inner->playSeconds = 1.0f;
        ads = std::make_shared<GromoreAds>(sdk);
        Qel::GromoreUtils::Install(ads);
    }
    // Builds a request whose callbacks append to h in the order they run. h is captured by
    // reference, so it must outlive the last callback; mark is copied into each callback and needs
    // no such care.
    std::shared_ptr<Qel::GroMoreInfo> Request(Heard& h) {
        auto info = std::make_shared<Qel::GroMoreInfo>();
        auto mark = [this, &h](std::string s) {
            // The flag is only ever raised, so a single callback on a wrong thread stays visible
            // to the check at the end of the test.
            if (std::this_thread::get_id() != mainThread) h.offMain = true;
            h.calls.push_back(std::move(s));
        };
        info->showCallback = [mark] { mark("show"); };
        info->sucCallback = [mark] { mark("suc"); };
        info->failCallback = [mark](int c, const std::string& m) {
            mark("fail:" + std::to_string(c) + "," + m);
        };
        return info;
    }
    UIAdPanel* Panel() { return Qel::UIManager::GetPanel<UIAdPanel>(); }
    // Copies the names under the lock, in recorded order, so the comparison in a test runs without
    // holding it.
    std::vector<std::string> EventNames() {
        std::lock_guard lock(analytics->mutex);
        std::vector<std::string> out;
        for (auto& e : analytics->events) out.push_back(e.name);
        return out;
    }
    // Finds the first event of that name, or null if there is none, which is how tests check for
    // absence. The pointer leads into the analytics' own list and the lock ends with the call, so
    // read it before more events are recorded.
    const GromoreAds::Properties* Event(const std::string& name) {
        std::lock_guard lock(analytics->mutex);
        for (auto& e : analytics->events)
            if (e.name == name) return &e.properties;
        return nullptr;
    }
    bool EventsOffMain() {
        std::lock_guard lock(analytics->mutex);
        for (auto& e : analytics->events)
            if (e.thread != mainThread) return true;
        return false;
    }
    // Lets the worker's notifications reach the main thread.
    void Settle() {
        // The order matters: the worker must have sent its notifications before the frames run
        // that deliver them. Stepping first could find nothing to deliver yet.
        Eng::ThreadPool::Instance().WaitIdle(5);
        Step(2);
    }

    std::thread::id mainThread;
    std::shared_ptr<SpySdk> sdk;
    std::shared_ptr<GromoreAds> ads;
};

TEST_F(AdsTest, TheSlotIsTheChapterUnlockWithTheRequestsCustomData) {
    // A placement unlike the code id "ch5" shows that the slot uses ChapterCodeId and not the
    // argument of LoadAd. The value is static and outlives the test, so the last line restores the
    // build's own.
    Qel::GromoreUtils::ChapterCodeId = "placement-9";
    // Taken before the request, in milliseconds, as a lower bound for the time written into the
    // custom data.
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    Heard h;
    Qel::GromoreUtils::Instance().LoadAd("ch5", Request(h));
    // No Settle is needed here, because the slot reaches the SDK during LoadAd itself.
    const RewardVideoSlot& slot = sdk->inner->LastSlot();
    EXPECT_EQ(slot.placementId, "placement-9") << "whatever the code id";
    EXPECT_TRUE(slot.horizontal);
    EXPECT_EQ(slot.rewardName, "章节解锁");
    EXPECT_EQ(slot.rewardAmount, 1);
    EXPECT_EQ(slot.userId, "") << "nobody logged in";
    ASSERT_EQ(slot.customData.size(), 1u);
    const std::string& custom = slot.customData.at("pangle");
    // Checks the raw text because key order is lost in parsing: nlohmann's default object sorts
    // its keys, which would put "code" ahead of "time".
    EXPECT_EQ(custom.find("{\"time\":\""), 0u) << custom;
    auto j = nlohmann::json::parse(custom);
    EXPECT_EQ(j["code"], "ch5");
    EXPECT_GE(std::stoll(j["time"].get<std::string>()), before);
    EXPECT_EQ(Qel::GromoreUtils::CurrCodeId, "ch5");
    ASSERT_EQ(EventNames(), std::vector<std::string>{"#adLoadStart"});
    EXPECT_EQ(*Event("#adLoadStart"), (GromoreAds::Properties{{"scene", "ch5"}}));

    // The user logs in only now, so the first slot had an empty user id while the next one carries
    // uid 77 as text.
    auto user = std::make_shared<Qel::JUserInfo>();
    user->uid = 77;
    Qel::GlobalGameData::TempData()->UserInfo = user;
    EXPECT_EQ(ads->BuildSlot("x", 0).userId, "77");
    // The code is the first argument but the second key, and an empty code is written as an empty
    // value, not left out.
    EXPECT_EQ(GromoreAds::CustomData("", 12), R"({"time":"12","code":""})");
    Qel::GromoreUtils::ChapterCodeId = BuildSettings::CHAPTER_CODE_ID;
}

// The ad SDK notifies from a worker thread; the request hears it on the main thread.
TEST_F(AdsTest, AnAdWatchedToTheEndEarnsTheRewardWithCallbacksOnTheMainThread) {
    Heard h;
    Qel::GromoreUtils::Instance().LoadAd("ch5", Request(h));
    Settle();
    ASSERT_NE(Panel(), nullptr) << "cached, then shown";
    EXPECT_EQ(h.calls, std::vector<std::string>{"show"});
    // Playing takes frames, not worker time, so the test runs the scene until the panel reports
    // the end instead of only settling.
    ASSERT_TRUE(RunUntil([&] { return Panel()->Completed(); }));
    Settle();
    // The verified reward is held back until the ad closes: calls still has just "show" here, and
    // "suc" joins it after the tap below.
    EXPECT_TRUE(h.calls.size() == 1) << "the reward alone does not finish the ad";
    ASSERT_TRUE(Tap(Panel()->BtnClose->node()));
    Settle();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"show", "suc"}));
    EXPECT_FALSE(h.offMain);
    EXPECT_FALSE(EventsOffMain());
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"#adLoadStart", "#adLoadSuc", "#adPlayStart", "#adPlaySuc"}));
    EXPECT_EQ(Event("#adPlaySuc")->at("#scene"), "ch5");
    {
        std::lock_guard lock(sdk->log->mutex);
        ASSERT_GE(sdk->log->ids.size(), 6u) << "load, cached, show, complete, verify, close";
        for (auto id : sdk->log->ids) EXPECT_NE(id, mainThread) << "the SDK notifies from a worker";
    }
    EXPECT_TRUE(Logged("开始播放广告"));
    EXPECT_TRUE(Logged("视频播放奖励两参数：True,章节解锁"));
    EXPECT_TRUE(Logged("广告关闭了:$True"));
    EXPECT_EQ(ToastText(), "");
}

TEST_F(AdsTest, ClosingBeforeTheRewardFailsWithCloseAndNoToast) {
    // The fault closes the ad 0.3 seconds into a one-second video, so no reward is earned and the
    // panel goes away without a tap.
    sdk->inner->faults.closeAfter = 0.3f;
    Heard h;
    Qel::GromoreUtils::Instance().LoadAd("ch5", Request(h));
    Settle();
    ASSERT_TRUE(RunUntil([&] { return Panel() == nullptr; }));
    Settle();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"show", "fail:-1,close"}));
    EXPECT_EQ(Event("#adPlaySuc"), nullptr);
    EXPECT_EQ(ToastText(), "");
}

TEST_F(AdsTest, AFalseVerificationThenACloseIsAFailure) {
    Heard h;
    // This test drives the play listener by hand, without LoadAd, so it has to put the request in
    // place itself. The empty weak pointer means there is no ad behind the listener.
    ads->mGroMoreInfo = Request(h);
    auto play = std::make_shared<RewardVideoAdPlayListener>(ads, std::weak_ptr<IRewardVideoAd>());
    play->OnAdShow();
    play->OnRewardVerify(false, nullptr);
    play->OnAdClose();
    // The notifications came from this thread, so one step delivers them and there is no worker to
    // wait for.
    Step();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"show", "fail:-1,close"}));
    EXPECT_TRUE(Logged("视频播放奖励两参数：False,,,"));
}

TEST_F(AdsTest, ALoadErrorToastsFailsAndReportsTheLoggedLine) {
    sdk->inner->faults.loadError = DesktopRewardVideoSdk::Failure{40001, "no fill"};
    Heard h;
    Qel::GromoreUtils::Instance().LoadAd("ch5", Request(h));
    Settle();
    // One failure takes three forms: the callback gets the bare code and message, the toast puts a
    // prefix before them, and the event's "#msg" holds the full log line while "#code" is the
    // number as text.
    EXPECT_EQ(h.calls, std::vector<std::string>{"fail:40001,no fill"});
    EXPECT_EQ(ToastText(), "加载广告失败:40001,no fill");
    auto* fail = Event("#adLoadFail");
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(fail->at("#code"), "40001");
    EXPECT_EQ(fail->at("#msg"), "激励视频加载失败OnFullScreenError-- code : 40001--message : no fill");
    EXPECT_EQ(fail->at("#scene"), "ch5");
    EXPECT_EQ(Panel(), nullptr);
}

TEST_F(AdsTest, RenderAndShowFailuresToastAndFail) {
    struct Case {
        std::function<void(DesktopRewardVideoSdk::Faults&)> inject;
        std::string toast, call;
    };
    const std::vector<Case> cases = {
        {[](auto& f) {
             f.renderFail = DesktopRewardVideoSdk::Failure{11, "view"};
         },
         "广告渲染失败:11,view", "fail:11,view"},
        {[](auto& f) {
             f.showFail = DesktopRewardVideoSdk::Failure{12, "busy"};
         },
         "广告显示失败:12,busy", "fail:12,busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        // Both rounds share one SDK, so the faults are cleared first. Otherwise the second round
        // would still carry the render failure 11 beside its own show failure 12.
        sdk->inner->faults = {};
        c.inject(sdk->inner->faults);
        Heard h;
        Qel::GromoreUtils::Instance().LoadAd("ch5", Request(h));
        Settle();
        // The failure is the sole call: "show" is not reported when the ad could not be rendered
        // or shown.
        EXPECT_EQ(h.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(ToastText(), c.toast);
        EXPECT_EQ(Panel(), nullptr);
    }
}

TEST_F(AdsTest, AVideoErrorThenACloseFailsTwice) {
    sdk->inner->faults.videoError = DesktopRewardVideoSdk::Failure{21, "decode"};
    Heard h;
    Qel::GromoreUtils::Instance().LoadAd("ch5", Request(h));
    Settle();
    ASSERT_NE(Panel(), nullptr);
    // The error comes in the middle of playing, so the test waits for its event. The panel stays
    // open afterwards and still has to be closed by a tap.
    ASSERT_TRUE(RunUntil([&] { return Event("#adPlayFail") != nullptr; }));
    EXPECT_EQ(ToastText(), "广告播放失败:21,decode");
    ASSERT_TRUE(Tap(Panel()->BtnClose->node()));
    Settle();
    // The error reports 21 at once, and the close, with no reward earned, then reports -1. A
    // failCallback must therefore cope with running twice for one request.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"show", "fail:21,decode", "fail:-1,close"}));
    EXPECT_EQ(Event("#adPlayFail")->at("#scene"), "ch5");
}

TEST_F(AdsTest, TappingTheBarIsReported) {
    Heard h;
    Qel::GromoreUtils::Instance().LoadAd("ch7", Request(h));
    Settle();
    ASSERT_NE(Panel(), nullptr);
    ASSERT_TRUE(Tap(Panel()->BtnBar->node()));
    Settle();
    ASSERT_NE(Event("#ad_click"), nullptr);
    EXPECT_EQ(Event("#ad_click")->at("#scene"), "ch7");
    EXPECT_TRUE(Logged("点击了广告Bar"));
}

TEST_F(AdsTest, ASecondRequestTakesOverTheFirstOnesNotifications) {
    sdk->inner->faults.loadError = DesktopRewardVideoSdk::Failure{1, "x"};
    Heard first, second;
    // Both requests go out before Settle, so neither load has been delivered when the second one
    // replaces the first. A load error lets each finish without a panel.
    Qel::GromoreUtils::Instance().LoadAd("a", Request(first));
    Qel::GromoreUtils::Instance().LoadAd("b", Request(second));
    Settle();
    EXPECT_TRUE(first.calls.empty());
    // GromoreAds keeps one current request, so the errors of both loads reach the second and the
    // first hears nothing. The first "#adLoadFail" event carries scene "b" for the same reason.
    EXPECT_EQ(second.calls, (std::vector<std::string>{"fail:1,x", "fail:1,x"}));
    EXPECT_EQ(Event("#adLoadFail")->at("#scene"), "b");
}

TEST_F(AdsTest, WithoutAnAdLayerARequestFailsAtOnce) {
    Qel::GromoreUtils::Install(nullptr);
    Heard h;
    Qel::GromoreUtils::Instance().LoadAd("ch5", Request(h));
    // Checked with no step or Settle, since the callback runs inside LoadAd. Code -2 sets this
    // case apart from the -1 of an early close.
    EXPECT_EQ(h.calls, std::vector<std::string>{"fail:-2," + std::string(Qel::GromoreUtils::NO_ADS_MSG)});
}

}  // namespace
