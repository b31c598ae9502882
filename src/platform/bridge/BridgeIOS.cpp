// Platform::BridgeIOS: links and the notch rule.
#include "src/platform/bridge/BridgeIOS.h"

#include <charconv>

#include "engine/core/Platform.h"
#include "src/core/JLog.h"

namespace Platform {

// Decides the notch from the device model and hands links to the platform. hasNotch takes the
// model from DeviceModel when set, otherwise from the platform, and ModelHasNotch reduces it to
// one number.
bool BridgeIOS::ModelHasNotch(const std::string& model) {
    constexpr std::string_view PREFIX = "iPhone";
    if (model.rfind(PREFIX, 0) != 0) return false;
    std::string digits;
    for (size_t i = PREFIX.size(); i < model.size(); ++i)
        if (model[i] != ',') digits += model[i];
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole rest must be a number; empty or mixed text means no notch.
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    // "iPhone10,3" gives 103 and "iPhone10,6" 106, both true; "iPhone10,5" gives 105 and
    // "iPhone12,8" 128, both false.
    return n == 103 || (n > 105 && n != 128);
}

bool BridgeIOS::hasNotch() {
    const std::string model = DeviceModel ? DeviceModel() : Eng::Platform::Get()->DeviceModel();
    if (ModelHasNotch(model)) {
        Qel::JLog::E("是刘海屏", "BridgeIOS");
        return true;
    }
    Qel::JLog::E("不是刘海屏" + model, "BridgeIOS");
    return false;
}

void BridgeIOS::OpenBrowseUrl(const std::string& url) {
    Eng::Platform::Get()->OpenURL(url);
}

void BridgeIOS::OpenScore(const std::string& url) {
    Eng::Platform::Get()->OpenURL(url);
}

}  // namespace Platform
