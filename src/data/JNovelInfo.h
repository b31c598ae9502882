// JNovelInfo: the novel's state for this player (answer of the novel-info command).
#pragma once

#include <memory>
#include <string>

#include "src/data/JRoledata.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JNovelInfo {
    int novelid = 0;                          // novel
    int roleid = 0;                           // role
    std::string title;                        // title
    std::string intro;                        // description
    int words = 0;                            // word count
    int addtime = 0;                          // added at
    int resversion = 0;                       // resource version
    int status = 0;                           // status
    std::shared_ptr<JRoleDataInfo> leadrole;  // lead role
    int isreading = 0;                        // 1 when a reading position is saved
    int iscomplete = 0;                       // 1 when completed

    QEL_RECORD(JNovelInfo, novelid, roleid, title, intro, words, addtime, resversion, status, leadrole,
               isreading, iscomplete)
};

}  // namespace Qel
