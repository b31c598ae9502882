// OpenSSL EVP implementation of Eng::Crypto, plus our own Base64 decoder: it skips
// whitespace the way the game's text files need and is several times faster than
// EVP_DecodeUpdate on the 20 MB data packages.
#include "engine/io/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace Eng {
namespace {

// Encrypts, digests and encodes byte strings; no OpenSSL handle outlives a call, and the only
// shared data is constant. The AES functions all end in RunCipher, after sizing the output or
// checking the input length for it. Both RSA functions first have BigNumParam turn the raw key
// parts into an OpenSSL key, then ask for the output size and run the operation. Digests are made
// as raw bytes and pass through Hex when text is wanted. Base64 has two decoders on one lookup
// table: a tolerant one that skips whitespace and a strict one for pieces. Errors travel as Result
// or Status, except that RandomBytes aborts.
constexpr std::size_t AES_BLOCK = 16;
// OpenSSL counts in int; large inputs are fed in pieces of this size (a multiple of 16).
constexpr std::size_t CHUNK = 1 << 24;

// Deleters for the unique_ptr aliases below, so that every early Fail return in the functions
// using them still releases the OpenSSL handles.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

// Runs the cipher over `in` into `out` (which may be `in` itself); returns the bytes written.
Result<std::size_t> RunCipher(bool encrypt, std::string_view key, const unsigned char* in, std::size_t inLen,
                              unsigned char* out, bool padded = true) {
    // EVP_CipherInit_ex takes the key as a bare pointer and reads 16 bytes for AES-128, so the
    // length has to be checked here.
    if (key.size() != AES_BLOCK) return Fail("AES key must be 16 bytes");
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, Bytes(key), nullptr, encrypt ? 1 : 0) != 1)
        return Fail("AES: cannot set up the cipher");
    // With padding off, EVP_CipherFinal_ex adds or strips nothing and succeeds only if the input
    // was whole blocks. Decrypting then yields exactly inLen bytes.
    if (!padded) EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    std::size_t written = 0;
    // Padded decryption holds back the last block of each update, since it may contain the
    // padding. After a first piece of 16777216 bytes, `written` is therefore 16 less than `pos`.
    // In-place use relies on the output position never running ahead of the input position. An
    // empty input skips the loop, and encryption then gets its one padding block from the final
    // call.
    for (std::size_t pos = 0; pos < inLen; pos += CHUNK) {
        int piece = static_cast<int>(std::min(CHUNK, inLen - pos));
        int outLen = 0;
        if (EVP_CipherUpdate(ctx.get(), out + written, &outLen, in + pos, piece) != 1)
            return Fail("AES: cipher failed");
        written += static_cast<std::size_t>(outLen);
    }
    // The final call emits the padding block when encrypting, or the held-back block without its
    // padding when decrypting. Its bytes go after `written` and must be added to the returned
    // count.
    int finalLen = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &finalLen) != 1)
        return Fail("AES: bad padding after decryption (wrong key or damaged data)");
    return written + static_cast<std::size_t>(finalLen);
}

// Decoder table: 0-63 digit values, PAD for '=', SKIP for whitespace, BAD otherwise.
constexpr uint8_t PAD = 64, SKIP = 65, BAD = 255;
// Evaluated at compile time. Everything starts as BAD and the known characters are then
// overwritten. PAD, SKIP and BAD all have bit 6 set, while digit values stop at 63, so the
// decoders can OR four entries and test the result against 64 once.
constexpr std::array<uint8_t, 256> MakeDecodeTable() {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = BAD;
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(digits[i])] = static_cast<uint8_t>(i);
    t['='] = PAD;
    t[' '] = t['\t'] = t['\r'] = t['\n'] = t['\f'] = t['\v'] = SKIP;
    return t;
}
constexpr std::array<uint8_t, 256> DECODE = MakeDecodeTable();

