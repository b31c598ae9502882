// Platform::DesktopTapSdk: the desktop's TapTap set-up: it keeps the options it was given
// (the desktop services need nothing else) and says in the log whether the build carries
// a client token and service address, without writing either.
#pragma once

#include <optional>

#include "src/platform/sdk/ITapSdk.h"

namespace Platform {

class DesktopTapSdk final : public ITapSdk {
public:
    void Init(const TapSdkOptions& options) override;
    // The options of the last Init, if any.
    const std::optional<TapSdkOptions>& Options() const { return mOptions; }

private:
    std::optional<TapSdkOptions> mOptions;  // what Init was given
};

}  // namespace Platform
