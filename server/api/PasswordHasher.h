// Qel::Server::PasswordHasher: argon2id password hashes (libsodium, interactive limits) and
// the session tokens of the server: 256 random bits as hex, stored only as SHA-256.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Qel::Server {

class PasswordHasher {
public:
    // The argon2id hash text (algorithm, limits and salt included).
    static Eng::Result<std::string> Hash(std::string_view password);
    // True when `password` matches `hash`. An empty or foreign hash never matches, but
    // still costs one hash so that unknown accounts answer as slowly as known ones.
    static bool Verify(std::string_view hash, std::string_view password);
    // A new session token: 64 lower-case hexadecimal digits.
    static std::string NewToken();
    // SHA-256 of the token as hex: the form stored in the database.
    static std::string TokenHash(std::string_view token);
    // A random integer in [1, 2^31 - 1].
    static int64_t RandomUid();
};

}  // namespace Qel::Server
