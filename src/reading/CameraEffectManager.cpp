// CameraEffectManager: switching the camera filters of the weather.
#include "src/reading/CameraEffectManager.h"

#include <string>

#include "engine/core/tween/Tween.h"
#include "engine/gfx/effects/PostEffects.h"
#include "src/core/JLog.h"

using Qel::eWeatherType;

namespace {
// Maps a weather kind to a post-processing filter and switches it on or off. The filter state
// lives in the shared Eng::PostEffects, while mOpen records which kinds were opened through
// OpenEffect. Grayscale is the one filter that fades, by a tween under GRAY_TWEEN_ID; the others
// just flip their enabled flag. Calling a Show or Hide method directly changes the filter but
// leaves mOpen as it was.
Eng::PostEffects& Fx() {
    return Eng::PostEffects::Get();
}
}  // namespace

CameraEffectManager& CameraEffectManager::Instance() {
    static CameraEffectManager instance;
    return instance;
}

// Closing must treat kinds that drive one filter as a unit: asked for 9 it gives {7, 9}, asked for
// 8 just {8}. A kind without a filter, such as -2, comes back alone and so matches nothing.
std::set<int> CameraEffectManager::SameFilter(int kind) {
    if (kind == 7 || kind == 9) return {7, 9};
    if (kind == 12 || kind == 13) return {12, 13};
    return {kind};
}

void CameraEffectManager::OpenEffect(eWeatherType weather) {
    const int kind = static_cast<int>(weather);
    switch (weather) {
        case eWeatherType::TYPE_GRAY:
        case eWeatherType::TYPE_GRAY_FOG:
            ShowGrayScale();
            break;
        case eWeatherType::TYPE_DRUNK:
            ShowDrunk();
            break;
        case eWeatherType::TYPE_GREEN:
            ShowGreen();
            break;
        case eWeatherType::TYPE_RED_ORANGE:
            ShowColorYuv();
            break;
        case eWeatherType::TYPE_RAINSTORM_NORMAL:
            ShowRain(RAIN_SPEED_NORMAL);
            break;
        case eWeatherType::TYPE_RAINSTORM_SLOW:
            ShowRain(RAIN_SPEED_SLOW);
            break;
        default:
            return;  // sunshine, night, the overlays and the markers have no filter
    }
    // Reached just by kinds that have a filter, since the default case returns first. Opening 12
    // and then 13 records both, though the rain is one filter and keeps the speed of 12.
    mOpen.insert(kind);
}

void CameraEffectManager::CloseEffect(eWeatherType weather) {
    switch (weather) {
        case eWeatherType::TYPE_GRAY:
        case eWeatherType::TYPE_GRAY_FOG:
            HideGrayScale();
            break;
        case eWeatherType::TYPE_DRUNK:
            HideDrunk();
            break;
        case eWeatherType::TYPE_GREEN:
            HideGreen();
            break;
        case eWeatherType::TYPE_RED_ORANGE:
            HideColorYuv();
            break;
        case eWeatherType::TYPE_RAINSTORM_NORMAL:
        case eWeatherType::TYPE_RAINSTORM_SLOW:
            HideRain();
            break;
        default:
            return;
    }
    // Erases the partner kind too, because hiding the shared filter has ended both.
    for (int k : SameFilter(static_cast<int>(weather))) mOpen.erase(k);
}

// Hides by filter and not by mOpen, so filters shown directly are closed as well. With excludeType
// 13, keep is {12, 13}: the rain check on 12 finds it and leaves the rain on, the other four are
// hidden, and an mOpen of {8, 13} shrinks to {13}.
void CameraEffectManager::CloseAllEffect(int excludeType) {
    Qel::JLog::I("关闭相机特效,保留:" + std::to_string(excludeType));
    const std::set<int> keep = SameFilter(excludeType);
    auto closeUnlessKept = [&keep](int kind, auto hide) {
        if (!keep.count(kind)) hide();
    };
    closeUnlessKept(7, [this] { HideGrayScale(); });
    closeUnlessKept(8, [this] { HideDrunk(); });
    closeUnlessKept(10, [this] { HideGreen(); });
    closeUnlessKept(11, [this] { HideColorYuv(); });
    closeUnlessKept(12, [this] { HideRain(); });
    for (auto it = mOpen.begin(); it != mOpen.end();) {
        if (keep.count(*it))
            ++it;
        else
            it = mOpen.erase(it);
    }
}

void CameraEffectManager::ShowGrayScale() {
    mGrayFadingOut = false;
    Eng::TweenManager::Kill(GRAY_TWEEN_ID);  // a fade-out ends here and disables the filter
    auto& gray = Fx().grayScale;
    if (gray.enabled && gray.Fade >= 1) return;
    if (!gray.enabled) {
        // Starts from 0 when the filter was off, which includes a fade-out just killed above.
        gray.enabled = true;
        gray.Fade = 0;
    }
    // A fade-in cut short goes on from where it was.
    Eng::Tween::To([] { return Fx().grayScale.Fade; }, [](float v) { Fx().grayScale.Fade = v; }, 1.0f,
                   AniTime)
        ->SetId(GRAY_TWEEN_ID);
}

// The flag makes a second call during the fade-out return early; otherwise the Kill below would
// end that fade at once through its OnKill. The filter stays enabled until the tween is killed, as
// the fade needs it visible.
void CameraEffectManager::HideGrayScale() {
    if (!Fx().grayScale.enabled || mGrayFadingOut) return;
    mGrayFadingOut = true;
    Eng::TweenManager::Kill(GRAY_TWEEN_ID);
    Eng::Tween::To([] { return Fx().grayScale.Fade; }, [](float v) { Fx().grayScale.Fade = v; }, 0.0f,
                   AniTime)
        ->SetId(GRAY_TWEEN_ID)
        ->OnKill([this] {
            Fx().grayScale.enabled = false;
            mGrayFadingOut = false;
        });
}

void CameraEffectManager::ShowDrunk() {
    Fx().drunk.enabled = true;
}
void CameraEffectManager::HideDrunk() {
    Fx().drunk.enabled = false;
}
void CameraEffectManager::ShowGreen() {
    Fx().posterize.enabled = true;
}
void CameraEffectManager::HideGreen() {
    Fx().posterize.enabled = false;
}
void CameraEffectManager::ShowColorYuv() {
    Fx().colorYuv.enabled = true;
}
void CameraEffectManager::HideColorYuv() {
    Fx().colorYuv.enabled = false;
}

void CameraEffectManager::ShowRain(float speed) {
    if (Fx().rain.enabled) return;
    Fx().rain.enabled = true;
    Fx().rain.Speed = speed;
}

void CameraEffectManager::HideRain() {
    Fx().rain.enabled = false;
}
