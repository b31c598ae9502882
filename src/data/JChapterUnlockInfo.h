// JChapterUnlockInfo: the chapters and options the player has opened (answer of the
// chapter-unlock command), with JChatperPointInfo, one chosen option.
#pragma once

#include <memory>
#include <vector>

#include "src/data/JChapterInfo.h"
#include "src/data/JShowinfo.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JChatperPointInfo {
    int rid = 0;          // record id
    int uid = 0;          // user
    int chapterid = 0;    // chapter
    int conid = 0;        // item that carries the option
    int opid = 0;         // the option
    int opchapterid = 0;  // chapter the option leads to

    bool operator==(const JChatperPointInfo& o) const { return opid == o.opid; }

    QEL_RECORD(JChatperPointInfo, rid, uid, chapterid, conid, opid, opchapterid)
};

struct JChapterUnlockInfo {
    int endnum = 0;                                           // endings of the story
    int uendnum = 0;                                          // endings the player reached
    float progress = 0;                                       // share of the requested chapter opened, 0..1
    std::shared_ptr<JShowinfo> storeinfo;                     // saved reading position; may be null
    std::vector<std::shared_ptr<JChatperPointInfo>> options;  // options chosen in the requested chapter
    std::vector<std::shared_ptr<JChapterInfo>> openchapters;  // chapters opened

    QEL_RECORD(JChapterUnlockInfo, endnum, uendnum, progress, storeinfo, options, openchapters)
};

}  // namespace Qel
