// JBranchMap: a branch of the reading data package (carried; no flow reads it).
#pragma once

#include <string>
#include <vector>

#include "src/data/JChapterMap.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JBranchMap {
    int branchid = 0;                            // branch id
    eBranchType type = eBranchType::BRANCH_NOR;  // kind of branch
    int novelid = 0;                             // novel
    int chapterid = 0;                           // chapter
    int conid = 0;                               // item
    std::string title;                           // title
    int level = 0;                               // level
    std::vector<int> chapterids;                 // chapters of the branch

    int ModelId() const { return branchid; }

    QEL_RECORD(JBranchMap, branchid, type, novelid, chapterid, conid, title, level, chapterids)
};

}  // namespace Qel
