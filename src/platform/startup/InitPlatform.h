// Common::Platform::InitPlatform: the platform start-up's base. When it starts it makes the
// channel login (TapLoginScript) and registers InitPlatform (3001); on that message it
// reads the package configuration packed with the app through the local-file service
// and hands it to the platform's rule, which answers InitPlatformDone (3002).
#pragma once

#include <memory>
#include <string>

#include "src/core/UIElementExt.h"
#include "src/data/JPackConfigInfo.h"

namespace Common::Platform {

class InitPlatform : public Qel::UIElementExt {
public:
    static constexpr const char* CONFIG_KEY = "config";
    static constexpr const char* CONFIG_MISSING = "安装包配置不完整，请重新下载安装";

    void ProcessMsg(int eventId, Qel::MsgBase& msg) override;

    // The exit popup: `content`, no tapping outside, no left button, the right one quits.
    static void ShowExitPopup(const std::string& content);
    // Sends InitPlatformDone with the configuration.
    static void SendDone(std::shared_ptr<Qel::JPackConfigInfo> config);
    // Sets up the analytics service: the TapTap client id, the bridge's sub-channel (the
    // build's own channel "offical" when there is none or it is "unknow") and the game's
    // version name.
    static void InitAnalytics();
    // The channel the analytics service is given for a sub-channel.
    static std::string AnalyticsChannel(const std::string& subChannel);
    // The packed configuration's text decrypted and parsed; null when it cannot be.
    static std::shared_ptr<Qel::JPackConfigInfo> ParsePacked(const std::string& cipherText);

protected:
    void Start() override;
    // After 3001 is registered (the platforms add their set-up).
    virtual void OnStarted() {}
    // What the platform does with the packed configuration.
    virtual void OnPackedConfig(std::shared_ptr<Qel::JPackConfigInfo> packed) = 0;
    // True when this start-up belongs to the platform the game runs on; otherwise it
    // removes itself as soon as it is created.
    virtual bool RunsOn(const std::string& osName) const = 0;
    void Awake() override;

private:
    void ReadPackedConfig();
};

}  // namespace Common::Platform
