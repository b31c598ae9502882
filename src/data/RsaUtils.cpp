// RsaUtils over Eng::Crypto; text encodings through glibc's iconv.
#include "src/data/RsaUtils.h"

#include <iconv.h>

#include <cerrno>

#include "engine/io/Crypto.h"

namespace {

// The Base64 value of <tag>...</tag>, decoded; "" when missing or bad.
std::string XmlPart(std::string_view xml, std::string_view tag) {
    // The closing bracket is part of the search text, so looking for "D" finds <D> and passes over
    // <DP>. A tag written with attributes or inner spaces does not match.
    std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    auto start = xml.find(open);
    if (start == std::string_view::npos) return {};
    start += open.size();
    auto end = xml.find(close, start);
    if (end == std::string_view::npos) return {};
    auto bytes = Eng::Crypto::Base64Decode(xml.substr(start, end - start));
    return bytes ? std::move(bytes).value() : std::string();
}

// Nothing is checked here: a part whose tag is missing or undecodable stays empty. A public key
// holding just Modulus and Exponent therefore fills n and e alone.
Eng::RsaKeyParts ParseKey(std::string_view xml) {
    Eng::RsaKeyParts k;
    k.n = XmlPart(xml, "Modulus");
    k.e = XmlPart(xml, "Exponent");
    k.d = XmlPart(xml, "D");
    k.p = XmlPart(xml, "P");
    k.q = XmlPart(xml, "Q");
    k.dp = XmlPart(xml, "DP");
    k.dq = XmlPart(xml, "DQ");
    k.qi = XmlPart(xml, "InverseQ");
    return k;
}

// `text` converted from `from` to `to`, or an error.
Eng::Result<std::string> Convert(std::string_view text, const std::string& to, const std::string& from) {
    // iconv_open takes the target encoding first, then the source.
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return Eng::Fail("unknown text encoding");
    std::string out;
    std::string in(text);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char buf[4096];
    bool failed = false;
    while (true) {
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        // Each call moves inPtr, inLeft and outPtr past what it handled, so the next round resumes
        // there. Empty text passes a null input, which succeeds and leads straight to the flush.
        size_t r = iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        // Append before testing r, because a call that stops on a full buffer has still produced
        // output.
        out.append(buf, static_cast<size_t>(outPtr - buf));
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any shift state.
                outPtr = buf;
                outLeft = sizeof buf;
                // Stateful encodings such as ISO-2022-JP need closing bytes to return to their
                // initial state.
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
                out.append(buf, static_cast<size_t>(outPtr - buf));
                break;
            }
            continue;
        }
        // A full buffer is no failure: 10000 bytes of output need at least three rounds of 4096.
        if (errno == E2BIG) continue;
        failed = true;  // EILSEQ or EINVAL: not convertible
        break;
    }
    iconv_close(cd);
    if (failed) return Eng::Fail("text cannot be converted");
    return out;
}

}  // namespace

Eng::Result<std::string> RsaUtils::EncryptWith(std::string_view publicKeyXml, std::string_view content) {
    if (publicKeyXml.empty()) return Eng::Fail("RSA encryption is off: no public key in this build");
    auto cipher = Eng::Crypto::RsaEncrypt(content, ParseKey(publicKeyXml));
    if (!cipher) return Eng::Fail(cipher.error());
    return Eng::Crypto::Base64Encode(*cipher);
}

Eng::Result<std::string> RsaUtils::Encrypt(std::string_view content) {
    return EncryptWith(publickeyXml, content);
}

// The decrypted bytes are returned as they are, with no encoding conversion. Bad Base64 fails
// before the key is parsed.
Eng::Result<std::string> RsaUtils::RSADecrypt(std::string_view privatekey, std::string_view content) {
    auto bytes = Eng::Crypto::Base64Decode(content);
    if (!bytes) return Eng::Fail(bytes.error());
    return Eng::Crypto::RsaDecrypt(*bytes, ParseKey(privatekey));
}

// With ISO-8859-1, "é" (C3 A9 in UTF-8) becomes the byte E9 and gives "6Q==". After a failed
// conversion the result is the plain input, not Base64.
std::string RsaUtils::EncodeBase64(std::string_view code_type, std::string_view code) {
    auto bytes = Convert(code, std::string(code_type), "UTF-8");
    return bytes ? Eng::Crypto::Base64Encode(*bytes) : std::string(code);
}

// Reverses EncodeBase64 when given the same code_type: "6Q==" under ISO-8859-1 gives "é" again.
std::string RsaUtils::DecodeBase64(std::string_view code_type, std::string_view code) {
    auto bytes = Eng::Crypto::Base64Decode(code);
    if (!bytes) return std::string(code);
    auto text = Convert(*bytes, "UTF-8", std::string(code_type));
    return text ? std::move(text).value() : std::string(code);
}
