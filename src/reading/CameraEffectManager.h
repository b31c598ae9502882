// CameraEffectManager: the full-screen camera filters of the weather (grayscale, drunk,
// posterize, colour shift, rain), as the reading panel calls them. The weather kinds
// name the filters; excludeType -2 in CloseAllEffect hides every one.
#pragma once

#include <set>

#include "src/data/JSkyinfo.h"

class CameraEffectManager {
public:
    static CameraEffectManager& Instance();

    // Opens the filter of `weather` (kinds without a filter open nothing).
    void OpenEffect(Qel::eWeatherType weather);
    // Closes the filter of `weather`.
    void CloseEffect(Qel::eWeatherType weather);
    // Closes every filter except the one of `excludeType`.
    void CloseAllEffect(int excludeType);

    // Weather kinds whose filter is open.
    const std::set<int>& OpenEffects() const { return mOpen; }

private:
    CameraEffectManager() = default;
    std::set<int> mOpen;  // open filters by weather kind
};
