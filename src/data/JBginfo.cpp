// JBginfo's derived values.
#include "src/data/JBginfo.h"

#include "src/data/DataPaths.h"
#include "src/data/IDataContext.h"

namespace Qel {

// Tells real background files from marker words and resolves them against the files cache.
bool JBginfo::HasBg() const {
    return !bgfile.empty() && bgfile != "clear" && bgfile != "black" && bgfile != "white" &&
           bgfile != "follow";
}

std::string JBginfo::BGFilePath() const {
    // JoinOrEmpty would turn an empty name into the cache root.
    if (bgfile.empty()) return bgfile;
    return DataPaths::JoinOrEmpty(DataContext::FilesCachePath(true), bgfile, "bgfile");
}

}  // namespace Qel
