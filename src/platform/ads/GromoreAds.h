// Platform::GromoreAds: the rewarded video of the game over the installed ad SDK
// (IRewardVideoSdk): builds the chapter-unlock slot, loads it, shows it once cached, and
// turns every notification into toasts, analytics events and the current request's
// callbacks. Notifications may arrive on any thread; each is handed to the main thread
// before anything is done with it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "src/core/EventAna.h"
#include "src/core/GromoreUtils.h"
#include "src/platform/sdk/IRewardVideoSdk.h"

namespace Platform {

class GromoreAds final : public Qel::GromoreUtils, public std::enable_shared_from_this<GromoreAds> {
public:
    using Properties = std::map<std::string, std::string>;

    static constexpr const char* REWARD_NAME = "章节解锁";
    static constexpr int REWARD_AMOUNT = 1;
    static constexpr const char* CUSTOM_DATA_NETWORK = "pangle";
    static constexpr int CLOSE_CODE = -1;  // closed without the reward
    static constexpr const char* CLOSE_MSG = "close";

    explicit GromoreAds(std::shared_ptr<IRewardVideoSdk> sdk) : mSdk(std::move(sdk)) {}

    void LoadAd(const std::string& codeId, std::shared_ptr<Qel::GroMoreInfo> groMoreInfo) override;

    // Sends one analytics event (Ana.OnEvent) with the current scene; `sceneKey` is
    // "#scene" except at load start.
    void SendEvent(const std::string& event, Properties extra = {},
                   const char* sceneKey = Qel::EventAna::PROPERTY_SCENE);

    // The custom data of a request: {"time": ms since 1970 as text, "code": codeId}.
    static std::string CustomData(const std::string& codeId, int64_t nowMs);
    // The slot LoadAd builds for `codeId`.
    RewardVideoSlot BuildSlot(const std::string& codeId, int64_t nowMs) const;

    // The current request's callbacks (the latest LoadAd's).
    void CallSuc();
    void CallShow();
    void CallFail(int code, const std::string& msg);

    IRewardVideoSdk* Sdk() const { return mSdk.get(); }

private:
    std::shared_ptr<IRewardVideoSdk> mSdk;  // the ad SDK
};

}  // namespace Platform
