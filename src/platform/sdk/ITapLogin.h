// Platform::ITapLogin: the TapTap login as the game uses it: set-up, the current access
// token, the interactive login, the profile and logout. Answers arrive through callbacks
// on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Platform {

// A TapTap access token: the key id and the MAC key the game server checks.
struct TapAccessToken {
    std::string kid;     // key id ("openid" of OtherLogin)
    std::string macKey;  // MAC key ("access_token" of OtherLogin); never logged
};

// The signed-in player's profile.
struct TapProfile {
    std::string name;  // display name
    std::string ToJson() const;
};

// A failed login: a TapTap error (code and message) or another failure.
struct TapError {
    static constexpr int CANCELLED = 80002;  // the player cancelled
    bool isTapError = true;                  // false: not an SDK error (no code to act on)
    int code = 0;                            // TapTap error code
    std::string message;                     // its message
};

class ITapLogin {
public:
    using TokenAction = std::function<void(std::shared_ptr<TapAccessToken>)>;
    using ErrorAction = std::function<void(const TapError&)>;
    using ProfileAction = std::function<void(std::shared_ptr<TapProfile>)>;

    virtual ~ITapLogin() = default;
    virtual void Init(const std::string& clientId, bool mainlandChina, bool roundCorner) = 0;
    // The token of a player still signed in, or null when nobody is.
    virtual void GetCurrentAccessToken(TokenAction done) = 0;
    // Signs a player in: a token, or an error (TapError::CANCELLED when cancelled).
    virtual void Login(TokenAction onSuccess, ErrorAction onError) = 0;
    // The signed-in player's profile, or null.
    virtual void FetchProfile(ProfileAction done) = 0;
    virtual void Logout() = 0;
};

}  // namespace Platform
