// Platform::BridgePC: links and the desktop login.
#include "src/platform/bridge/BridgePC.h"

#include <cctype>

#include "engine/core/Platform.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/data/InnerSettingInfo.h"

namespace Platform {

namespace {
// Opens links through the engine's platform service and decides which login a desktop player gets.
// Group and chat links are a fixed address plus a percent-encoded key, while browse and score
// links pass through unchanged. Login reads the current channel and login mode, then either sends
// the SteamLogin message or opens the account panel.
constexpr const char* TAG = "BridgePC";

// Every byte outside the unreserved set percent-encoded: a key from the configuration
// never changes which page opens.
std::string Encode(const std::string& s) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep isalnum defined and both HEX indexes within 0 to 15 for values above
    // 127, as in UTF-8 text.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: '=' is 0x3D, so 3 and 13 pick '3' and 'D', giving %3D.
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// Serves the log line alone; a mode other than Account reads as Chl.
std::string LoginModeName(int mode) {
    return mode == static_cast<int>(Qel::eLoginMode::Account) ? "Account" : "Chl";
}
}  // namespace

void BridgePC::joinQQGroup(const std::string& key, const std::string&) {
    Eng::Platform::Get()->OpenURL(std::string(QQ_GROUP_URL) + Encode(key));
}

void BridgePC::openQQ(const std::string& qq) {
    Eng::Platform::Get()->OpenURL(std::string(QQ_CHAT_URL) + Encode(qq));
}

void BridgePC::OpenBrowseUrl(const std::string& url) {
    Eng::Platform::Get()->OpenURL(url);
}

void BridgePC::OpenScore(const std::string& url) {
    Eng::Platform::Get()->OpenURL(url);
}

bool BridgePC::UsesStoreLogin(const std::string& channel, int loginMode) {
    return channel == Qel::Constant::CHL_STEAM && loginMode == static_cast<int>(Qel::eLoginMode::Chl);
}

void BridgePC::login() {
    const std::string channel = Qel::Constant::CHL();
    if (UsesStoreLogin(channel, Qel::Constant::LoginMode)) {
        Qel::JLog::I("调用Steam账号登录", TAG);
        Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::SteamLogin);
        return;
    }
    Qel::JLog::I("调用自己的登录界面:" + channel + "," + LoginModeName(Qel::Constant::LoginMode), TAG);
    Qel::UIManager::Open(LOGIN_PANEL, nullptr, Eng::UILayer::Common);
}

}  // namespace Platform
