// RsaUtils: RSA with PKCS#1 v1.5 under keys in XML RSAKeyValue form, and Base64 of text in
// a named encoding. The built-in public key is a build setting; empty turns Encrypt off.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "qel_build_settings.h"

class RsaUtils {
public:
    // The built-in public key (XML RSAKeyValue).
    static constexpr const char* publickeyXml = BuildSettings::RSA_PUBLIC_KEY_XML;

    // Base64 of the encryption of the UTF-8 bytes of `content` under the built-in key.
    static Eng::Result<std::string> Encrypt(std::string_view content);
    // As Encrypt under an explicit public key.
    static Eng::Result<std::string> EncryptWith(std::string_view publicKeyXml, std::string_view content);
    // The text of the decryption of the Base64-decoded `content` under `privatekey`.
    static Eng::Result<std::string> RSADecrypt(std::string_view privatekey, std::string_view content);
    // Base64 of `code` converted from UTF-8 to the encoding `code_type`; `code` itself when
    // the conversion fails.
    static std::string EncodeBase64(std::string_view code_type, std::string_view code);
    // The Base64-decoded `code` converted from `code_type` to UTF-8; `code` itself when
    // decoding or conversion fails.
    static std::string DecodeBase64(std::string_view code_type, std::string_view code);
};