// Builds an OpenSSL RSA key from the big-endian parts and hands it over through `out`, which is
// left untouched on failure. The string in the Result is empty on success and carries nothing;
// callers look only at the error. With `priv` false the private parts are not put into the key,
// even when present.
Result<std::string> BigNumParam(const RsaKeyParts& key, bool priv, Pkey& out) {
    struct BnFree {
        // BN_clear_free wipes the number before releasing it, which matters for d and the prime
        // factors.
        void operator()(BIGNUM* b) const { BN_clear_free(b); }
    };
    auto bn = [](const std::string& s) {
        return std::unique_ptr<BIGNUM, BnFree>(BN_bin2bn(Bytes(s), static_cast<int>(s.size()), nullptr));
    };
    if (key.n.empty() || key.e.empty()) return Fail("RSA: the key has no modulus or exponent");
    if (priv && key.d.empty()) return Fail("RSA: the key has no private exponent");
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(),
                                                                        OSSL_PARAM_BLD_free);
    // The builder keeps pointers to these numbers until OSSL_PARAM_BLD_to_param copies them, so
    // they must stay alive past that call. Empty parts become zero here and are kept out of the
    // key by the checks below.
    auto n = bn(key.n), e = bn(key.e), d = bn(key.d), p = bn(key.p), q = bn(key.q), dp = bn(key.dp),
         dq = bn(key.dq), qi = bn(key.qi);
    OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    if (priv) {
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_D, d.get());
        // The CRT parts go in all together or not at all. A key with only n, e and d remains valid
        // input and is used through d alone.
        if (!key.p.empty() && !key.q.empty() && !key.dp.empty() && !key.dq.empty() && !key.qi.empty()) {
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get());
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get());
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get());
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get());
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qi.get());
        }
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(bld.get()),
                                                                   OSSL_PARAM_free);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* pkey = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &pkey, priv ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return Fail("RSA: the key is not usable");
    out.reset(pkey);
    return std::string();
}

}  // namespace

Result<std::string> Crypto::AesEncrypt(std::string_view plain, std::string_view key) {
    // PKCS#7 adds 1 to 16 bytes, so one extra block is always enough. 5 bytes get a 21-byte buffer
    // and produce 16; 16 bytes get 32 and fill it, because a full block of padding is added.
    std::string out(plain.size() + AES_BLOCK, '\0');
    auto n = RunCipher(true, key, Bytes(plain), plain.size(), Bytes(out));
    if (!n) return Fail(n.error());
    out.resize(*n);
    return out;
}

Result<std::string> Crypto::AesDecrypt(std::string_view cipher, std::string_view key) {
    // Works on a copy, so the caller's cipher text survives even when decryption fails.
    std::string out(cipher);
    auto st = AesDecryptInPlace(out, key);
    if (!st) return Fail(st.error());
    return out;
}

// Input and output share the buffer, so a failure reported after decryption has begun leaves
// `data` partly overwritten. Callers must not reuse it as cipher text then.
Status Crypto::AesDecryptInPlace(std::string& data, std::string_view key) {
    if (data.size() % AES_BLOCK != 0) return Fail("AES: cipher text length is not a multiple of 16");
    // Zero passes the multiple-of-16 test, but padded cipher text has at least one block, so empty
    // input needs its own check.
    if (data.empty()) return Fail("AES: empty cipher text");
    auto n = RunCipher(false, key, Bytes(data), data.size(), Bytes(data));
    if (!n) return Fail(n.error());
    data.resize(*n);
    return {};
}

std::string Crypto::Md5(std::string_view data) {
    std::string out(16, '\0');
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), Bytes(out), &len, EVP_md5(), nullptr);
    return out;
}

std::string Crypto::Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned loop variable keeps the shift from giving a negative index for bytes of 0x80
    // and up. The high half comes first: 0x0A becomes "0a".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Crypto::Md5Hex(std::string_view data) {
    return Hex(Md5(data));
}

// Feeds the file to the digest block by block, so memory use does not grow with its size. The
// descriptor is a plain int, so every return after the open must be preceded by a close. An empty
// file gives the digest of no data.
Result<std::string> Crypto::Md5FileHex(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot open " + file.string() + ": " + std::strerror(errno));
    struct MdCtxFree {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        ::close(fd);
        return Fail("MD5 is not available");
    }
    // 128 KB: few system calls, and the block just read is still in the cache when the
    // digest reads it (a 1 MB buffer measured a third slower than md5sum).
    std::vector<unsigned char> buf(128 << 10);
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            // A signal interrupted the read before any data arrived; this is no error, so the same
            // read is tried again.
            if (errno == EINTR) continue;
            // The message is taken before close, which may itself change errno.
            std::string why = std::strerror(errno);
            ::close(fd);
            return Fail("cannot read " + file.string() + ": " + why);
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::string raw(16, '\0');
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), Bytes(raw), &len);
    return Hex(raw);
}

