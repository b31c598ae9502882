// Platform::IRewardVideoSdk: the rewarded-video SDK as the ad layer uses it: build a slot,
// load it with a load listener, show the loaded ad with a play listener, read what was
// shown. Notifications may arrive on any thread.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace Platform {

// One rewarded-video request.
struct RewardVideoSlot {
    std::string placementId;                        // the network's placement id
    bool horizontal = true;                         // screen orientation of the ad
    std::string rewardName;                         // what the player earns
    int rewardAmount = 0;                           // how much
    std::string userId;                             // the player, "" when unknown
    std::map<std::string, std::string> customData;  // network name -> custom data
};

// What a shown ad reports about itself.
struct RewardShowInfo {
    std::string ecpm;     // the eCPM of the ad shown
    std::string ritId;    // network placement id
    std::string adnName;  // network name
};

// The reward a verification carries.
struct RewardVerifyInfo {
    std::string rewardName;  // the slot's reward name
    std::string tradeId;     // the network's transaction id
    std::string reason;      // why it was (not) granted
};

class IRewardVideoAdPlayListener;

class IRewardVideoAd {
public:
    virtual ~IRewardVideoAd() = default;
    virtual void ShowRewardVideoAd(std::shared_ptr<IRewardVideoAdPlayListener> listener) = 0;
    virtual RewardShowInfo GetShowEcpm() const = 0;
};

class IRewardVideoAdLoadListener {
public:
    virtual ~IRewardVideoAdLoadListener() = default;
    virtual void OnError(int code, const std::string& msg) = 0;
    virtual void OnRewardVideoAdLoad(std::shared_ptr<IRewardVideoAd> ad) = 0;
    virtual void OnRewardVideoAdCached() = 0;
};

class IRewardVideoAdPlayListener {
public:
    virtual ~IRewardVideoAdPlayListener() = default;
    virtual void OnViewRenderFail(int code, const std::string& msg) = 0;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnVideoError(int code, const std::string& msg) = 0;
    virtual void OnRewardVerify(bool verified) = 0;
    virtual void OnRewardVerify(bool verified, const RewardVerifyInfo* info) = 0;
    virtual void OnSkippedVideo() = 0;
    virtual void OnWaterfallRitFillFail(const std::string& info) = 0;
    virtual void OnAdShowFailed(int code, const std::string& msg) = 0;
};

class IRewardVideoSdk {
public:
    virtual ~IRewardVideoSdk() = default;
    // Loads one ad for the slot; the listener hears the outcome (possibly on another thread).
    virtual void LoadRewardVideoAd(const RewardVideoSlot& slot,
                                   std::shared_ptr<IRewardVideoAdLoadListener> listener) = 0;
    // The ad last loaded and not yet shown, or null.
    virtual std::shared_ptr<IRewardVideoAd> LoadedAd() = 0;
};

}  // namespace Platform
