// Platform::BridgePC: the desktop side of the bridge. Links open in the system browser
// (through Eng::PlatformServices, which refuses unknown schemes); login opens the
// game's own account panel unless this is the store channel with channel login.
#pragma once

#include "src/platform/bridge/IBridge.h"

namespace Platform {

class BridgePC final : public IBridge {
public:
    static constexpr const char* VERSION_CODE = "110";
    static constexpr const char* SUB_CHANNEL = "steam";
    // The web pages behind the desktop's QQ links; the key or number is appended, encoded.
    static constexpr const char* QQ_GROUP_URL = "https://qm.qq.com/cgi-bin/qm/qr?k=";
    static constexpr const char* QQ_CHAT_URL = "https://wpa.qq.com/msgrd?v=3&site=qq&menu=yes&uin=";
    static constexpr const char* LOGIN_PANEL = "UILoginPanel";

    void joinQQGroup(const std::string& key, const std::string& uin) override;
    void openQQ(const std::string& qq) override;
    void OpenBrowseUrl(const std::string& url) override;
    void OpenScore(const std::string& url) override;
    void login() override;
    void logout() override {}
    void accoutManager() override {}
    void exit(bool) override {}
    bool hasNotch() override { return false; }
    void showAD(const std::string&) override {}
    void share(const std::string&) override {}
    void setSqliteMode(int) override {}
    std::string getVersionCode() override { return VERSION_CODE; }
    void showFaq() override {}
    void showMain() override {}
    int64_t getFreeSpace() override { return -1; }
    std::string getAssetsString(const std::string&) override { return ""; }
    std::string getSubChannel() override { return SUB_CHANNEL; }
    std::string getOaid() override { return ""; }
    std::string extMethod(int, const std::string&) override { return ""; }

    // The login decision for a channel and login mode: true = the store's login.
    static bool UsesStoreLogin(const std::string& channel, int loginMode);
};

}  // namespace Platform
