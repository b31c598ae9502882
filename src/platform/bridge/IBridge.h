// The three interfaces of the platform bridge: IBridge, what the game asks of the native
// side (one implementation per platform); IBridgeCallback, what the native side calls back
// by name; IBridgeListener, who else hears about those callbacks.
#pragma once

#include <cstdint>
#include <string>

#include "src/platform/bridge/BridgeTypes.h"

namespace Platform {

class IBridge {
public:
    virtual ~IBridge() = default;
    virtual void joinQQGroup(const std::string& key, const std::string& uin) = 0;
    virtual void openQQ(const std::string& qq) = 0;
    virtual void OpenBrowseUrl(const std::string& url) = 0;
    virtual void OpenScore(const std::string& url) = 0;
    virtual void login() = 0;
    virtual void logout() = 0;
    virtual void accoutManager() = 0;
    virtual void exit(bool showTip) = 0;
    virtual bool hasNotch() = 0;
    virtual void showAD(const std::string& sceneType) = 0;
    virtual void share(const std::string& json) = 0;
    virtual void setSqliteMode(int mode) = 0;
    // The native version code as decimal text.
    virtual std::string getVersionCode() = 0;
    virtual void showFaq() = 0;
    virtual void showMain() = 0;
    // Free bytes, or -1 when unknown.
    virtual int64_t getFreeSpace() = 0;
    virtual std::string getAssetsString(const std::string& path) = 0;
    virtual std::string getSubChannel() = 0;
    virtual std::string getOaid() = 0;
    virtual std::string extMethod(int type, const std::string& para) = 0;
};

// Calls from the native side, each with one text argument.
class IBridgeCallback {
public:
    virtual ~IBridgeCallback() = default;
    virtual void loginSuc(const std::string& userJson) = 0;
    virtual void hasNotch(const std::string& text) = 0;
    virtual void finish(const std::string& text) = 0;
    virtual void showOaid(const std::string& oaid) = 0;
    virtual void shareSuc(const std::string& json) = 0;
    virtual void showADStatus(const std::string& json) = 0;
};

class IBridgeListener {
public:
    virtual ~IBridgeListener() = default;
    virtual void LoginSuc(const PUserInfo& info) = 0;
    virtual void ShareSuc(const PShareInfo& info) = 0;
    virtual void ShowADStatus(const PADInfo& info) = 0;
};

}  // namespace Platform
