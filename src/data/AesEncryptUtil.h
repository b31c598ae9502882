// AesEncryptUtil: the payload cipher of the game: AES-128-ECB with PKCS#7 under the MD5 of a
// key text, as Base64 text. The data key serves packages, chapter files, "config.json",
// stored settings and request payloads; the login key the account password.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "qel_build_settings.h"

class AesEncryptUtil {
public:
    // The key texts, build settings.
    static constexpr const char* Key = BuildSettings::DATA_KEY;
    static constexpr const char* LoginKey = BuildSettings::LOGIN_KEY;

    // Base64 text of the encryption of the UTF-8 bytes of `toEncrypt`.
    static std::string Encrypt(std::string_view toEncrypt, std::string_view key);
    // "" for an empty input; otherwise the decrypted text. Bad Base64 or bad padding (such
    // as another key) is an error.
    static Eng::Result<std::string> Decrypt(std::string_view toDecrypt, std::string_view key);
    // Tolerant form with the data key: "" for empty input, the input itself when it starts
    // with "{" (plain JSON passes), otherwise Decrypt; any error is logged and gives "".
    static std::string Decrypt(std::string_view objOrigin);
    // Decrypts `text` into `out` with `padding` spare bytes of capacity behind the result
    // (for a parser that reads past the end). Fails like Decrypt; an empty text is an error.
    static Eng::Status DecryptToBuffer(std::string_view text, std::string_view key, std::string& out,
                                       std::size_t padding);
    // The 16 raw bytes of the MD5 digest of the UTF-8 bytes of `input`.
    static std::string GetHash(std::string_view input);
    // GetHash as 32 lower-case hexadecimal digits.
    static std::string Md5Sum(std::string_view input);
};
