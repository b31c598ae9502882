// Common::Platform::InitAndroidPlatform: the Android start-up: the phone rule, plus the
// set-up of the TapTap SDK, its login and the anti-addiction service with the game's
// callback. It removes itself on every other platform.
#pragma once

#include "src/platform/startup/MobilePlatform.h"

namespace Common::Platform {

class InitAndroidPlatform : public MobilePlatform {
public:
    // The set-up calls of the TapTap services (also used by the desktop start-up).
    static void InitTapServices();

protected:
    void OnStarted() override;
    bool RunsOn(const std::string& osName) const override { return osName == "android"; }
};

}  // namespace Common::Platform
