// Signing and checking of development login tokens over Eng::Crypto's HMAC-SHA256.
#include "engine/io/DevLoginToken.h"

#include <string>

#include "engine/io/Crypto.h"
#include "qel_build_settings.h"

namespace Eng {

// MacKey and Make ask this before signing, because MacKeyWith itself accepts an empty secret and
// would still return a key.
bool DevLoginToken::Enabled() {
    return BuildSettings::DEV_LOGIN_SECRET[0] != '\0';
}

std::string DevLoginToken::MacKeyWith(std::string_view secret, std::string_view kid,
                                      std::string_view profileName) {
    // The key id comes first and the profile name second: id "ab" and name "cd" sign the text
    // "abcd". Signing and checking share this method, so a change of order here invalidates tokens
    // already handed out.
    std::string message;
    message.reserve(kid.size() + profileName.size());
    message.append(kid);
    message.append(profileName);
    return Crypto::HmacSha256Hex(secret, message);
}

bool DevLoginToken::CheckWith(std::string_view secret, std::string_view kid, std::string_view profileName,
                              std::string_view macKey) {
    if (secret.empty() || kid.empty() || macKey.empty()) return false;
    return Crypto::ConstantTimeEquals(MacKeyWith(secret, kid, profileName), macKey);
}

Result<std::string> DevLoginToken::MacKey(std::string_view kid, std::string_view profileName) {
    if (!Enabled()) return Fail("development login is off in this build");
    return MacKeyWith(BuildSettings::DEV_LOGIN_SECRET, kid, profileName);
}

Result<DevLoginToken::Token> DevLoginToken::Make(std::string_view profileName) {
    if (!Enabled()) return Fail("development login is off in this build");
    Token token;
    // Sixteen random bytes become 32 digits, and the MAC covers those digits as text, not the raw
    // bytes.
    token.kid = Crypto::Hex(Crypto::RandomBytes(16));
    token.macKey = MacKeyWith(BuildSettings::DEV_LOGIN_SECRET, token.kid, profileName);
    return token;
}

bool DevLoginToken::Check(std::string_view kid, std::string_view profileName, std::string_view macKey) {
    // No Enabled() test is needed: an empty secret makes CheckWith return false.
    return CheckWith(BuildSettings::DEV_LOGIN_SECRET, kid, profileName, macKey);
}

}  // namespace Eng
