// Eng::UILayer: the layers under the UI root, back to front.
#pragma once

namespace Eng {

enum class UILayer {
    Background = 0,  // scenes behind every panel (the panorama)
    Common = 1,      // screens
    Popup = 2,       // popups, toasts, the input mask
};

inline constexpr int UI_LAYER_COUNT = 3;

}  // namespace Eng
