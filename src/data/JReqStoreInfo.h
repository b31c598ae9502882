// JReqStoreInfo: the saved reading position as sent to the server.
#pragma once

#include <string>

#include "src/data/JSkyinfo.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JReqStoreInfo {
    std::string title;                              // title
    int novelid = 0;                                // novel (1010)
    int chapterid = 0;                              // chapter
    int conid = 0;                                  // item
    int conindex = 0;                               // item index
    int index = 0;                                  // index
    int storeid = 0;                                // save slot
    int bgid = 0;                                   // background
    eWeatherType skyid = eWeatherType::TYPE_CLEAR;  // weather
    int bgmid = 0;                                  // music
    std::string cont;                               // text

    QEL_RECORD(JReqStoreInfo, title, novelid, chapterid, conid, conindex, index, storeid, bgid, skyid, bgmid,
               cont)
};

}  // namespace Qel
