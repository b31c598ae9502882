// Download paths of an update archive.
#include "src/data/JCheckUpdate.h"

#include "src/data/DataPaths.h"
#include "src/data/IDataContext.h"

namespace Qel {

// Places an archive and its partial download in the files cache, with no path for an unnamed
// archive.
std::string JResChildInfo::SavePath() const {
    if (resname.empty()) return {};
    return DataPaths::FileOrEmpty(DataContext::FilesCachePath(false), resname, "resname");
}

std::string JResChildInfo::SaveTempPath() const {
    // Without this check the prefix alone would pass as a file name.
    if (resname.empty()) return {};
    return DataPaths::FileOrEmpty(DataContext::FilesCachePath(false), "temp_" + resname, "resname");
}

}  // namespace Qel
