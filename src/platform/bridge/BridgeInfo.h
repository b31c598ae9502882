// Platform::BridgeInfo: the bridge as the HTTP layer and the attribution report see it
// (Qel::IBridgeInfo): the sub-channel, the version code and the advertising id.
#pragma once

#include "src/core/IBridgeInfo.h"

namespace Platform {

class BridgeInfo final : public Qel::IBridgeInfo {
public:
    std::string GetSubChannel() override;
    std::string GetVersionCode() override;
    std::string GetOaid() override;
};

}  // namespace Platform
