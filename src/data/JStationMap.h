// JStationMap: a station record (no package or answer holds it).
#pragma once

#include <string>
#include <vector>

#include "src/data/Reflect.h"

namespace Qel {

struct JStationMap {
    int stationid = 0;              // station id
    int novelid = 0;                // novel
    int iconid = 0;                 // icon
    std::string title;              // title
    std::string intro;              // description
    int roleid = 0;                 // role
    int addtime = 0;                // added at
    int status = 0;                 // status
    std::vector<std::string> imgs;  // pictures

    int ModelId() const { return stationid; }

    QEL_RECORD(JStationMap, stationid, novelid, iconid, title, intro, roleid, addtime, status, imgs)
};

}  // namespace Qel
