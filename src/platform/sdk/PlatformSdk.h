// Platform::PlatformSdk: the SDK layers in force for this run (TapTap set-up, login,
// anti-addiction, rewarded video). The platform install sets the desktop components;
// a port sets its own; tests replace single ones.
#pragma once

#include <memory>

#include "src/platform/sdk/IAntiAddiction.h"
#include "src/platform/sdk/IRewardVideoSdk.h"
#include "src/platform/sdk/ITapLogin.h"
#include "src/platform/sdk/ITapSdk.h"

namespace Platform {

struct PlatformSdk {
    std::shared_ptr<ITapSdk> Sdk;                   // TapTap SDK set-up
    std::shared_ptr<ITapLogin> Login;               // TapTap login
    std::shared_ptr<IAntiAddiction> AntiAddiction;  // anti-addiction service
    std::shared_ptr<IRewardVideoSdk> RewardVideo;   // rewarded-video SDK

    static PlatformSdk& Get();
};

}  // namespace Platform
