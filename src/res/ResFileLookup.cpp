// ResFileLookup: downloaded-over-packed lookup of files-cache paths.
#include "src/res/ResFileLookup.h"

#include <filesystem>
#include <system_error>

#include "engine/io/Paths.h"
#include "src/core/GlobalPath.h"
#include "src/core/QelUtils.h"

namespace Qel {
namespace {

// The confined path of `relative` under `root`, or the refusal.
Eng::Result<std::string> Under(const std::string& root, const std::string& relative) {
    auto p = Eng::ConfinedPath(root, relative);
    if (!p.ok()) return Eng::Fail(p.error());
    return p.value().string();
}

bool IsFile(const std::string& path) {
    // The error_code form does not throw; a file that cannot be examined counts as absent, and the
    // lookup moves on to the packed one.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

Eng::Result<std::string> ResFileLookup::FindFilePath(const std::string& relative) {
    auto downloaded = Under(GlobalPath::GetDataFilesCachePath(false), relative);
    // A refused path ends the lookup here and is not tried under the packed root.
    if (!downloaded.ok()) return downloaded;
    if (IsFile(downloaded.value())) return downloaded;
    // The packed path is returned without checking that the file exists, so success means an
    // allowed path, not a present file.
    return Under(GlobalPath::GetAssetsFilesCachePath(false), relative);
}

Eng::Result<std::string> ResFileLookup::FindFileUrl(const std::string& relative) {
    auto path = FindFilePath(relative);
    // Passes the refusal on unchanged, before the address prefix is added.
    if (!path.ok()) return path;
    return GlobalPath::FILE_REQUEST_PRE + path.value();
}

std::string ResFileLookup::BundleFileName(const std::string& relative) {
    return relative + QelUtils::getSpineSuffix(true);
}

Eng::Result<std::string> ResFileLookup::FindBundlePath(const std::string& relative) {
    // The suffix is added before the lookup, so confinement and the existence test both apply to
    // the full file name.
    const std::string file = BundleFileName(relative);
    auto downloaded = Under(GlobalPath::GetDataFilesCachePath(false), file);
    if (!downloaded.ok()) return downloaded;
    if (IsFile(downloaded.value())) return downloaded;
    return Under(GlobalPath::GetAssetsFilesCachePath(false), file);
}

}  // namespace Qel
