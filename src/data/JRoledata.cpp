// JRoleDataInfo's role lookup and portrait path.
#include "src/data/JRoledata.h"

#include "src/data/IDataContext.h"
#include "src/data/JGameDataMaps.h"
#include "src/data/JRoleMap.h"

namespace Qel {

// Resolves a stage entry's role once and keeps the result, even a miss, so a missing role is
// logged once; the portrait path needs it only without an own spinecover.
std::shared_ptr<JRoleMap> JRoleDataInfo::RoleMap() const {
    if (roleid <= 0) return nullptr;
    if (!mRoleLooked) {
        const JGameDataMaps* maps = DataContext::BaseMaps();
        if (!maps) return nullptr;  // not loaded yet: look again next time
        mRoleMap = maps->RoleContainer().GetMapDataById(roleid, true);
        // A roleid changed after this still gets the earlier role.
        mRoleLooked = true;
    }
    return mRoleMap;
}

std::string JRoleDataInfo::SpinePath() const {
    if (!spinecover.empty()) return RemoveSpineSuffix(spinecover);
    auto role = RoleMap();
    if (!role || role->spinecover.empty()) return {};
    return RemoveSpineSuffix(role->spinecover);
}

}  // namespace Qel
