// Platform::Android::TapLoginScript: the channel login. On TapLogin (3031) it signs the
// player in to TapTap (the current token when there is one, else the interactive login),
// fetches the profile, and logs in to the game server with OtherLogin. Its requests are
// bound to it. A server failure offers a popup with quit and retry.
#pragma once

#include <memory>

#include "src/core/UIIOCPanel.h"
#include "src/platform/sdk/ITapLogin.h"

namespace Platform::Android {

class TapLoginScript : public Qel::UIIOCPanel {
public:
    static constexpr const char* LOADING_TEXT = "TapTap登录中...";
    static constexpr int LOGIN_TYPE = 106;  // eLoginType::TYPE_TAP

    void ProcessMsg(int eventId, Qel::MsgBase& msg) override;
    // Steps 1 to 4 of the login (the retry button starts here, without the log line).
    void StartLogin();

protected:
    void Start() override;

private:
    void OnToken(std::shared_ptr<TapAccessToken> token, bool wasSignedIn);
    void SendOtherLogin(const TapAccessToken& token, const std::string& name);
    void ShowFailPopup(const std::string& msg);
};

}  // namespace Platform::Android
