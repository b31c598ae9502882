// CameraEffectManager: the full-screen camera filters of the weather (grayscale, drunk,
// posterize, colour shift, rain on the lens) over Eng::PostEffects, as the reading panel
// calls them. The weather kinds name the filters: 7 and 9 the grayscale (faded in and
// out over AniTime), 8 drunk, 10 posterize, 11 the colour shift, 12 and 13 the rain
// (fast and slow drops). excludeType -2 in CloseAllEffect hides every one.
#pragma once

#include <set>

#include "src/data/JSkyinfo.h"

class CameraEffectManager {
public:
    static constexpr float AniTime = 0.5f;              // grayscale fade
    static constexpr float RAIN_SPEED_NORMAL = 0.268f;  // weather 12
    static constexpr float RAIN_SPEED_SLOW = 0.02f;     // weather 13
    static constexpr const char* GRAY_TWEEN_ID = "CameraEffectManager.gray";

    static CameraEffectManager& Instance();

    // Opens the filter of `weather` (kinds without a filter open nothing).
    void OpenEffect(Qel::eWeatherType weather);
    // Closes the filter of `weather`.
    void CloseEffect(Qel::eWeatherType weather);
    // Closes every filter except the one of `excludeType`.
    void CloseAllEffect(int excludeType);

    void ShowGrayScale();
    void HideGrayScale();
    void ShowDrunk();
    void HideDrunk();
    void ShowGreen();
    void HideGreen();
    void ShowColorYuv();
    void HideColorYuv();
    // Enables the rain with `speed` (a rain already on keeps its speed).
    void ShowRain(float speed);
    void HideRain();
    void ChangeGrayScale(bool isOpen) { isOpen ? ShowGrayScale() : HideGrayScale(); }
    void ChangeDrunk(bool isOpen) { isOpen ? ShowDrunk() : HideDrunk(); }
    void ChangeGreen(bool isOpen) { isOpen ? ShowGreen() : HideGreen(); }
    void ChangeColorYuv(bool isOpen) { isOpen ? ShowColorYuv() : HideColorYuv(); }
    void ChangeRain(bool isOpen, float speed) { isOpen ? ShowRain(speed) : HideRain(); }

    // Weather kinds whose filter is open.
    const std::set<int>& OpenEffects() const { return mOpen; }

private:
    CameraEffectManager() = default;
    // The filter kinds sharing the filter of `kind` (7 and 9, 12 and 13), or just it.
    static std::set<int> SameFilter(int kind);
    std::set<int> mOpen;          // open filters by weather kind
    bool mGrayFadingOut = false;  // the grayscale is fading out
};
