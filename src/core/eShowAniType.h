// eShowAniType: the show animations of UIAniPanel.
#pragma once

namespace Qel {

enum class eShowAniType { Null = 0, Fade = 1, RightIn = 2, LeftIn = 3, TopIn = 4, BottomIn = 5 };

}  // namespace Qel
