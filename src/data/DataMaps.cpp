// The lazily built lookup containers of both package roots.
#include "src/data/JGameDataMaps.h"
#include "src/data/JReadDataMaps.h"

namespace Qel {
namespace {
// Builds each lookup container from its record array on the first request and returns that same
// container afterwards. The accessors of both package roots only pair a slot with its array and
// leave the rest to Lazy.
template <class T>
const MapContainer<T>& Lazy(std::optional<MapContainer<T>>& slot,
                            const std::vector<std::shared_ptr<T>>& array) {
    // A filled slot is never rebuilt here, so fill the array before the first lookup. This writes
    // even though the accessors are const, so first calls from several threads need outside
    // ordering.
    if (!slot) slot.emplace(array);
    return *slot;
}
}  // namespace

const MapContainer<JRoleMap>& JGameDataMaps::RoleContainer() const {
    return Lazy(mRoles, roles);
}
const MapContainer<JGoodMap>& JGameDataMaps::GoodContainer() const {
    return Lazy(mGoods, goods);
}
const MapContainer<JPanoramaInfo>& JGameDataMaps::PanoramaContainer() const {
    return Lazy(mScenes, scenes);
}
const MapContainer<JPanoramaPropInfo>& JGameDataMaps::PropContainer() const {
    return Lazy(mProps, proslist);
}

const MapContainer<JChapterMap>& JReadDataMaps::ChapterContainer() const {
    return Lazy(mChapters, chapters);
}
const MapContainer<JBranchMap>& JReadDataMaps::BranchContainer() const {
    return Lazy(mBranches, branchs);
}
const MapContainer<JChapterStructMap>& JReadDataMaps::ChapterStructContainer() const {
    return Lazy(mStructs, chapterstruct);
}
const MapContainer<JConInfo>& JReadDataMaps::ReplyConsContainer() const {
    return Lazy(mReplies, replies);
}

}  // namespace Qel
