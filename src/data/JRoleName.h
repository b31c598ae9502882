// JRoleName: a role's current display name for this player, as the server keeps it.
#pragma once

#include <string>

#include "src/data/Reflect.h"

namespace Qel {

struct JRoleName {
    int roleid = 0;        // role
    std::string rolename;  // the name this player sees
    int level = 0;         // carried

    // The record itself when it names a role, else null.
    const JRoleName* isNotNull() const { return roleid > 0 ? this : nullptr; }
    bool operator==(const JRoleName& o) const { return roleid == o.roleid; }

    QEL_RECORD(JRoleName, roleid, rolename, level)
};

}  // namespace Qel
