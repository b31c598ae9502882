// Platform::DesktopAntiAddiction: the chosen answer, handed back on the main thread.
#include "src/platform/desktop/DesktopAntiAddiction.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/MainThreadQueue.h"
#include "src/core/JLog.h"
#include "src/core/SPUtils.h"

namespace Platform {

namespace {
// Answers the play-permission check with a code chosen locally. Init stores the callback, Startup
// picks the code and queues that callback on the main thread, and EnterGame and Logout update
// whether the player is in the game. Init has to come before Startup, or the check ends without an
// answer.
constexpr const char* TAG = "AntiAddiction";
}

int DesktopAntiAddiction::ChosenCode() {
    if (const char* env = std::getenv(CODE_ENV); env && *env) {
        int code = 0;
        auto [end, ec] = std::from_chars(env, env + std::strlen(env), code);
        // Parsing must reach the end of the text: "500x" yields 500 but stops at 'x', so it counts
        // as no number.
        if (ec == std::errc() && *end == '\0') return code;
        Qel::JLog::W(
            std::string(CODE_ENV) + " is not a number; answering " + std::to_string(CODE_LOGIN_SUCCESS), TAG);
        return CODE_LOGIN_SUCCESS;
    }
    return Qel::SPUtils::GetInt(CODE_KEY, CODE_LOGIN_SUCCESS);
}

void DesktopAntiAddiction::Init(const std::string& gameId, bool, Callback callback) {
    mGameId = gameId;
    mCallback = std::move(callback);
}

void DesktopAntiAddiction::Startup(const std::string& userIdentifier, bool) {
    mUser = userIdentifier;
    mEntered = false;
    const int code = ChosenCode();
    Qel::JLog::I("anti-addiction check of " + userIdentifier + " answers " + std::to_string(code), TAG);
    // Like the service, the answer comes later, never inside the call that started it.
    auto callback = std::make_shared<Callback>(mCallback);
    // The job owns a copy of the callback, so a later Init does not redirect this answer.
    Eng::MainThreadQueue::Post([callback, code] {
        if (*callback) (*callback)(code, "");
    });
}

void DesktopAntiAddiction::EnterGame() {
    mEntered = true;
}

void DesktopAntiAddiction::Logout() {
    mEntered = false;
    mUser.clear();
}

}  // namespace Platform
