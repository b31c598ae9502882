// JPackConfigInfo's package paths.
#include "src/data/JPackConfigInfo.h"

#include "src/data/DataPaths.h"
#include "src/data/IDataContext.h"

namespace Qel {

std::string JPackConfigInfo::MapPath() const {
    // Built from the current BaseDat on every call, so a changed name or cache folder takes effect
    // without any cached path to reset.
    return DataPaths::FileOrEmpty(DataContext::FilesCachePath(false), BaseDat, "BaseDat");
}

std::string JPackConfigInfo::ReadMapPath() const {
    return DataPaths::FileOrEmpty(DataContext::FilesCachePath(false), ReadDat, "ReadDat");
}

}  // namespace Qel
