// Platform::DesktopAntiAddiction: the desktop's anti-addiction service. A check answers
// one frame later with 500 (may play) unless another code is chosen: QEL_ANTI_CODE, else
// the stored int "dev_anti_code", so every branch of the game's callback can be played.
#pragma once

#include <string>

#include "src/platform/sdk/IAntiAddiction.h"

namespace Platform {

class DesktopAntiAddiction final : public IAntiAddiction {
public:
    static constexpr const char* CODE_KEY = "dev_anti_code";  // stored choice
    static constexpr const char* CODE_ENV = "QEL_ANTI_CODE";  // overrides it

    void Init(const std::string& gameId, bool showSwitchAccount, Callback callback) override;
    void Startup(const std::string& userIdentifier, bool isTapUser) override;
    void EnterGame() override;
    void Logout() override;

    // The code a check answers with now.
    static int ChosenCode();

    bool Entered() const { return mEntered; }
    const std::string& UserIdentifier() const { return mUser; }

private:
    std::string mGameId;    // the game id of Init
    Callback mCallback;     // the game's callback
    std::string mUser;      // the player of the last Startup
    bool mEntered = false;  // EnterGame since the last Startup or Logout
};

}  // namespace Platform
