// Platform::BridgeInfo: forwards to the bridge of the run.
#include "src/platform/bridge/BridgeInfo.h"

#include "src/platform/bridge/BridgeVantro.h"

namespace Platform {

std::string BridgeInfo::GetSubChannel() {
    return Bridge::GetSubChannel();
}

std::string BridgeInfo::GetVersionCode() {
    return Bridge::VersionCode();
}

std::string BridgeInfo::GetOaid() {
    return BridgeVantro::GetOaid();
}

}  // namespace Platform
