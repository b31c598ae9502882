// Platform::PlatformAccount: the home screen's platform calls.
#include "src/platform/login/PlatformAccount.h"

#include "src/core/JLog.h"
#include "src/platform/bridge/Bridge.h"
#include "src/platform/sdk/IAntiAddiction.h"
#include "src/platform/sdk/ITapLogin.h"
#include "src/platform/sdk/PlatformSdk.h"

namespace Platform {

// Passes the home screen's login, anti-addiction and logout calls on to the bridge and the
// PlatformSdk services.
void PlatformAccount::StartChannelLogin() {
    Bridge::Login();
}

void PlatformAccount::StartAntiAddiction(const std::string& userIdentifier, bool isTapUser) {
    // Without the service no check starts, and only the log tells; the caller gets no result.
    if (auto anti = PlatformSdk::Get().AntiAddiction) {
        anti->Startup(userIdentifier, isTapUser);
        return;
    }
    Qel::JLog::E("没有防沉迷服务", "PlatformAccount");
}

void PlatformAccount::Logout() {
    auto& sdk = PlatformSdk::Get();
    // Tested separately, so a missing login service does not keep the anti-addiction logout from
    // running.
    if (sdk.Login) sdk.Login->Logout();
    if (sdk.AntiAddiction) sdk.AntiAddiction->Logout();
}

}  // namespace Platform
