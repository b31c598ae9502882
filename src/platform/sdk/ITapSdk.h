// Platform::ITapSdk: the set-up of the TapTap SDK at platform start: client id, client
// token, service address and region. Nothing comes back.
#pragma once

#include <string>

namespace Platform {

enum class eTapRegion { MainlandChina = 0, Global = 1 };

// What the SDK is set up with.
struct TapSdkOptions {
    std::string clientId;                           // the game's TapTap client id
    std::string clientToken;                        // its 40-character client token
    std::string serverUrl;                          // its service address
    eTapRegion region = eTapRegion::MainlandChina;  // service region
};

class ITapSdk {
public:
    virtual ~ITapSdk() = default;
    virtual void Init(const TapSdkOptions& options) = 0;
};

}  // namespace Platform
