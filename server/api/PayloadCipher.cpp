// Encrypted request fields over Eng::Crypto.
#include "server/api/PayloadCipher.h"

#include "engine/io/Crypto.h"
#include "qel_build_settings.h"

namespace Qel::Server {

Eng::Result<std::string> PayloadCipher::Decrypt(std::string_view text, std::string_view keyText) {
    if (text.empty()) return Eng::Fail("empty");
    std::string fixed(text);
    for (char& c : fixed)
        if (c == ' ') c = '+';
    auto bytes = Eng::Crypto::Base64Decode(fixed);
    if (!bytes.ok()) return Eng::Fail("not Base64");
    auto plain = Eng::Crypto::AesDecrypt(bytes.value(), Eng::Crypto::Md5(keyText));
    if (!plain.ok()) return Eng::Fail("cannot be decrypted with the key");
    return plain;
}

std::string PayloadCipher::Encrypt(std::string_view plain, std::string_view keyText) {
    auto c = Eng::Crypto::AesEncrypt(plain, Eng::Crypto::Md5(keyText));
    return c.ok() ? Eng::Crypto::Base64Encode(c.value()) : std::string();
}

std::string_view PayloadCipher::DataKey() {
    return BuildSettings::DATA_KEY;
}

std::string_view PayloadCipher::LoginKey() {
    return BuildSettings::LOGIN_KEY;
}

}  // namespace Qel::Server
