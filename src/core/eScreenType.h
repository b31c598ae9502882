// eScreenType: classes of screen aspect ratio (UI root width / height).
#pragma once

namespace Qel {

enum class eScreenType { MSmall = 0, Small169 = 1, Midlle189 = 2, Hight1959 = 3, MHight = 4 };

}  // namespace Qel
