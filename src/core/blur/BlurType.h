// BlurType: how a backdrop is blurred: a continuous blur of the camera image, or one
// blurred copy of the screen handed to a callback (what every backdrop uses).
#pragma once

namespace Qel {

enum class BlurType { Normal = 0, ScreenShot = 1 };

}  // namespace Qel
