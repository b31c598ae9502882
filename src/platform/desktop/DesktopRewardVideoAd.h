// Platform::DesktopRewardVideoAd: one loaded desktop ad: showing it opens UIAdPanel, whose
// progress becomes the play listener's notifications (delivered through the SDK's worker).
#pragma once

#include <memory>

#include "src/platform/desktop/DesktopRewardVideoSdk.h"

namespace Platform {

class DesktopRewardVideoAd final : public IRewardVideoAd,
                                   public std::enable_shared_from_this<DesktopRewardVideoAd> {
public:
    DesktopRewardVideoAd(std::weak_ptr<DesktopRewardVideoSdk> sdk, RewardVideoSlot slot,
                         DesktopRewardVideoSdk::Faults faults, float seconds);

    void ShowRewardVideoAd(std::shared_ptr<IRewardVideoAdPlayListener> listener) override;
    RewardShowInfo GetShowEcpm() const override;

    // The panel's reports, turned into notifications.
    void Shown();
    void BarClicked();
    void Completed();
    void VideoError();
    void Closed();

    const RewardVideoSlot& Slot() const { return mSlot; }
    const DesktopRewardVideoSdk::Faults& Faults() const { return mFaults; }
    float Seconds() const { return mSeconds; }

private:
    void Notify(std::function<void(IRewardVideoAdPlayListener&)> call);
    std::weak_ptr<DesktopRewardVideoSdk> mSdk;              // delivers the notifications
    RewardVideoSlot mSlot;                                  // what was asked for
    DesktopRewardVideoSdk::Faults mFaults;                  // failures of this ad
    float mSeconds;                                         // its length
    std::shared_ptr<IRewardVideoAdPlayListener> mListener;  // set when shown
};

}  // namespace Platform
