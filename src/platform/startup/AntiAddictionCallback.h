// Common::Platform::AntiAddictionCallback: what the game does with each answer of the
// anti-addiction service: let the player in (500, 1095), nothing (1000, 1001), quit
// (9002), or log out and ask for a new login (1030 and every unknown code).
#pragma once

#include <string>

namespace Common::Platform {

struct AntiAddictionCallback {
    static void Handle(int code, const std::string& extras);
};

}  // namespace Common::Platform
