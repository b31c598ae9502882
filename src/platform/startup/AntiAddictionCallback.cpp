// Common::Platform::AntiAddictionCallback: the table of answers.
#include "src/platform/startup/AntiAddictionCallback.h"

#include "engine/core/Platform.h"
#include "src/core/EventUI.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/shell/ShellUI.h"
#include "src/platform/sdk/PlatformSdk.h"

namespace Common::Platform {

namespace {
// Turns one answer of the service into an action of the game: a UI message, a quit or a forced
// logout. Handle keeps no state between calls and logs the code before it acts. The branches that
// end in a new login share MustLogInAgain.
constexpr const char* TAG = "AntiAddiction";
using ::Platform::IAntiAddiction;
using ::Platform::PlatformSdk;

void MustLogInAgain() {
    // Logs out before asking for the login screen, so that the next login does not find this
    // player still signed in.
    if (auto login = PlatformSdk::Get().Login) login->Logout();
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UIShowLogin);
}
}  // namespace

void AntiAddictionCallback::Handle(int code, const std::string& extras) {
    Qel::JLog::I("防沉迷回调,code:" + std::to_string(code) + ",ex:" + extras, TAG);
    switch (code) {
        case IAntiAddiction::CODE_LOGIN_SUCCESS:
            // EnterGame is reported to the service for this code only; the no-limit code below
            // sends the same message without it.
            if (auto anti = PlatformSdk::Get().AntiAddiction) anti->EnterGame();
            Qel::JLog::I("玩家登陆后判断当前玩家可以进行游戏", TAG);
            Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UIAntiSuc);
            break;
        case IAntiAddiction::CODE_ENTER_NO_LIMIT:
            Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UIAntiSuc);
            break;
        case IAntiAddiction::CODE_EXITED:
        case IAntiAddiction::CODE_SWITCH_ACCOUNT:
            break;
        case IAntiAddiction::CODE_PERIOD_RESTRICT:
            Eng::Platform::Get()->Quit();
            break;
        case IAntiAddiction::CODE_REAL_NAME_STOP:
            MustLogInAgain();
            break;
        default:
            Qel::JLog::E("未知实名状态", TAG);
            Qel::ShowToast("未知实名状态", 1.5f);
            MustLogInAgain();
            break;
    }
}

}  // namespace Common::Platform
