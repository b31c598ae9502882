// JEffect: the screen transition and add-on effects that start with a content item.
#pragma once

#include <cstdint>
#include <vector>

#include "src/data/Reflect.h"

namespace Qel {

// Screen transition; 0 means none.
enum class eOverType : int32_t {
    None = 0,
    TYPE_WHITE_SLOW = 1,
    TYPE_BLACK_SLOW = 2,
    TYPE_WHITE_FAST = 3,
    TYPE_BLACK_FAST = 4,
    TYPE_WHITE_PUSH = 5,
    TYPE_BLACK_PUSH = 6,
    TypeOpenUP = 7,
};

// Direction of a pushing transition.
enum class eOverTo : int32_t {
    None = 0,
    Right = 1,
    Left = 2,
    Up = 3,
    Down = 4,
    UpDownMerge = 5,
    UpDownExpand = 6
};

// Add-on screen effects.
enum class eAddonType : int32_t {
    None = 0,
    TYPE_SHAKRE = 1,
    TYPE_WHITE_SHAKE = 2,
    TYPE_BLACK_SHAKE = 3,
    TYPE_OPEN_EYE = 4,
    TypeMovie = 5,
    Clear = 6,
    GrayScale = 7,
    Drunk = 8,
};

struct JEffect {
    eOverType over = eOverType::None;  // transition
    eOverTo overto = eOverTo::None;    // transition direction
    std::vector<eAddonType> addon;     // add-on effects, in order

    QEL_RECORD(JEffect, over, overto, addon)
};

}  // namespace Qel
