// JOptionResult: what a committed choice leads to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/data/JShowinfo.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JOptionResult {
    std::string title;                    // carried
    int answertype = 0;                   // carried
    std::vector<int> replyconids;         // reply items shown right after the choice, in order
    std::shared_ptr<JShowinfo> showinfo;  // chapterid > 0: reading continues there after the replies

    // No replies and no position.
    bool isNull() const { return replyconids.empty() && !showinfo; }

    QEL_RECORD(JOptionResult, title, answertype, replyconids, showinfo)
};

}  // namespace Qel
