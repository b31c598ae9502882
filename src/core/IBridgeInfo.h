// IBridgeInfo: what the HTTP layer and the attribution report ask of the platform bridge:
// the sub-channel, the version code and the advertising id. The platform bridge registers
// itself under this interface in MainContainer; without it all three are "".
#pragma once

#include <string>

namespace Qel {

class IBridgeInfo {
public:
    virtual ~IBridgeInfo() = default;
    // The distribution sub-channel the native side reports ("sc" of every request).
    virtual std::string GetSubChannel() = 0;
    // The native version code as text ("vc" of every request).
    virtual std::string GetVersionCode() = 0;
    // The advertising id (OAID) of the device.
    virtual std::string GetOaid() = 0;
};

}  // namespace Qel
