// JConInfo's choice test and role lookup.
#include "src/data/JConInfo.h"

#include "src/data/IDataContext.h"
#include "src/data/JGameDataMaps.h"

namespace Qel {

bool JConInfo::HasOption() const {
    // A kind above None with an empty list doesn't count as a choice.
    return static_cast<int>(optype) > 0 && !optionlist.empty();
}

std::shared_ptr<JRoleMap> JConInfo::GetRoleData() const {
    if (!mRoleLooked) {
        const JGameDataMaps* maps = DataContext::BaseMaps();
        // Returns with mRoleLooked still false, so a later call tries again; once the search has
        // run, even a null result is kept.
        if (!maps) return nullptr;
        mRoleData = maps->RoleContainer().GetMapDataById(roleid, true);
        mRoleLooked = true;
    }
    return mRoleData;
}

}  // namespace Qel
