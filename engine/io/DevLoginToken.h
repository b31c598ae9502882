// Eng::DevLoginToken: development login tokens shared by the server and the client's login
// layer. A token is a key id and a MAC key; the MAC key is the hex HMAC-SHA256 of the key
// id followed by the profile name under the development secret (a build setting). An
// empty secret turns development login off: nothing signs and nothing checks.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Eng {

class DevLoginToken {
public:
    // A signed token for one profile name.
    struct Token {
        std::string kid;     // key id, 32 random hexadecimal digits
        std::string macKey;  // hex HMAC-SHA256 of kid + profile name
    };

    // Whether a development secret is built in.
    static bool Enabled();
    // The MAC key of (kid, profileName) under the build's secret; fails when it is off.
    static Result<std::string> MacKey(std::string_view kid, std::string_view profileName);
    // A fresh token with a random key id for `profileName`.
    static Result<Token> Make(std::string_view profileName);
    // True when `macKey` is the MAC key of (kid, profileName); false when development
    // login is off or anything is empty. Constant-time in the MAC comparison.
    static bool Check(std::string_view kid, std::string_view profileName, std::string_view macKey);

    // The same operations under an explicit secret (tests, tools).
    static std::string MacKeyWith(std::string_view secret, std::string_view kid,
                                  std::string_view profileName);
    static bool CheckWith(std::string_view secret, std::string_view kid, std::string_view profileName,
                          std::string_view macKey);
};

}  // namespace Eng
