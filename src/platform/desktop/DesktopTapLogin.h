// Platform::DesktopTapLogin: the desktop's TapTap login. Signing in opens the development
// login panel (UIDevLoginPanel): the player names a profile and gets an access token made
// with Eng::DevLoginToken, which qel-server accepts under --dev-login. The signed-in
// player is remembered across runs by key id and profile name only (the MAC key is made
// again from them); logging out forgets them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "src/platform/sdk/ITapLogin.h"

namespace Platform {

class DesktopTapLogin final : public ITapLogin {
public:
    static constexpr const char* STORE_KEY = "dev_tap_login";  // encrypted {kid, name}
    static constexpr const char* PANEL = "UIDevLoginPanel";
    static constexpr int DEV_LOGIN_OFF = 80001;  // the build signs no development tokens

    void Init(const std::string& clientId, bool mainlandChina, bool roundCorner) override;
    void GetCurrentAccessToken(TokenAction done) override;
    void Login(TokenAction onSuccess, ErrorAction onError) override;
    void FetchProfile(ProfileAction done) override;
    void Logout() override;

    // Signs `profileName` in as the panel does (tests, tools).
    static std::shared_ptr<TapAccessToken> SignIn(const std::string& profileName,
                                                  std::string* error = nullptr);

private:
    struct Remembered {
        std::string kid;   // key id
        std::string name;  // profile name
    };
    static std::optional<Remembered> ReadRemembered();
};

}  // namespace Platform
