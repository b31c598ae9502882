// Bookkeeping of the open camera filters.
#include "src/reading/CameraEffectManager.h"

#include <string>

#include "src/core/JLog.h"

CameraEffectManager& CameraEffectManager::Instance() {
    static CameraEffectManager instance;
    return instance;
}

void CameraEffectManager::OpenEffect(Qel::eWeatherType weather) {
    const int kind = static_cast<int>(weather);
    // Sunshine, night and the markers (negative) have no filter.
    if (kind < static_cast<int>(Qel::eWeatherType::TYPE_GRAY)) return;
    mOpen.insert(kind);
}

void CameraEffectManager::CloseEffect(Qel::eWeatherType weather) {
    mOpen.erase(static_cast<int>(weather));
}

void CameraEffectManager::CloseAllEffect(int excludeType) {
    Qel::JLog::I("关闭相机特效,保留:" + std::to_string(excludeType));
    for (auto it = mOpen.begin(); it != mOpen.end();) {
        if (*it == excludeType)
            ++it;
        else
            it = mOpen.erase(it);
    }
}
