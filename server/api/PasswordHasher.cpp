// argon2id hashing, session tokens and random ids on libsodium.
#include "server/api/PasswordHasher.h"

#include <mutex>

#include <sodium.h>

namespace Qel::Server {
namespace {

void InitSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) std::abort();  // no secure random source: nothing safe can run
    });
}

std::string Hex(const unsigned char* bytes, size_t n) {
    // sodium_bin2hex also writes a terminating NUL, so the buffer holds 2n + 1 characters and the
    // last is dropped afterwards: 32 bytes need 65 and return 64.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

}  // namespace

Eng::Result<std::string> PasswordHasher::Hash(std::string_view password) {
    InitSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return Eng::Fail("password hashing ran out of memory");
    }
    return std::string(out);
}

bool PasswordHasher::Verify(std::string_view hash, std::string_view password) {
    InitSodium();
    // Built on the first call and kept for later ones. It comes from Hash, so it carries the same
    // limits as a stored password.
    static const std::string dummy = [] {
        auto h = Hash("not a password of anyone");
        return h.ok() ? h.value() : std::string();
    }();
    // The text must leave room for its terminating NUL within crypto_pwhash_STRBYTES. Otherwise
    // the dummy is checked instead, and `real` keeps the result false even if that check matches.
    bool real = !hash.empty() && hash.size() < crypto_pwhash_STRBYTES;
    std::string h = real ? std::string(hash) : dummy;
    bool ok = crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
    return ok && real;
}

std::string PasswordHasher::NewToken() {
    InitSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string PasswordHasher::TokenHash(std::string_view token) {
    InitSodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return Hex(digest, sizeof digest);
}

int64_t PasswordHasher::RandomUid() {
    InitSodium();
    // The upper bound is exclusive: draws run from 0 to 2147483646, so adding 1 rules out 0 and
    // makes 2147483647 the largest result.
    return static_cast<int64_t>(randombytes_uniform(0x7fffffffu)) + 1;
}

}  // namespace Qel::Server
