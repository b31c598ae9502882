// JShowinfo's main-line chapter lookup.
#include "src/data/JShowinfo.h"

#include "src/data/IDataContext.h"
#include "src/data/JReadDataMaps.h"

namespace Qel {

// Without loaded reading data chapterid stands as its own root; a root that is found is returned
// as is, not followed further.
int JShowinfo::RootChapterID() const {
    const JReadDataMaps* maps = DataContext::ReadMaps();
    if (!maps) return chapterid;
    auto chapter = maps->ChapterContainer().GetMapDataById(chapterid, true);
    if (chapter && chapter->rootchapterid != 0) return chapter->rootchapterid;
    return chapterid;
}

}  // namespace Qel
