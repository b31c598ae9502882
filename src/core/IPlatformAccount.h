// IPlatformAccount: what the home screen asks of the platform layer: the channel login,
// the anti-addiction check of a logged-in player, and logging out of both. The platform
// layer registers it with MainContainer; the anti-addiction outcome comes back as the UI
// events (UIAntiSuc, UIShowLogin). Without one the home screen logs the channel login it
// cannot start and lets the player in at once (the desktop's default answer).
#pragma once

#include <string>

namespace Qel {

class IPlatformAccount {
public:
    virtual ~IPlatformAccount() = default;
    // Starts the channel SDK's login through the bridge.
    virtual void StartChannelLogin() = 0;
    // Starts the anti-addiction check of `userIdentifier` (the uid in decimal);
    // `isTapUser`: the player logged in through TapTap.
    virtual void StartAntiAddiction(const std::string& userIdentifier, bool isTapUser) = 0;
    // Logs out of the TapTap login and of the anti-addiction service.
    virtual void Logout() = 0;
};

}  // namespace Qel
