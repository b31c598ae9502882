// Platform::DesktopTapSdk: set-up of the desktop services.
#include "src/platform/desktop/DesktopTapSdk.h"

#include "src/core/JLog.h"

namespace Platform {

// Keeps a copy of the options, so a later Init replaces the earlier ones, and logs only whether
// the token and address are empty, not their values.
void DesktopTapSdk::Init(const TapSdkOptions& options) {
    mOptions = options;
    Qel::JLog::I(std::string("TapTap set-up: client token ") +
                     (options.clientToken.empty() ? "absent" : "present") + ", service address " +
                     (options.serverUrl.empty() ? "absent" : "present"),
                 "TapSdk");
}

}  // namespace Platform
