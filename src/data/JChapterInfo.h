// JChapterInfo: the server's state of one chapter for this player.
#pragma once

#include <memory>

#include "src/data/JChapterMap.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JChapterInfo {
    int taskid = 0;                        // task
    int lineid = 0;                        // story line
    int chapterid = 0;                     // chapter
    int roleid = 0;                        // role
    int islock = 0;                        // 1 while locked
    int iscomplete = 0;                    // 1 once completed
    std::shared_ptr<JChapterMap> MapData;  // the chapter record, may be absent

    bool isNotNull() const { return chapterid > 0; }

    QEL_RECORD(JChapterInfo, taskid, lineid, chapterid, roleid, islock, iscomplete, MapData)
};

}  // namespace Qel
