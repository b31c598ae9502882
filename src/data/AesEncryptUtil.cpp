// AesEncryptUtil over Eng::Crypto.
#include "src/data/AesEncryptUtil.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/io/Crypto.h"
#include "src/data/DataLog.h"
#include "src/data/MemoryAdvice.h"
#include "src/data/RunPieces.h"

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

namespace {

// Texts at least this long are decoded and decrypted by several threads: Base64 groups and
// ECB blocks are independent, so each thread takes one piece. A text with blanks or line
// breaks inside takes the one-thread path, which skips them.
constexpr std::size_t PARALLEL_MIN_TEXT = 4u << 20;
// Pieces are multiples of 64 characters: 48 bytes, three whole AES blocks.
constexpr std::size_t PIECE_UNIT = 64;

// True when `out` holds the plain text; false sends the caller to the one-thread path
// (which also words any error).
bool DecryptInPieces(std::string_view text, std::string_view key, std::string& out, std::size_t padding) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.size() % 4 != 0 || text.size() < PARALLEL_MIN_TEXT) return false;
    unsigned threads = Qel::PieceThreads();
    std::size_t piece = (text.size() / threads + PIECE_UNIT - 1) / PIECE_UNIT * PIECE_UNIT;
    unsigned count = static_cast<unsigned>((text.size() + piece - 1) / piece);
    std::string aesKey = Eng::Crypto::Md5(key);
    out.clear();
    const std::size_t need = text.size() / 4 * 3 + padding;
    if (out.capacity() < need) {
        std::string().swap(out);
        out.reserve(need);
        Qel::MemoryAdvice::PreferHugePages(out.data(), need);
    }
    out.resize(need);
    std::vector<std::size_t> lengths(count, 0);
    std::vector<char> ok(count, 0);
    Qel::RunPieces(count, [&](unsigned k) {
        std::size_t from = k * piece, to = std::min(text.size(), from + piece);
        char* dst = out.data() + from / 4 * 3;
        auto n = Eng::Crypto::Base64DecodeTo(text.substr(from, to - from), dst);
        if (!n) return;
        bool last = k + 1 == count;
        // Inner pieces must be whole (no padding) so that the next piece starts where expected.
        if (!last && *n != (to - from) / 4 * 3) return;
        if (*n % 16 != 0) return;
        auto plain = Eng::Crypto::AesDecryptRange(dst, *n, aesKey, last);
        if (!plain) return;
        lengths[k] = *plain;
        ok[k] = 1;
    });
    for (char good : ok)
        if (!good) return false;
    std::size_t total = (count - 1) * (piece / 4 * 3) + lengths[count - 1];
    out.resize(total);
    return true;
}

}  // namespace

Eng::Status AesEncryptUtil::DecryptToBuffer(std::string_view text, std::string_view key, std::string& out,
                                            std::size_t padding) {
    if (DecryptInPieces(text, key, out, padding)) return {};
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
