// Platform::DesktopRewardVideoSdk: the desktop's rewarded-video SDK. An ad is a
// full-screen panel (UIAdPanel) that plays for a few seconds with a close button; the
// reward is verified only when it was watched to the end. Like a real SDK it delivers
// every notification from a worker thread, in order, so listeners must hand them to the
// main thread. Load errors, render and show failures, a video error and an early close
// can be injected (Faults) for tests and for trying the game's failure paths.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "src/platform/sdk/IRewardVideoSdk.h"

namespace Platform {

// Runs queued jobs one at a time, in order, on the shared worker pool.
class NotifyStrand : public std::enable_shared_from_this<NotifyStrand> {
public:
    void Post(std::function<void()> job);

private:
    void Run();
    std::mutex mMutex;                         // guards the queue and the flag
    std::deque<std::function<void()>> mQueue;  // jobs not run yet
    bool mRunning = false;                     // a worker is draining the queue
};

class DesktopRewardVideoSdk final : public IRewardVideoSdk,
                                    public std::enable_shared_from_this<DesktopRewardVideoSdk> {
public:
    using Failure = std::pair<int, std::string>;  // SDK code and message

    // Failures to inject; each applies to every ad until cleared.
    struct Faults {
        std::optional<Failure> loadError;   // the load fails
        std::optional<Failure> renderFail;  // the ad view cannot be made
        std::optional<Failure> showFail;    // the ad cannot be shown
        std::optional<Failure> videoError;  // playback breaks halfway
        float closeAfter = -1;              // seconds of play after which the player closes it (-1: never)
    };

    static constexpr float PLAY_SECONDS = 5.0f;  // length of an ad
    static constexpr const char* REWARD_TRADE_ID_PREFIX = "desktop-";

    Faults faults;                     // injected failures
    float playSeconds = PLAY_SECONDS;  // length of the next ads

    void LoadRewardVideoAd(const RewardVideoSlot& slot,
                           std::shared_ptr<IRewardVideoAdLoadListener> listener) override;
    std::shared_ptr<IRewardVideoAd> LoadedAd() override { return mLoaded; }

    // The slot of the last load (tests).
    const RewardVideoSlot& LastSlot() const { return mLastSlot; }
    // Delivers `job` the way notifications are delivered (from a worker, in order).
    void Notify(std::function<void()> job) { mStrand->Post(std::move(job)); }

private:
    std::shared_ptr<NotifyStrand> mStrand = std::make_shared<NotifyStrand>();  // notification order
    std::shared_ptr<IRewardVideoAd> mLoaded;                                   // loaded, not shown
    RewardVideoSlot mLastSlot;                                                 // the last slot loaded
};

}  // namespace Platform
