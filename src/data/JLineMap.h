// JLineMap: a story line (no package holds it; kept for the server's answers).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/data/JGoodMap.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JLineMap {
    int lineid = 0;                                  // line id
    int type = 0;                                    // kind
    int novelid = 0;                                 // novel
    int roleid = 0;                                  // role
    int index = 0;                                   // order
    std::string title;                               // title
    std::vector<int> chapterids;                     // chapters of the line
    std::vector<std::shared_ptr<JGoodInfo>> reward;  // reward goods

    int ModelId() const { return lineid; }

    QEL_RECORD(JLineMap, lineid, type, novelid, roleid, index, title, chapterids, reward)
};

}  // namespace Qel
