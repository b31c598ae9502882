// Platform::IAntiAddiction: the anti-addiction service (real-name and play-time check).
// Set up with the game id and the game's callback, started per player; its outcome comes
// back through the callback as (code, extras).
#pragma once

#include <functional>
#include <string>

namespace Platform {

class IAntiAddiction {
public:
    using Callback = std::function<void(int code, const std::string& extras)>;

    // The codes the game acts on.
    static constexpr int CODE_LOGIN_SUCCESS = 500;  // may play
    static constexpr int CODE_ENTER_NO_LIMIT = 1095;
    static constexpr int CODE_EXITED = 1000;
    static constexpr int CODE_SWITCH_ACCOUNT = 1001;
    static constexpr int CODE_PERIOD_RESTRICT = 9002;  // must quit
    static constexpr int CODE_REAL_NAME_STOP = 1030;   // must log in again

    virtual ~IAntiAddiction() = default;
    virtual void Init(const std::string& gameId, bool showSwitchAccount, Callback callback) = 0;
    // Starts the check for a user (uid in decimal); `isTapUser`: signed in through TapTap.
    virtual void Startup(const std::string& userIdentifier, bool isTapUser) = 0;
    virtual void EnterGame() = 0;
    virtual void Logout() = 0;
};

}  // namespace Platform
