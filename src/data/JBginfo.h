// JBginfo: the background of a content item, and the animation enumerations shared with
// the role portraits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/data/Reflect.h"

namespace Qel {

// Scale or slide animation of a background or portrait.
enum class eBGDynamicType : int32_t { TYPE_NULL = 0, TYPE_ENLARGE = 1, TYPE_SHRINK = 2, TYPE_MOVE = 3 };
// Slide direction.
enum class eMoveDirect : int32_t { TYPE_NULL = 0, RIGHT = 1, LEFT = 2, UP = 3, DOWN = 4 };

struct JBginfo {
    int bgid = 0;        // background id
    std::string bgfile;  // picture/video file, or follow/clear/black/white; empty: no change
    eBGDynamicType showtype = eBGDynamicType::TYPE_NULL;  // animation kind
    std::vector<int> focus;                               // focus point (x, y) of a scale animation
    float initrate = 0;                                   // starting scale; 0 and 1 are the normal scale
    float rate = 0;                                       // target scale, or the slide range scale when > 1
    eMoveDirect moveto = eMoveDirect::TYPE_NULL;          // slide direction
    int distance = 0;                                     // carried, not read
    float time = 0;                                       // animation duration, seconds

    int foucsX() const { return focus.size() == 2 ? focus[0] : 0; }
    int foucsY() const { return focus.size() == 2 ? focus[1] : 0; }
    bool isNull() const { return bgfile.empty(); }
    bool IsNotNull() const { return !bgfile.empty(); }
    // A real picture or video (not empty and none of the markers).
    bool HasBg() const;
    // The file in the files cache ("file://" form); bgfile itself when empty; "" (logged)
    // when bgfile would leave the cache.
    std::string BGFilePath() const;

    QEL_RECORD(JBginfo, bgid, bgfile, showtype, focus, initrate, rate, moveto, distance, time)
};

}  // namespace Qel
