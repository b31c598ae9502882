// Platform::PlatformAccount: the home screen's door to the platform (Qel::IPlatformAccount):
// the channel login through the bridge, the anti-addiction check of the logged-in player
// and logging out of the TapTap login and of the anti-addiction service, all through the
// SDK layers of PlatformSdk.
#pragma once

#include <string>

#include "src/core/IPlatformAccount.h"

namespace Platform {

class PlatformAccount final : public Qel::IPlatformAccount {
public:
    void StartChannelLogin() override;
    void StartAntiAddiction(const std::string& userIdentifier, bool isTapUser) override;
    void Logout() override;
};

}  // namespace Platform
