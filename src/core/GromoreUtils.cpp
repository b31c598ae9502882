// GromoreUtils: the installed ad layer, and the fallback that fails every request.
#include "src/core/GromoreUtils.h"

#include "src/core/JLog.h"

namespace Qel {

namespace {

class NoAds final : public GromoreUtils {
public:
    void LoadAd(const std::string& codeId, std::shared_ptr<GroMoreInfo> info) override {
        mGroMoreInfo = info;
        CurrCodeId = codeId;
        JLog::E(NO_ADS_MSG, "GromoreUtils");
        // Runs before LoadAd returns, so a caller must have its own state ready before asking for
        // an ad.
        if (info && info->failCallback) info->failCallback(NO_ADS_CODE, NO_ADS_MSG);
    }
};

std::shared_ptr<GromoreUtils>& Slot() {
    static std::shared_ptr<GromoreUtils> impl;
    return impl;
}

}  // namespace

GromoreUtils& GromoreUtils::Instance() {
    auto& impl = Slot();
    // The fallback is created on demand and stays until Install replaces it. Installing null
    // empties the slot, and the next call creates the fallback again.
    if (!impl) impl = std::make_shared<NoAds>();
    return *impl;
}

void GromoreUtils::Install(std::shared_ptr<GromoreUtils> impl) {
    Slot() = std::move(impl);
}

}  // namespace Qel
