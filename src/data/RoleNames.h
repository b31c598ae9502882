// RoleNames: a role's current display name for this player: the rolename of the player's
// openroles entry when there is one, else the role record's rolename.
#pragma once

#include <string>

namespace Qel {

struct JUserData;
struct JGameDataMaps;

class RoleNames {
public:
    // Through the installed data context (player data and base package).
    static std::string DisplayName(int roleid);
    // With explicit sources (either may be null); "" when neither names the role.
    static std::string DisplayName(int roleid, const JUserData* user, const JGameDataMaps* maps);
};

}  // namespace Qel
