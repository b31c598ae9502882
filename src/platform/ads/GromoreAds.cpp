// Platform::GromoreAds and its listeners: the request, the slot, the hand-off to the main
// thread and what each notification does.
#include "src/platform/ads/GromoreAds.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/core/MainThreadQueue.h"
#include "src/core/Ana.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/shell/ShellUI.h"
#include "src/platform/ads/RewardVideoAdListeners.h"

namespace Platform {

namespace {
// Carries one rewarded video request from LoadAd to its outcome. LoadAd stores the callbacks and
// the scene id, then gives the SDK a slot and a load listener; once the ad is cached, that
// listener shows it with a play listener. Both listeners pass their work through OnMain, so the
// request state they share is reached from main-thread tasks. The reward flag written by
// OnRewardVerify is read in OnAdClose, which chooses between success and failure.
constexpr const char* TAG = "GromoreUtils";

// Joined with a bare comma: code -1 and message "close" give "-1,close".
std::string Pair(int code, const std::string& msg) {
    return std::to_string(code) + "," + msg;
}

// Runs `fn` with the ad layer on the main thread, if the layer still exists then.
void OnMain(const std::weak_ptr<GromoreAds>& groMore, std::function<void(GromoreAds&)> fn) {
    // The queued task holds a weak_ptr, so a waiting notification does not keep the ad layer
    // alive. The lock holds it while fn runs; if the layer is gone, fn is dropped without a log
    // line.
    Eng::MainThreadQueue::Post([groMore, fn = std::move(fn)] {
        if (auto g = groMore.lock()) fn(*g);
    });
}
}  // namespace

// [SECTION] The request

std::string GromoreAds::CustomData(const std::string& codeId, int64_t nowMs) {
    // ordered_json keeps insertion order, so "time" comes before "code"; plain nlohmann::json
    // would sort the keys. With nowMs 1500 and codeId "abc" the text is
    // {"time":"1500","code":"abc"}.
    nlohmann::ordered_json j;
    j["time"] = std::to_string(nowMs);
    j["code"] = codeId;
    return j.dump();
}

RewardVideoSlot GromoreAds::BuildSlot(const std::string& codeId, int64_t nowMs) const {
    RewardVideoSlot slot;
    // The placement is ChapterCodeId whatever codeId is; codeId goes into the slot only through
    // the custom data.
    slot.placementId = ChapterCodeId;
    slot.horizontal = true;
    slot.rewardName = REWARD_NAME;
    slot.rewardAmount = REWARD_AMOUNT;
    slot.userId = Qel::GlobalGameData::GetUserId();
    slot.customData = {{CUSTOM_DATA_NETWORK, CustomData(codeId, nowMs)}};
    return slot;
}

void GromoreAds::LoadAd(const std::string& codeId, std::shared_ptr<Qel::GroMoreInfo> groMoreInfo) {
    // Stored before the SDK is called, so that a failure already finds the callbacks and scene of
    // this request.
    mGroMoreInfo = std::move(groMoreInfo);
    CurrCodeId = codeId;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    if (!mSdk) {
        // Without an SDK the failure callback runs before LoadAd returns, and no load-start event
        // is sent.
        CallFail(NO_ADS_CODE, NO_ADS_MSG);
        return;
    }
    // weak_from_this needs this object to be owned by a shared_ptr; otherwise the listener gets an
    // empty pointer and OnMain drops its notifications.
    mSdk->LoadRewardVideoAd(BuildSlot(codeId, now),
                            std::make_shared<RewardVideoAdLoadListener>(weak_from_this()));
    SendEvent(Qel::EventAna::EVENT_AD_LOAD_START, {}, Qel::EventAna::PROPERTY_LOAD_SCENE);
}

void GromoreAds::SendEvent(const std::string& event, Properties extra, const char* sceneKey) {
    // The scene replaces an entry of the same key in extra. Since extra is the method's own copy,
    // its values can be moved out below.
    extra[sceneKey] = CurrCodeId;
    Qel::AnaProperties properties;
    for (auto& [key, value] : extra) properties[key] = std::move(value);
    Qel::Ana::OnEvent(event, properties);
}

void GromoreAds::CallSuc() {
    // Does nothing when no request is stored or its callback is empty; CallShow and CallFail keep
    // the same rule.
    if (mGroMoreInfo && mGroMoreInfo->sucCallback) mGroMoreInfo->sucCallback();
}

void GromoreAds::CallShow() {
    if (mGroMoreInfo && mGroMoreInfo->showCallback) mGroMoreInfo->showCallback();
}

void GromoreAds::CallFail(int code, const std::string& msg) {
    if (mGroMoreInfo && mGroMoreInfo->failCallback) mGroMoreInfo->failCallback(code, msg);
}

// [SECTION] Load listener

void RewardVideoAdLoadListener::OnError(int code, const std::string& msg) {
    OnMain(groMore, [code, msg](GromoreAds& g) {
        // The log call returns the line it wrote, and that line, not the bare msg, goes into the
        // failure event.
        const std::string line = Qel::JLog::E(
            "激励视频加载失败OnFullScreenError-- code : " + std::to_string(code) + "--message : " + msg, TAG);
        Qel::ShowToast("加载广告失败:" + Pair(code, msg), 1.5f);
        g.CallFail(code, msg);
        g.SendEvent(Qel::EventAna::EVENT_AD_LOAD_FAIL, {{Qel::EventAna::PROPERTY_CODE, std::to_string(code)},
                                                        {Qel::EventAna::PROPERTY_MSG, line}});
    });
}

void RewardVideoAdLoadListener::OnRewardVideoAdLoad(std::shared_ptr<IRewardVideoAd> ad) {
    // Keeps the listener alive until the queued task has run, even if the SDK releases it first.
    // This works only for a listener owned by a shared_ptr, as LoadAd makes it.
    auto self = shared_from_this();
    OnMain(groMore, [self, ad](GromoreAds&) {
        self->mAd = ad;
        Qel::JLog::I("加载广告成功 OnRewardVideoAdLoad", TAG);
    });
}

void RewardVideoAdLoadListener::OnRewardVideoAdCached() {
    auto self = shared_from_this();
    OnMain(groMore, [self](GromoreAds& g) {
        Qel::JLog::I("加载广告成功 OnRewardVideoAdCached", TAG);
        // Prefers the ad that OnRewardVideoAdLoad stored and falls back to the one the SDK holds.
        // With neither, nothing is shown.
        auto ad = self->mAd ? self->mAd : (g.Sdk() ? g.Sdk()->LoadedAd() : nullptr);
        if (ad) ad->ShowRewardVideoAd(std::make_shared<RewardVideoAdPlayListener>(self->groMore, ad));
        g.SendEvent(Qel::EventAna::EVENT_AD_LOAD_SUC);
    });
}

// [SECTION] Play listener

void RewardVideoAdPlayListener::OnAdShow() {
    auto self = shared_from_this();
    OnMain(groMore, [self](GromoreAds& g) {
        // Each showing starts without a reward, so a verification counts only if its task runs
        // after this one.
        self->mHasReward = false;
        RewardShowInfo info;
        // The play listener holds the ad weakly; if it is gone, the default info is logged.
        if (auto ad = self->mAd.lock()) info = ad->GetShowEcpm();
        Qel::JLog::I("OnAdShow, ecpm:" + info.ecpm + ",  ritID:" + info.ritId + ",  adnName:" + info.adnName,
                     TAG);
        Qel::JLog::I("开始播放广告", TAG);
        g.CallShow();
        g.SendEvent(Qel::EventAna::EVENT_AD_PLAY_START);
    });
}

void RewardVideoAdPlayListener::OnRewardVerify(bool verified) {
    auto self = shared_from_this();
    OnMain(groMore, [self, verified](GromoreAds&) {
        Qel::JLog::I(std::string("视频播放奖励一参数：") + (verified ? "True" : "False"), TAG);
        // Both overloads write the same flag, so the one that runs last before the close decides.
        self->mHasReward = verified;
    });
}

void RewardVideoAdPlayListener::OnRewardVerify(bool verified, const RewardVerifyInfo* info) {
    auto self = shared_from_this();
    // The info belongs to the caller: copy it before the hand-off.
    RewardVerifyInfo copy = info ? *info : RewardVerifyInfo{};
    OnMain(groMore, [self, verified, copy](GromoreAds&) {
        Qel::JLog::I(std::string("视频播放奖励两参数：") + (verified ? "True" : "False") + "," +
                         copy.rewardName + "," + copy.tradeId + "," + copy.reason,
                     TAG);
        self->mHasReward = verified;
    });
}

void RewardVideoAdPlayListener::OnAdClose() {
    auto self = shared_from_this();
    OnMain(groMore, [self](GromoreAds& g) {
        Qel::JLog::I(std::string("广告关闭了:$") + (self->mHasReward ? "True" : "False"), TAG);
        // Closing is what settles the request: with a verified reward it succeeds and sends the
        // play-success event, otherwise it fails with -1 and "close" and sends no event.
        if (self->mHasReward) {
            g.CallSuc();
            g.SendEvent(Qel::EventAna::EVENT_AD_PLAY_SUC);
        } else {
            g.CallFail(GromoreAds::CLOSE_CODE, GromoreAds::CLOSE_MSG);
        }
    });
}

void RewardVideoAdPlayListener::OnVideoError(int code, const std::string& msg) {
    OnMain(groMore, [code, msg](GromoreAds& g) {
        const std::string text = "广告播放失败:" + Pair(code, msg);
        Qel::JLog::E(text, TAG);
        Qel::ShowToast(text, 1.5f);
        // Unlike a load error, the event that follows carries only the scene; code and message go
        // to the log, the toast and the callback.
        g.CallFail(code, msg);
        g.SendEvent(Qel::EventAna::EVENT_AD_PLAY_FAIL);
    });
}

void RewardVideoAdPlayListener::OnViewRenderFail(int code, const std::string& msg) {
    OnMain(groMore, [code, msg](GromoreAds& g) {
        const std::string text = "广告渲染失败:" + Pair(code, msg);
        Qel::JLog::E(text, TAG);
        Qel::ShowToast(text, 1.5f);
        // Fails the request but sends no analytics event, as OnAdShowFailed does too.
        g.CallFail(code, msg);
    });
}

void RewardVideoAdPlayListener::OnAdShowFailed(int code, const std::string& msg) {
    OnMain(groMore, [code, msg](GromoreAds& g) {
        const std::string text = "广告显示失败:" + Pair(code, msg);
        Qel::JLog::E(text, TAG);
        Qel::ShowToast(text, 1.5f);
        g.CallFail(code, msg);
    });
}

void RewardVideoAdPlayListener::OnAdVideoBarClick() {
    OnMain(groMore, [](GromoreAds& g) {
        Qel::JLog::I("点击了广告Bar", TAG);
        g.SendEvent(Qel::EventAna::AD_CLICK);
    });
}

void RewardVideoAdPlayListener::OnVideoComplete() {
    // Only logged: reaching the end grants nothing, since OnAdClose goes by the verified flag.
    OnMain(groMore, [](GromoreAds&) { Qel::JLog::I("视频播放完毕了", TAG); });
}

void RewardVideoAdPlayListener::OnSkippedVideo() {
    OnMain(groMore, [](GromoreAds&) { Qel::JLog::I("视频播放跳过了", TAG); });
}

void RewardVideoAdPlayListener::OnWaterfallRitFillFail(const std::string& info) {
    OnMain(groMore, [info](GromoreAds&) { Qel::JLog::I("视频播放：OnWaterfallRitFillFail，" + info, TAG); });
}

}  // namespace Platform
