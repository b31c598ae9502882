// JRoleMap's derived paths; role lookups go through the installed data context.
#include "src/data/JRoleMap.h"

#include "src/data/DataPaths.h"
#include "src/data/IDataContext.h"
#include "src/data/JGameDataMaps.h"

namespace Qel {

// Turns a role's asset fields into paths: pictures are joined to the files cache folder, while
// covers stay bare asset names with "_spine" cut out and can fall back to the base data's record.
std::string RemoveSpineSuffix(std::string text) {
    static constexpr std::string_view MARK = "_spine";
    // The search resumes at the cut, so adjacent marks go too: "hero_spine_spine" is cut twice at
    // 4, leaving "hero".
    for (std::size_t pos = text.find(MARK); pos != std::string::npos; pos = text.find(MARK, pos))
        text.erase(pos, MARK.size());
    return text;
}

std::string JRoleMap::SavatarPath() const {
    return DataPaths::JoinOrEmpty(DataContext::FilesCachePath(true), savatar, "savatar");
}
std::string JRoleMap::AvatarPath() const {
    return DataPaths::JoinOrEmpty(DataContext::FilesCachePath(true), avatar, "avatar");
}
std::string JRoleMap::ImgPath() const {
    return DataPaths::JoinOrEmpty(DataContext::FilesCachePath(true), img, "img");
}

namespace {
std::string CoverOf(const JRoleMap& role, std::string JRoleMap::*field) {
    // Checked first, so a record without a valid id yields "" even when its own cover is filled.
    if (role.roleid <= 0) return {};
    if (!(role.*field).empty()) return RemoveSpineSuffix(role.*field);
    const JGameDataMaps* maps = DataContext::BaseMaps();
    if (!maps) return {};
    // `true` logs a missing role.
    auto found = maps->RoleContainer().GetMapDataById(role.roleid, true);
    if (!found || (found.get()->*field).empty()) return {};
    return RemoveSpineSuffix(found.get()->*field);
}
}  // namespace

std::string JRoleMap::SpinePath() const {
    return CoverOf(*this, &JRoleMap::spinecover);
}
std::string JRoleMap::SCoverPath() const {
    return CoverOf(*this, &JRoleMap::smallcover);
}

}  // namespace Qel
