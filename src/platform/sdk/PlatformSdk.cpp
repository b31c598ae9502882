// Platform::PlatformSdk: the layers of the run; TapProfile's JSON for the login's log.
#include "src/platform/sdk/PlatformSdk.h"

#include <nlohmann/json.hpp>

namespace Platform {

PlatformSdk& PlatformSdk::Get() {
    static PlatformSdk sdk;
    return sdk;
}

std::string TapProfile::ToJson() const {
    return nlohmann::json{{"name", name}}.dump();
}

}  // namespace Platform
