// ResFileLookup: where the file behind a relative files-cache path is read from. A
// downloaded file (data directory's files cache) always wins over the one packed with the
// application (assets directory's files cache). Relative paths from content are confined
// to their root.
#pragma once

#include <string>

#include "engine/core/Result.h"

namespace Qel {

class ResFileLookup {
public:
    // The address to request for `relative`: "file://" + the downloaded file when it
    // exists, else the packed file's path (also as a "file://" address, which is how local
    // files are read). Fails for a path that would leave the files cache.
    static Eng::Result<std::string> FindFileUrl(const std::string& relative);
    // The file for `relative` as a plain path (players that open regular files only): the
    // downloaded file when it exists, else the packed one.
    static Eng::Result<std::string> FindFilePath(const std::string& relative);
    // The bundle's file for `relative`: relative + "." + suffix + platform letter, downloaded
    // when it exists, else packed (a plain path, not an address).
    static Eng::Result<std::string> FindBundlePath(const std::string& relative);
    // relative + "." + the bundle suffix + the platform letter.
    static std::string BundleFileName(const std::string& relative);
};

}  // namespace Qel