std::string Crypto::Base64Encode(std::string_view bytes) {
    // Each started group of 3 bytes takes 4 characters, and the extra one holds the terminating
    // zero that EVP_EncodeBlock writes. 5 bytes give 4 * 2 + 1 = 9, cut to 8 at the end.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = 0;
    // Pieces are 12582912 bytes, a multiple of 3, so "=" can appear only after the last one. Each
    // full piece yields 16777216 characters, and the next piece overwrites its terminating zero.
    for (std::size_t pos = 0; pos < bytes.size(); pos += 3 * (CHUNK / 4)) {
        std::size_t piece = std::min<std::size_t>(3 * (CHUNK / 4), bytes.size() - pos);
        n += EVP_EncodeBlock(Bytes(out) + n, Bytes(bytes) + pos, static_cast<int>(piece));
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Alternates between a fast loop over clean groups of four and a one-character path that copes
// with whitespace, padding and errors. `have` counts the characters gathered in `quad`, `pads` the
// "=" among them, and `finished` is set once a padded group is complete. On failure `out` holds an
// untrimmed buffer and must not be used.
Status Crypto::Base64DecodeInto(std::string_view text, std::string& out, std::size_t padding) {
    out.clear();
    out.resize(text.size() / 4 * 3 + 3 + padding);
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    uint32_t quad[4];
    int have = 0;
    int pads = 0;
    bool finished = false;
    while (p < end) {
        // The fast loop may start only on a group boundary, and not after padding, since it would
        // accept further digits there.
        if (have == 0 && !finished) {
            // Fast path: whole groups of four digits.
            while (end - p >= 4) {
                uint32_t a = DECODE[p[0]], b = DECODE[p[1]], c = DECODE[p[2]], d = DECODE[p[3]];
                if ((a | b | c | d) >= 64) break;
                uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
                o[0] = static_cast<uint8_t>(v >> 16);
                o[1] = static_cast<uint8_t>(v >> 8);
                o[2] = static_cast<uint8_t>(v);
                o += 3;
                p += 4;
            }
            // The fast loop may have used up the text; without this check the next read would go
            // past the end.
            if (p >= end) break;
        }
        uint8_t v = DECODE[*p++];
        // Skipped before any state changes, so whitespace may split a group or follow the padding.
        if (v == SKIP) continue;
        if (v == BAD) return Fail("Base64: invalid character");
        if (v == PAD) {
            // "=" can stand only third or fourth in a group, as two digits are needed for a single
            // byte.
            if (have < 2 || finished) return Fail("Base64: misplaced padding");
            ++pads;
            quad[have++] = 0;
        } else {
            if (pads > 0 || finished) return Fail("Base64: data after padding");
            quad[have++] = v;
        }
        if (have == 4) {
            // "TQ==" has the values 19 and 16, giving 0x4D0000; with two pads only the byte 0x4D
            // is written. "TWE=" gives 0x4D6100, and one pad leaves the two bytes 0x4D 0x61.
            uint32_t w = (quad[0] << 18) | (quad[1] << 12) | (quad[2] << 6) | quad[3];
            *o++ = static_cast<uint8_t>(w >> 16);
            if (pads < 2) *o++ = static_cast<uint8_t>(w >> 8);
            if (pads < 1) *o++ = static_cast<uint8_t>(w);
            have = 0;
            if (pads > 0) finished = true;
        }
    }
    if (have != 0) return Fail("Base64: length is not a multiple of 4");
    // Cuts the string to the bytes really written. Shrinking a string keeps its capacity, so the
    // `padding` room stays allocated behind the data.
    out.resize(static_cast<std::size_t>(o - reinterpret_cast<uint8_t*>(out.data())));
    return {};
}

Result<std::size_t> Crypto::Base64DecodeTo(std::string_view text, char* out) {
    // Guarantees that the loop can read four characters at every step. Empty text passes and
    // returns 0.
    if (text.size() % 4 != 0) return Fail("Base64: length is not a multiple of 4");
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    auto* o = reinterpret_cast<uint8_t*>(out);
    for (; p < end; p += 4) {
        uint32_t a = DECODE[p[0]], b = DECODE[p[1]], c = DECODE[p[2]], d = DECODE[p[3]];
        if ((a | b | c | d) < 64) {
            uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
            o[0] = static_cast<uint8_t>(v >> 16);
            o[1] = static_cast<uint8_t>(v >> 8);
            o[2] = static_cast<uint8_t>(v);
            o += 3;
            continue;
        }
        // Only the last group may hold padding: "xx==" or "xxx=".
        bool last = p + 4 == end;
        // Reached only when a character of the group is not a digit. Requiring "=" in fourth place
        // rejects "xx=x", and whitespace fails here too because SKIP is neither a digit nor PAD.
        bool okPad = last && a < 64 && b < 64 && d == PAD && (c < 64 || c == PAD);
        if (!okPad) return Fail("Base64: invalid character or misplaced padding");
        uint32_t v = (a << 18) | (b << 12) | ((c < 64 ? c : 0) << 6);
        *o++ = static_cast<uint8_t>(v >> 16);
        if (c < 64) *o++ = static_cast<uint8_t>(v >> 8);
    }
    return static_cast<std::size_t>(o - reinterpret_cast<uint8_t*>(out));
}

// When one text is split into pieces, only the piece holding its end may be passed with `padded`
// true; the others end in ordinary data, not padding. As in AesDecryptInPlace, a failure can leave
// the buffer partly overwritten.
Result<std::size_t> Crypto::AesDecryptRange(char* data, std::size_t size, std::string_view key, bool padded) {
    if (size % AES_BLOCK != 0 || size == 0) return Fail("AES: cipher text length is not a multiple of 16");
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    return RunCipher(false, key, bytes, size, bytes, padded);
}

Result<std::string> Crypto::Base64Decode(std::string_view text) {
    std::string out;
    auto st = Base64DecodeInto(text, out);
    if (!st) return Fail(st.error());
    return out;
}

Result<std::string> Crypto::RsaEncrypt(std::string_view plain, const RsaKeyParts& key) {
    Pkey pkey(nullptr);
    if (auto r = BigNumParam(key, false, pkey); !r) return Fail(r.error());
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
    std::size_t outLen = 0;
    // The encrypt call with a null output only reports the size needed. Padding must be set before
    // it, after the init call that makes the context ready.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen, Bytes(plain), plain.size()) != 1)
        return Fail("RSA: cannot set up encryption");
    std::string out(outLen, '\0');
    // `outLen` goes in as the buffer size and comes back as the length written. PKCS#1 v1.5 takes
    // at least 11 bytes of the modulus length, so a 2048-bit key (256 bytes) accepts at most 245
    // bytes of text.
    if (EVP_PKEY_encrypt(ctx.get(), Bytes(out), &outLen, Bytes(plain), plain.size()) != 1)
        return Fail("RSA: the text is too long for the key");
    out.resize(outLen);
    return out;
}

Result<std::string> Crypto::RsaDecrypt(std::string_view cipher, const RsaKeyParts& key) {
    Pkey pkey(nullptr);
    if (auto r = BigNumParam(key, true, pkey); !r) return Fail(r.error());
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
    std::size_t outLen = 0;
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &outLen, Bytes(cipher), cipher.size()) != 1)
        return Fail("RSA: cannot set up decryption");
    // The size reported for decryption is an upper bound, since the padding length is not known
    // yet. The second call sets the true length, and the resize below drops the rest.
    std::string out(outLen, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), Bytes(out), &outLen, Bytes(cipher), cipher.size()) != 1)
        return Fail("RSA: decryption failed (wrong key or damaged data)");
    out.resize(outLen);
    return out;
}

std::string Crypto::HmacSha256Hex(std::string_view key, std::string_view data) {
    // Sized for the largest digest OpenSSL offers; SHA-256 fills 32 bytes and `len` says so, which
    // gives 64 hex digits.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), Bytes(data), data.size(), mac, &len);
    return Hex(std::string_view(reinterpret_cast<const char*>(mac), len));
}

std::string Crypto::RandomBytes(std::size_t count) {
    std::string out(count, '\0');
    // A count of zero skips the generator and returns an empty string.
    if (count > 0 && RAND_bytes(Bytes(out), static_cast<int>(count)) != 1) {
        // Without a working random source nothing secure can be made; an all-zero result
        // would silently weaken every token, so stop here.
        std::abort();
    }
    return out;
}

bool Crypto::ConstantTimeEquals(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp takes one length for both sides, so the sizes must match first. It then goes
    // through all the bytes, where memcmp may stop at the first difference.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace Eng
