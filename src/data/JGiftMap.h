// JGiftMap: a gift record (no package or answer holds it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/data/JGoodMap.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JGiftMap {
    int giftid = 0;                                     // gift id
    int goodsid = 0;                                    // good
    int type = 0;                                       // kind
    std::string intro;                                  // description
    std::vector<std::shared_ptr<JGoodInfo>> sublist;    // contents
    std::vector<std::shared_ptr<JGoodInfo>> extlist;    // extra contents
    std::vector<std::shared_ptr<JGoodInfo>> totallist;  // all contents
    int maxnum = 0;                                     // maximum count
    int extnum = 0;                                     // extra count
    int uptime = 0;                                     // updated at
    int addtime = 0;                                    // added at
    int status = 0;                                     // status
    int remainday = 0;                                  // days left

    int ModelId() const { return giftid; }

    QEL_RECORD(JGiftMap, giftid, goodsid, type, intro, sublist, extlist, totallist, maxnum, extnum, uptime,
               addtime, status, remainday)
};

}  // namespace Qel
