// JChapterMap's role lookup and content file path.
#include "src/data/JChapterMap.h"

#include "src/data/DataPaths.h"
#include "src/data/IDataContext.h"
#include "src/data/JChapterInfo.h"
#include "src/data/JGameDataMaps.h"

namespace Qel {

// Looks up the chapter's role in the base package, giving null while that is not loaded, and
// resolves its content file against the files cache. An empty confile resolves to the cache root
// itself.
std::shared_ptr<JRoleMap> JChapterMap::RoleMap() const {
    const JGameDataMaps* maps = DataContext::BaseMaps();
    return maps ? maps->RoleContainer().GetMapDataById(roleid, true) : nullptr;
}

std::string JChapterMap::SavePath() const {
    return DataPaths::JoinOrEmpty(DataContext::FilesCachePath(true), confile, "confile");
}

std::string JChapterMap::ContentFilePath() const {
    return DataPaths::FileOrEmpty(DataContext::FilesCachePath(false), confile, "confile");
}

}  // namespace Qel
