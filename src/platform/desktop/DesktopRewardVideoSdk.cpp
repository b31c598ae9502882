// Platform::DesktopRewardVideoSdk and DesktopRewardVideoAd: loading, the strand, and the
// panel's reports as notifications.
#include "src/platform/desktop/DesktopRewardVideoSdk.h"

#include "engine/core/ThreadPool.h"
#include "src/core/UIManager.h"
#include "src/platform/desktop/DesktopRewardVideoAd.h"
#include "src/platform/desktop/UIAdPanel.h"

namespace Platform {

// Simulates a rewarded-video service: loading builds an ad object, showing it opens a panel, and
// the panel's reports become listener calls. These calls go through the SDK's strand, which runs
// jobs one at a time in posting order on pool workers. The ad holds the SDK weakly, so its
// notifications are dropped once the SDK is gone. Post queues a job and submits Run only when no
// worker is draining the queue already.
void NotifyStrand::Post(std::function<void()> job) {
    std::lock_guard lock(mMutex);
    mQueue.push_back(std::move(job));
    if (mRunning) return;
    mRunning = true;
    Eng::ThreadPool::Instance().Submit([self = shared_from_this()] { self->Run(); });
}

void NotifyStrand::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(mMutex);
            if (mQueue.empty()) {
                // The flag is cleared under the same lock as the empty check, so a concurrent Post
                // either has its job found here or starts a new run; no job is left stranded.
                mRunning = false;
                return;
            }
            job = std::move(mQueue.front());
            mQueue.pop_front();
        }
        // Runs without the lock, so a job may itself call Post without deadlock.
        job();
    }
}

void DesktopRewardVideoSdk::LoadRewardVideoAd(const RewardVideoSlot& slot,
                                              std::shared_ptr<IRewardVideoAdLoadListener> listener) {
    mLastSlot = slot;
    // The previous ad is dropped first, so after a failed load LoadedAd() gives null.
    mLoaded.reset();
    if (!listener) return;
    if (faults.loadError) {
        Notify([listener, f = *faults.loadError] { listener->OnError(f.first, f.second); });
        return;
    }
    // The ad copies the faults and length, so later changes reach later ads only. The SDK must be
    // owned by a shared_ptr, or weak_from_this() is empty and the ad notifies nobody.
    auto ad = std::make_shared<DesktopRewardVideoAd>(weak_from_this(), slot, faults, playSeconds);
    mLoaded = ad;
    Notify([listener, ad] { listener->OnRewardVideoAdLoad(ad); });
    Notify([listener] { listener->OnRewardVideoAdCached(); });
}

DesktopRewardVideoAd::DesktopRewardVideoAd(std::weak_ptr<DesktopRewardVideoSdk> sdk, RewardVideoSlot slot,
                                           DesktopRewardVideoSdk::Faults faults, float seconds)
    : mSdk(std::move(sdk)), mSlot(std::move(slot)), mFaults(std::move(faults)), mSeconds(seconds) {}

void DesktopRewardVideoAd::Notify(std::function<void(IRewardVideoAdPlayListener&)> call) {
    auto sdk = mSdk.lock();
    auto listener = mListener;
    if (!sdk || !listener) return;
    sdk->Notify([listener, call = std::move(call)] { call(*listener); });
}

void DesktopRewardVideoAd::ShowRewardVideoAd(std::shared_ptr<IRewardVideoAdPlayListener> listener) {
    mListener = std::move(listener);
    if (mFaults.renderFail) {
        Notify([f = *mFaults.renderFail](IRewardVideoAdPlayListener& l) {
            l.OnViewRenderFail(f.first, f.second);
        });
        return;
    }
    auto data = std::make_shared<UIAdPanelData>();
    data->Ad = shared_from_this();
    // An injected show failure is tested first, so the panel is not opened then; a panel that
    // fails to open reports code -1.
    if (mFaults.showFail || !Qel::UIManager::Open(UIAdPanel::Name, data, Eng::UILayer::Popup)) {
        const auto f =
            mFaults.showFail.value_or(DesktopRewardVideoSdk::Failure{-1, "the ad panel is missing"});
        Notify([f](IRewardVideoAdPlayListener& l) { l.OnAdShowFailed(f.first, f.second); });
    }
}

RewardShowInfo DesktopRewardVideoAd::GetShowEcpm() const {
    return RewardShowInfo{"0", mSlot.placementId, "desktop"};
}

void DesktopRewardVideoAd::Shown() {
    Notify([](IRewardVideoAdPlayListener& l) { l.OnAdShow(); });
}

void DesktopRewardVideoAd::BarClicked() {
    Notify([](IRewardVideoAdPlayListener& l) { l.OnAdVideoBarClick(); });
}

void DesktopRewardVideoAd::Completed() {
    RewardVerifyInfo info{mSlot.rewardName, DesktopRewardVideoSdk::REWARD_TRADE_ID_PREFIX + mSlot.userId,
                          "watched"};
    Notify([](IRewardVideoAdPlayListener& l) { l.OnVideoComplete(); });
    // Posted after OnVideoComplete, so the listener hears of completion first. The pointer refers
    // to the job's own copy of info and is valid only during the call.
    Notify([info](IRewardVideoAdPlayListener& l) { l.OnRewardVerify(true, &info); });
}

void DesktopRewardVideoAd::VideoError() {
    const auto f = mFaults.videoError.value_or(DesktopRewardVideoSdk::Failure{-1, "playback failed"});
    Notify([f](IRewardVideoAdPlayListener& l) { l.OnVideoError(f.first, f.second); });
}

void DesktopRewardVideoAd::Closed() {
    Notify([](IRewardVideoAdPlayListener& l) { l.OnAdClose(); });
}

}  // namespace Platform
