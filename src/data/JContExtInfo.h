// JContExtInfo: extras of game, panorama and phone content items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/data/Reflect.h"

namespace Qel {

// Kind of door of the door mini game.
enum class eDoorType : int32_t { None = 0, Normal = 1, Push = 2, Double = 3 };
// Difficulty of the escape run game.
enum class eRunGameLevel : int32_t { None = 0, Easy = 1, Medium = 2, Diffcult = 3 };

struct JContExtInfo {
    int sceneid = 0;                                // panorama scene of a panorama item
    eDoorType doortype = eDoorType::None;           // door kind of a door item
    int doorstyle = 0;                              // door look of a door item
    int phonetype = 0;                              // 1 opens the phone screen in call mode
    eRunGameLevel gamelevel = eRunGameLevel::None;  // run game difficulty
    int gametime = 0;                               // run game duration, seconds
    int gamenum = 0;                                // run game count
    float ghostrate = 0;                            // run game ghost rate; see GhostRate
    std::vector<int> ghostpos;                      // run game ghost positions
    std::string imgback;                            // run game background picture
    int stop = 0;                                   // 1 stops every playing sound effect at the item

    // The ghost rate, 0.1 when none is set.
    float GhostRate() const { return ghostrate <= 0 ? 0.1f : ghostrate; }

    QEL_RECORD(JContExtInfo, sceneid, doortype, doorstyle, phonetype, gamelevel, gametime, gamenum, ghostrate,
               ghostpos, imgback, stop)
};

}  // namespace Qel
