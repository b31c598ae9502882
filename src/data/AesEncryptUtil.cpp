// AesEncryptUtil over Eng::Crypto.
#include "src/data/AesEncryptUtil.h"

#include "engine/io/Crypto.h"
#include "src/data/DataLog.h"

std::string AesEncryptUtil::Encrypt(std::string_view toEncrypt, std::string_view key) {
    auto cipher = Eng::Crypto::AesEncrypt(toEncrypt, Eng::Crypto::Md5(key));
    // Encryption under a 16-byte key cannot fail short of OpenSSL being broken.
    return cipher ? Eng::Crypto::Base64Encode(*cipher) : std::string();
}

Eng::Result<std::string> AesEncryptUtil::Decrypt(std::string_view toDecrypt, std::string_view key) {
    if (toDecrypt.empty()) return std::string();
    std::string out;
    if (auto st = DecryptToBuffer(toDecrypt, key, out, 0); !st) return Eng::Fail(st.error());
    return out;
}

Eng::Status AesEncryptUtil::DecryptToBuffer(std::string_view text, std::string_view key, std::string& out,
                                            std::size_t padding) {
    if (auto st = Eng::Crypto::Base64DecodeInto(text, out, padding); !st) return st;
    if (out.empty()) return Eng::Fail("nothing to decrypt");
    return Eng::Crypto::AesDecryptInPlace(out, Eng::Crypto::Md5(key));
}

std::string AesEncryptUtil::Decrypt(std::string_view objOrigin) {
    if (objOrigin.empty()) return {};
    if (objOrigin.front() == '{') return std::string(objOrigin);
    auto plain = Decrypt(objOrigin, Key);
    if (!plain) {
        Qel::DataLog::Error("AesEncryptUtil.Decrypt: " + plain.error());
        return {};
    }
    return std::move(plain).value();
}

std::string AesEncryptUtil::GetHash(std::string_view input) {
    return Eng::Crypto::Md5(input);
}

std::string AesEncryptUtil::Md5Sum(std::string_view input) {
    return Eng::Crypto::Md5Hex(input);
}
