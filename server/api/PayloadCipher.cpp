// Encrypted request fields over the game's payload cipher (AesEncryptUtil).
#include "server/api/PayloadCipher.h"

#include "src/data/AesEncryptUtil.h"

namespace Qel::Server {

Eng::Result<std::string> PayloadCipher::Decrypt(std::string_view text, std::string_view keyText) {
    if (text.empty()) return Eng::Fail("empty");
    std::string fixed(text);
    for (char& c : fixed)
        if (c == ' ') c = '+';
    auto plain = AesEncryptUtil::Decrypt(fixed, keyText);
    if (!plain.ok()) {
        // The refusal tells the caller which half was wrong, never more.
        bool base64 = plain.error().rfind("Base64", 0) == 0;
        return Eng::Fail(base64 ? "not Base64" : "cannot be decrypted with the key");
    }
    return plain;
}

std::string PayloadCipher::Encrypt(std::string_view plain, std::string_view keyText) {
    return AesEncryptUtil::Encrypt(plain, keyText);
}

std::string_view PayloadCipher::DataKey() {
    return AesEncryptUtil::Key;
}

std::string_view PayloadCipher::LoginKey() {
    return AesEncryptUtil::LoginKey;
}

}  // namespace Qel::Server
