// Settings records stored encrypted under one key each, cached for the run.
#include "src/core/SPUtils.h"

#include "engine/io/KeyValueStore.h"
#include "qel_build_settings.h"
#include "src/core/JLog.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/RecordJson.h"

namespace Qel {

namespace {

// Reads the encrypted record stored under its key into `record`. A stored text that
// cannot be decrypted or parsed is logged and the defaults stay: a damaged setting must
// not stop the game from starting.
template <class T>
bool LoadStored(T& record) {
    const std::string stored = Eng::KeyValueStore::Instance().GetString(record.GetKey());
    if (stored.empty()) return false;
    auto plain = AesEncryptUtil::Decrypt(stored, AesEncryptUtil::Key);
    if (!plain) {
        JLog::E("读取设置失败 " + record.GetKey() + ": " + plain.error());
        return false;
    }
    T parsed;
    if (auto st = RecordJson::FromJsonInto(*plain, parsed); !st) {
        JLog::E("读取设置失败 " + record.GetKey() + ": " + st.error());
        return false;
    }
    record = parsed;
    return true;
}

}  // namespace

SPUtils& SPUtils::Instance() {
    static SPUtils instance;
    return instance;
}

std::shared_ptr<InnerSettingInfo> SPUtils::GetSettingInfo() {
    auto& self = Instance();
    if (self.mSettingInfo) return self.mSettingInfo;
    auto info = std::make_shared<InnerSettingInfo>();
    info->DiyServerAddr = BuildSettings::SERVER_ADDR_OUT;
    if (Eng::KeyValueStore::Instance().GetString(InnerSettingInfo::KEY).empty()) {
        JLog::I("配置参数为空，使用默认参数");
    } else {
        LoadStored(*info);
    }
    self.mSettingInfo = info;
    return info;
}

std::shared_ptr<QelSPCommonInfo> SPUtils::GetCommonInfo() {
    auto& self = Instance();
    if (self.mCommonInfo) return self.mCommonInfo;
    auto info = std::make_shared<QelSPCommonInfo>();
    LoadStored(*info);
    self.mCommonInfo = info;
    return info;
}

int SPUtils::GetInt(std::string_view key, int def) {
    return Eng::KeyValueStore::Instance().GetInt(key, def);
}

void SPUtils::SetInt(std::string_view key, int value) {
    Eng::KeyValueStore::Instance().SetInt(key, value);
}

std::string SPUtils::GetString(std::string_view key, std::string_view def) {
    return Eng::KeyValueStore::Instance().GetString(key, def);
}

float SPUtils::GetFloat(std::string_view key, float def) {
    return Eng::KeyValueStore::Instance().GetFloat(key, def);
}

void SPUtils::ResetCache() {
    Instance().mSettingInfo.reset();
    Instance().mCommonInfo.reset();
}

}  // namespace Qel
