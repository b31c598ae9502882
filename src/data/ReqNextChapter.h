// ReqNextChapter: the encrypted payload of the next-chapter command.
#pragma once

#include <string>

#include "src/data/Reflect.h"

namespace Qel {

struct ReqNextChapter {
    int chapterid = 0;       // the chapter just finished
    int lineid = 0;          // always 0
    std::string time = "0";  // the client's server time stamp as decimal text (never set: "0")

    QEL_RECORD(ReqNextChapter, chapterid, lineid, time)
};

}  // namespace Qel
