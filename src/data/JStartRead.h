// JStartRead: where to read next (answer of start-read, next-chapter and branch check).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/data/JShowinfo.h"
#include "src/data/Reflect.h"

namespace Qel {

// How the story has finished.
enum class eFinishType : int32_t {
    None = 0,
    FINISH_TYPE_PAUSE = 1,
    FINISH_TYPE_BRANCH = 2,
    FINISH_TYPE_ALL = 3
};

struct JStartRead {
    std::shared_ptr<JShowinfo> showinfo;         // where to read; null or chapterid <= 0 is an ending
    std::vector<int> unlockrole;                 // roles already unlocked
    int resulttype = 0;                          // 1: return from a side branch to the main line
    eFinishType finishtype = eFinishType::None;  // kind of ending
    std::string finishtitle;                     // carried
    std::string finishintro;                     // text shown at an ending

    QEL_RECORD(JStartRead, showinfo, unlockrole, resulttype, finishtype, finishtitle, finishintro)
};

}  // namespace Qel
