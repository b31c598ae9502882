// Platform::RewardVideoAdLoadListener and RewardVideoAdPlayListener: the two listeners the
// ad layer gives the SDK. Each notification is posted to the main thread, where it acts
// on the ad layer's current request.
#pragma once

#include <memory>

#include "src/platform/ads/GromoreAds.h"

namespace Platform {

class RewardVideoAdLoadListener final : public IRewardVideoAdLoadListener,
                                        public std::enable_shared_from_this<RewardVideoAdLoadListener> {
public:
    explicit RewardVideoAdLoadListener(std::weak_ptr<GromoreAds> groMore) : groMore(std::move(groMore)) {}

    void OnError(int code, const std::string& msg) override;
    void OnRewardVideoAdLoad(std::shared_ptr<IRewardVideoAd> ad) override;
    void OnRewardVideoAdCached() override;

    std::weak_ptr<GromoreAds> groMore;  // the ad layer

private:
    std::shared_ptr<IRewardVideoAd> mAd;  // the loaded ad (main thread)
};

class RewardVideoAdPlayListener final : public IRewardVideoAdPlayListener,
                                        public std::enable_shared_from_this<RewardVideoAdPlayListener> {
public:
    RewardVideoAdPlayListener(std::weak_ptr<GromoreAds> groMore, std::weak_ptr<IRewardVideoAd> ad)
        : groMore(std::move(groMore)), mAd(std::move(ad)) {}

    void OnViewRenderFail(int code, const std::string& msg) override;
    void OnAdShow() override;
    void OnAdVideoBarClick() override;
    void OnAdClose() override;
    void OnVideoComplete() override;
    void OnVideoError(int code, const std::string& msg) override;
    void OnRewardVerify(bool verified) override;
    void OnRewardVerify(bool verified, const RewardVerifyInfo* info) override;
    void OnSkippedVideo() override;
    void OnWaterfallRitFillFail(const std::string& info) override;
    void OnAdShowFailed(int code, const std::string& msg) override;

    std::weak_ptr<GromoreAds> groMore;  // the ad layer
    bool mHasReward = false;            // the reward was verified (main thread only)

private:
    std::weak_ptr<IRewardVideoAd> mAd;  // the ad shown, for its log line
};

}  // namespace Platform
