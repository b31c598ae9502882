// DataPaths: joins a relative path that comes from data (a chapter file, a package name,
// a background picture) to its root, refusing anything that could leave the root.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Qel {

class DataPaths {
public:
    // Ok when `relative` is a plain relative path: not empty, not absolute (no leading
    // separator, no drive letter), no ".." component; "/" and "\\" both separate.
    static Eng::Status CheckRelative(std::string_view relative);
    // `root` + `relative` (the root itself for an empty one), or an error naming
    // `relative` and `what` it is.
    static Eng::Result<std::string> Join(std::string_view root, std::string_view relative,
                                         std::string_view what);
    // As Join, but a refused path is logged and gives "".
    static std::string JoinOrEmpty(std::string_view root, std::string_view relative, std::string_view what);
    // As JoinOrEmpty for a file-system root: through Eng::ConfinedPath, which also refuses
    // a symlink that leads out of the root.
    static std::string FileOrEmpty(std::string_view root, std::string_view relative, std::string_view what);
};

}  // namespace Qel
