// Platform::BridgeAndroid: the Android side of the bridge: each operation calls one "a_"
// method of the app's Java class by name (IJavaCalls), synchronously. login() makes no
// Java call: it starts the TapTap login (the UI event TapLogin).
#pragma once

#include <memory>
#include <vector>

#include "src/platform/bridge/IBridge.h"
#include "src/platform/bridge/IJavaCalls.h"

namespace Platform {

class BridgeAndroid final : public IBridge {
public:
    static constexpr const char* JOIN_QQGROUP = "a_joinQQGroup";
    static constexpr const char* OPEN_QQ = "a_openQQ";
    static constexpr const char* OPEN_BROWSEURL = "a_openBrowseUrl";
    static constexpr const char* OPEN_SCORE = "a_openScore";
    static constexpr const char* LOGIN = "a_login";  // not called
    static constexpr const char* LOGOUT = "a_logout";
    static constexpr const char* SHOW_AD = "a_showAD";
    static constexpr const char* SHARE = "a_share";
    static constexpr const char* ACCOUNT_MANAGER = "a_accountManager";
    static constexpr const char* EXIT = "a_exit";
    static constexpr const char* GET_VERSION_CODE = "a_getVersionCode";
    static constexpr const char* HAS_NOTCH = "a_hasNotch";
    static constexpr const char* SHOW_FAQ = "a_showFaq";
    static constexpr const char* SHOW_MAIN = "a_showMain";
    static constexpr const char* GET_FREE_SPACE = "a_getFreeSpace";
    static constexpr const char* GET_ASSETS_STRING = "a_getAssetsString";
    static constexpr const char* GET_SUB_CHANNEL = "a_getSubChannel";
    static constexpr const char* EXT_METHOD = "a_extMethod";
    static constexpr const char* GET_OAID = "a_getOaid";
    static constexpr const char* CLASS_NAME = "com.kavrin.qelcore.AndroidBridge";
    static constexpr const char* INSTANCE_FIELD = "instance";

    // Constructs the Java object (through the installed IJavaCalls, if any).
    BridgeAndroid();

    void joinQQGroup(const std::string& key, const std::string& uin) override;
    void openQQ(const std::string& qq) override;
    void OpenBrowseUrl(const std::string& url) override;
    void OpenScore(const std::string& url) override;
    void login() override;
    void logout() override;
    void accoutManager() override;
    void exit(bool showTip) override;
    bool hasNotch() override;
    void showAD(const std::string& sceneType) override;
    void share(const std::string& json) override;
    void setSqliteMode(int) override {}
    std::string getVersionCode() override;
    void showFaq() override;
    void showMain() override;
    int64_t getFreeSpace() override;
    std::string getAssetsString(const std::string& path) override;
    std::string getSubChannel() override;
    std::string getOaid() override;
    std::string extMethod(int type, const std::string& para) override;

private:
    JavaValue Call(const char* method, eJavaType result, std::vector<JavaValue> args = {});
    std::shared_ptr<IJavaCalls> mJava;  // the Java side; null when none is installed
};

}  // namespace Platform
