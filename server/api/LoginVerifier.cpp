// The built-in outside-login verifier for development tokens.
#include "server/api/LoginVerifier.h"

#include "engine/io/DevLoginToken.h"

namespace Qel::Server {

Eng::Result<ExternalIdentity> DevLoginVerifier::Verify(int type, const std::string& openid,
                                                       const std::string& accessToken,
                                                       const std::string& profileName) {
    if (type != 106) return Eng::Fail("unsupported login type " + std::to_string(type));
    if (!mEnabled) return Eng::Fail("this server accepts no outside login");
    // Check takes profileName before accessToken, the reverse of this method's parameters; all are
    // strings, so a swap would still compile.
    if (!Eng::DevLoginToken::Check(openid, profileName, accessToken))
        return Eng::Fail("access token refused");
    // Reached only once the token has passed for this openid, which is returned unchanged.
    return ExternalIdentity{"dev", openid};
}

}  // namespace Qel::Server
