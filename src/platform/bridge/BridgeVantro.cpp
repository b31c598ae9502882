// Platform::BridgeVantro: the ad-failure toast and the advertising id.
#include "src/platform/bridge/BridgeVantro.h"

#include "engine/scene/Node.h"
#include "src/core/shell/ShellUI.h"

namespace Platform {

// Turns a failed ad into a toast, and looks up the advertising id from the cache before asking the
// native side.
void BridgeVantro::ShowADStatus(const PADInfo& info) {
    if (info.status == eADStatus::STATUS_PLAY_FAIL)
        Qel::ShowToast("广告播放失败" + std::to_string(info.code) + ",请重试");
}

std::string BridgeVantro::GetOaid() {
    if (!mOaid.empty()) return mOaid;
    if (!mBridge) Bridge::Instance();
    return mBridge->getOaid();
}

Bridge* BridgeVantro::Create() {
    // An existing bridge is returned as it is, so a repeated call adds no second node.
    if (Bridge* found = Find()) return found;
    return Eng::Node::Create("Bridge")->AddComponent<BridgeVantro>();
}

}  // namespace Platform
