// SPUtils: the cached settings records of the key-value store and plain pass-throughs
// to the store for the integer and text keys.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "src/data/InnerSettingInfo.h"
#include "src/data/QelSPCommonInfo.h"

namespace Qel {

class SPUtils {
public:
    static SPUtils& Instance();

    // The developer configuration, loaded on first use (defaults when nothing is stored).
    static std::shared_ptr<InnerSettingInfo> GetSettingInfo();
    // The remembered account login, loaded on first use (empty when nothing is stored).
    static std::shared_ptr<QelSPCommonInfo> GetCommonInfo();

    static int GetInt(std::string_view key, int def = 0);
    static void SetInt(std::string_view key, int value);
    static std::string GetString(std::string_view key, std::string_view def = "");
    static float GetFloat(std::string_view key, float def = 0.0f);

    // Drops the cached records so the next call reads the store again (tests).
    static void ResetCache();

private:
    std::shared_ptr<InnerSettingInfo> mSettingInfo;  // cached developer configuration
    std::shared_ptr<QelSPCommonInfo> mCommonInfo;    // cached account login
};

}  // namespace Qel
