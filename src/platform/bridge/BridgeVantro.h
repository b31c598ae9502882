// Platform::BridgeVantro: the game's own bridge, the one start-up creates on every
// platform: login type 100, and a toast when an ad fails to play.
#pragma once

#include "src/platform/bridge/Bridge.h"

namespace Platform {

class BridgeVantro : public Bridge {
public:
    int GetLoginType() override { return static_cast<int>(eLoginType::TYPE_KKK); }
    // Status STATUS_PLAY_FAIL: the toast "广告播放失败" + code + ",请重试".
    void ShowADStatus(const PADInfo& info) override;

    static void Logout() { Bridge::Logout(); }
    static void Share(const std::string& json, int flag) { Bridge::Share(json, flag); }
    // The cached advertising id, else the native side's.
    static std::string GetOaid();

    // Makes the bridge of the run unless one is in the scene already (start-up).
    static Bridge* Create();
};

}  // namespace Platform
