// JSkyinfo: the weather record of a content item, and the weather kinds.
#pragma once

#include <cstdint>
#include <string>

#include "src/data/Reflect.h"

namespace Qel {

// Weather kinds; TYPE_NULL marks a weather record without a kind.
enum class eWeatherType : int32_t {
    TYPE_NULL = -2,
    TYPE_FOLLOW = -1,
    TYPE_CLEAR = 0,
    TYPE_SUNSHINE = 1,
    TYPE_START_NIGHT = 2,
    TYPE_SNOW = 3,
    TYPE_RAIN = 4,
    TYPE_FOG = 5,
    TYPE_FOG_LARGE = 6,
    TYPE_GRAY = 7,
    TYPE_DRUNK = 8,
    TYPE_GRAY_FOG = 9,
    TYPE_GREEN = 10,
    TYPE_RED_ORANGE = 11,
    TYPE_RAINSTORM_NORMAL = 12,
    TYPE_RAINSTORM_SLOW = 13,
};

struct JSkyinfo {
    eWeatherType skyid = eWeatherType::TYPE_NULL;  // weather kind; TYPE_NULL when the key is missing
    int zindex = 0;                                // carried, not read
    std::string skyfile;                           // carried, not read

    // Whether a real weather is set.
    bool HasSky() const { return static_cast<int>(skyid) > 0; }

    QEL_RECORD(JSkyinfo, skyid, zindex, skyfile)
};

}  // namespace Qel
