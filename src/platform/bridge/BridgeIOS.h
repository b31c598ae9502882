// Platform::BridgeIOS: the iOS side of the bridge: links open through the platform, the
// notch is decided by the device model, everything else does nothing.
#pragma once

#include <functional>

#include "src/platform/bridge/IBridge.h"

namespace Platform {

class BridgeIOS final : public IBridge {
public:
    // The device model text ("iPhone10,3"); the platform's by default.
    std::function<std::string()> DeviceModel;

    // True when a device of this model text has a notch: "iPhone" and "," removed, the rest
    // read as n; a notch when n is 103, or n > 105 and n != 128.
    static bool ModelHasNotch(const std::string& model);

    void joinQQGroup(const std::string&, const std::string&) override {}
    void openQQ(const std::string&) override {}
    void OpenBrowseUrl(const std::string& url) override;
    void OpenScore(const std::string& url) override;
    void login() override {}
    void logout() override {}
    void accoutManager() override {}
    void exit(bool) override {}
    bool hasNotch() override;
    void showAD(const std::string&) override {}
    void share(const std::string&) override {}
    void setSqliteMode(int) override {}
    std::string getVersionCode() override { return "0"; }
    void showFaq() override {}
    void showMain() override {}
    int64_t getFreeSpace() override { return -1; }
    std::string getAssetsString(const std::string&) override { return ""; }
    std::string getSubChannel() override { return "appstore"; }
    std::string getOaid() override { return ""; }
    std::string extMethod(int, const std::string&) override { return ""; }
};

}  // namespace Platform
