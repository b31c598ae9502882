// Platform::PlatformLinks: forwarding to the bridge and the PC start-up.
#include "src/platform/bridge/PlatformLinks.h"

#include "engine/core/Platform.h"
#include "src/platform/bridge/Bridge.h"
#include "src/platform/startup/InitPCPlatform.h"

namespace Platform {

void PlatformLinks::OpenBrowseUrl(const std::string& url) {
    Bridge::OpenBrowseUrl(url);
}

bool PlatformLinks::OpenQQGroup(const std::string& key, const std::string& uin) {
    return Bridge::OpenQQGroup(key.c_str(), uin.c_str());
}

bool PlatformLinks::OpenDeepLink(const std::string& url) {
    // An empty link (no store app configured) or one the platform did not open (a
    // refused scheme, no handler): the caller falls back.
    if (url.empty()) return false;
    return Eng::Platform::Get()->OpenURL(url);
}

void PlatformLinks::OpenScore(const std::string& url) {
    Bridge::OpenScore(url);
}

void PlatformLinks::ChangeWindow(bool isWindow) {
    Common::Platform::InitPCPlatform::ChangeWindow(isWindow);
}

}  // namespace Platform
