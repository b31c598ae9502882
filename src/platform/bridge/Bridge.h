// Platform::Bridge: the one process-wide object through which the game calls the native
// side of the app, and through which the native side calls back (by method name, on the
// main thread). The platform implementation (IBridge) is chosen when the object is made:
// iOS BridgeIOS, Android BridgeAndroid, every other platform BridgePC.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "src/platform/bridge/IBridge.h"

namespace Platform {

class Bridge : public Eng::Component, public IBridgeCallback {
public:
    // The bridge of the run: a Bridge (or subclass) found in the scene, else a plain one
    // made on a new root object.
    static Bridge* Instance();
    // The one in the scene, or null.
    static Bridge* Find();

    static inline std::unique_ptr<IBridge> mBridge;  // the platform implementation
    static inline int Flag = 0;                      // eBridgeFlag of the last ad or share request
    static inline std::string ADSceneType;           // scene type of the last ad request
    static inline std::optional<bool> IsNotch;       // cached notch answer
    static inline std::string versionCode;           // cached version code
    static inline float mStartShareTime = 0;         // real time when the last share began
    static constexpr int SHARE_SUC_DURATION = 3;     // seconds a share must last to count
    static inline std::string CurrSubChannel;        // cached sub-channel
    static inline std::string mOaid;                 // the advertising id the native side reported

    std::vector<IBridgeListener*> mBridgeListener;  // told about callbacks (none registers in this game)

    virtual int GetLoginType() { return 0; }
    virtual void ShowADStatus(const PADInfo& info) {}
    virtual void ShowShareSuc(const PShareInfo& info) {}
    virtual void ShowLoginSuc(const PUserInfo& info) {}

    // The native callbacks.
    void loginSuc(const std::string& userJson) override;
    void hasNotch(const std::string& text) override;
    void finish(const std::string& text) override;
    void showOaid(const std::string& oaid) override;
    void shareSuc(const std::string& json) override;
    void showADStatus(const std::string& json) override;

    // Forwarders to mBridge.
    static std::string GetVersionCode();
    // The cached version code (asked once).
    static std::string VersionCode();
    static std::string GetSubChannel();
    static bool OpenQQGroup(const char* key, const char* uin);
    static void OpenQQ(const std::string& qq);
    static void OpenScore(const std::string& url);
    static void OpenBrowseUrl(const std::string& url);
    static void Login();
    static void Logout();
    static void ShowAccountManager();
    static void ShowMain();
    static void ShowFaq();
    static void Exit(bool showTip);
    static bool HasNotch();
    static void ShowAD(const std::string& sceneType, int flag);
    static void Share(const std::string& shareJson, int flag);
    static int64_t GetFreeDiskSpace();
    static std::string GetAndroidAssetsString(const std::string& path);
    static std::string ExtMethod(int type, const std::string& para);
    static void SetSqlMode(int mode);

    // The implementation for an operating-system name (Eng::PlatformServices::OSName).
    static std::unique_ptr<IBridge> MakeFor(const std::string& osName);
    // Back to no bridge and empty caches (tests).
    static void ResetForTests();

protected:
    // Chooses mBridge (kept when one is already set) and starts the listener list.
    void Awake() override;
};

}  // namespace Platform
