// Qel::Server::ILoginVerifier: checks the access token of an outside login (OtherLogin)
// and names the account it belongs to. DevLoginVerifier, the built-in one, accepts only the
// development tokens of Eng::DevLoginToken, and only when the server runs with --dev-login.
#pragma once

#include <string>

#include "engine/core/Result.h"

namespace Qel::Server {

// Who an outside login belongs to.
struct ExternalIdentity {
    std::string provider;  // which service vouched ("dev" for development tokens)
    std::string openid;    // the account's id at that service
};

class ILoginVerifier {
public:
    virtual ~ILoginVerifier() = default;
    // `type` is the login type (106), `openid` the token's key id, `accessToken` its MAC
    // key, `profileName` the profile name the client reports.
    virtual Eng::Result<ExternalIdentity> Verify(int type, const std::string& openid,
                                                 const std::string& accessToken,
                                                 const std::string& profileName) = 0;
};

class DevLoginVerifier : public ILoginVerifier {
public:
    explicit DevLoginVerifier(bool enabled) : mEnabled(enabled) {}
    Eng::Result<ExternalIdentity> Verify(int type, const std::string& openid, const std::string& accessToken,
                                         const std::string& profileName) override;

private:
    bool mEnabled;  // --dev-login was given
};

}  // namespace Qel::Server
