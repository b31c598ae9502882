// JAmmountmentInfo: an announcement (answer of the announcement command).
#pragma once

#include <string>

#include "src/data/Reflect.h"

namespace Qel {

struct JAmmountmentInfo {
    int aid = 0;          // announcement id
    int novelid = 0;      // novel
    int cid = 0;          // category
    std::string title;    // title
    std::string intro;    // summary
    std::string tags;     // tags
    std::string content;  // text
    int hits = 0;         // views
    int sort = 0;         // order
    int addtime = 0;      // added at
    int status = 0;       // status

    QEL_RECORD(JAmmountmentInfo, aid, novelid, cid, title, intro, tags, content, hits, sort, addtime, status)
};

}  // namespace Qel
