// Qel::Server::PayloadCipher: the encrypted request fields, a thin layer over the game's
// payload cipher AesEncryptUtil (Base64 of AES-128-ECB/PKCS#7 under the MD5 of a key text)
// that adds the form's blank-for-"+" repair and short refusal texts, with the data key and
// the login key of the build settings.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Qel::Server {

class PayloadCipher {
public:
    // Plain text of an encrypted field. A blank in the text is taken as "+" (a form
    // encoder that left "+" unescaped turns it into a blank; Base64 never holds blanks).
    static Eng::Result<std::string> Decrypt(std::string_view text, std::string_view keyText);
    static std::string Encrypt(std::string_view plain, std::string_view keyText);
    static std::string_view DataKey();
    static std::string_view LoginKey();
};

}  // namespace Qel::Server
