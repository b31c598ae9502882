// Display names of roles: the player's renames win over the package.
#include "src/data/RoleNames.h"

#include "src/data/IDataContext.h"
#include "src/data/JGameDataMaps.h"
#include "src/data/JUserData.h"

namespace Qel {

std::string RoleNames::DisplayName(int roleid) {
    return DisplayName(roleid, DataContext::UserData(), DataContext::BaseMaps());
}

// The first openroles entry with this id decides, even if its rolename is empty, and `maps` is
// then not consulted. Null entries are skipped. An id found in neither source gives an empty
// string.
std::string RoleNames::DisplayName(int roleid, const JUserData* user, const JGameDataMaps* maps) {
    if (user) {
        for (const auto& open : user->openroles)
            if (open && open->roleid == roleid) return open->rolename;
    }
    if (!maps) return {};
    auto role = maps->RoleContainer().GetMapDataById(roleid, true);
    return role ? role->rolename : std::string();
}

}  // namespace Qel
