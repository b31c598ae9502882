// Download paths of an update archive.
#include "src/data/JCheckUpdate.h"

#include "src/data/DataPaths.h"
#include "src/data/IDataContext.h"

namespace Qel {

std::string JResChildInfo::SavePath() const {
    if (resname.empty()) return {};
    return DataPaths::FileOrEmpty(DataContext::FilesCachePath(false), resname, "resname");
}

std::string JResChildInfo::SaveTempPath() const {
    if (resname.empty() || !DataPaths::CheckRelative(resname).ok()) return SavePath();
    // "temp_" goes before the file name, so a resname in a subfolder keeps its folder.
    std::string name = resname;
    std::size_t slash = name.find_last_of("/\\");
    name.insert(slash == std::string::npos ? 0 : slash + 1, "temp_");
    return DataPaths::FileOrEmpty(DataContext::FilesCachePath(false), name, "resname");
}

}  // namespace Qel
