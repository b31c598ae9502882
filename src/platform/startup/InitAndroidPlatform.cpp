// Common::Platform::InitAndroidPlatform: the TapTap services' set-up.
#include "src/platform/startup/InitAndroidPlatform.h"

#include "qel_build_settings.h"
#include "src/core/JLog.h"
#include "src/platform/sdk/PlatformSdk.h"
#include "src/platform/startup/AntiAddictionCallback.h"

namespace Common::Platform {

// Runs the shared phone start-up, then gives the TapTap services one client id, skipping each
// layer that PlatformSdk holds as null. InitTapServices is static and keeps no state, so another
// start-up can call it without an instance.
void InitAndroidPlatform::OnStarted() {
    MobilePlatform::OnStarted();
    InitTapServices();
}

void InitAndroidPlatform::InitTapServices() {
    auto& sdk = ::Platform::PlatformSdk::Get();
    const std::string clientId = BuildSettings::TAP_CLIENT_ID;
    if (sdk.Sdk)
        sdk.Sdk->Init(::Platform::TapSdkOptions{clientId, BuildSettings::TAP_CLIENT_TOKEN,
                                                BuildSettings::TAP_SERVER_URL,
                                                ::Platform::eTapRegion::MainlandChina});
    Qel::JLog::I("开始初始化TapTap Sdk", "InitPlatform");
    if (sdk.Login) sdk.Login->Init(clientId, true, true);
    // Handle is a static function, so the stored callback refers to no object that could be
    // destroyed before an answer arrives.
    if (sdk.AntiAddiction) sdk.AntiAddiction->Init(clientId, false, &AntiAddictionCallback::Handle);
}

}  // namespace Common::Platform
