// JUserData: the player's account data (answer of the user-data command), with JGameData.
#pragma once

#include <memory>
#include <vector>

#include "src/data/JRoleName.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JGameData {
    int uid = 0;   // user
    int coin = 0;  // coins

    QEL_RECORD(JGameData, uid, coin)
};

struct JUserData {
    std::shared_ptr<JGameData> gamedata;                // account figures
    std::vector<std::shared_ptr<JRoleName>> openroles;  // roles opened, with their display names

    QEL_RECORD(JUserData, gamedata, openroles)
};

}  // namespace Qel
