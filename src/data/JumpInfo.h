// JumpInfo: a jump request to the reading panel.
#pragma once

#include "src/data/Reflect.h"

namespace Qel {

struct JumpInfo {
    int ChapterID = 0;        // chapter to jump to
    int ConID = 0;            // item to start at; 0 is the chapter start
    bool AsyncStore = false;  // false: a replay, the position is not synchronised

    QEL_RECORD(JumpInfo, ChapterID, ConID, AsyncStore)
};

}  // namespace Qel
