// The directory table over the engine's data and assets directories.
#include "src/core/GlobalPath.h"

#include <filesystem>
#include <system_error>

#include "engine/io/Paths.h"
#include "src/core/JLog.h"
#include "src/core/LanguageTxt.h"

namespace {

// preferred_separator is a wchar_t on Windows, so it is narrowed to char for use in std::string
// paths.
constexpr char SEP = static_cast<char>(std::filesystem::path::preferred_separator);

// "/data//" becomes "/data", while the size check keeps a lone "/" from turning into an empty
// path.
std::string WithoutTrailingSeparator(std::string dir) {
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == SEP)) dir.pop_back();
    return dir;
}

void EnsureDirectory(const std::string& dir) {
    std::error_code ec;
    // The error_code overload reports failure without throwing, and a directory that already
    // exists is no error. After a failure the callers still return the path.
    std::filesystem::create_directories(dir, ec);
    if (ec) Qel::JLog::E("无法创建目录 " + dir + ": " + ec.message());
}

std::string Request(bool isRequest, const std::string& path) {
    return isRequest ? GlobalPath::FILE_REQUEST_PRE + path : path;
}

}  // namespace

using Qel::JLog;

void GlobalPath::InitPath() {
    InitPath(Eng::Paths::DataDir().string(), Eng::Paths::AssetsDir().string());
}

void GlobalPath::InitPath(std::string dataDir, std::string assetsDir) {
    // The other path functions build on these two strings, so InitPath must run before them.
    // Trimming here lets them add exactly one separator.
    DataDirectoryPath = WithoutTrailingSeparator(std::move(dataDir));
    AssetsDirectory = WithoutTrailingSeparator(std::move(assetsDir));
}

std::string GlobalPath::GetDataDirectoryPath(bool isRequest) {
    EnsureDirectory(DataDirectoryPath);
    return Request(isRequest, DataDirectoryPath + SEP);
}

std::string GlobalPath::DataLanguageDirectory() {
    // Only builds the text; GetDataFilesCachePath creates the directory, including this level of
    // it.
    return DataDirectoryPath + SEP + Qel::LanguageTxt::Current() + SEP;
}

std::string GlobalPath::GetDataFilesCachePath(bool isRequest) {
    const std::string dir = DataLanguageDirectory() + FilesCachePath + SEP;
    EnsureDirectory(dir);
    return Request(isRequest, dir);
}

std::string GlobalPath::GetAssetsPath(bool) {
    // Nothing is created here, unlike in the data directory getters, because the assets are
    // read-only.
    return AssetsDirectory + SEP;
}

std::string GlobalPath::AeetsLanguageDirectory() {
    return AssetsDirectory + SEP + Qel::LanguageTxt::Current() + SEP;
}

std::string GlobalPath::GetAssetsFilesCachePath(bool) {
    return AeetsLanguageDirectory() + FilesCachePath + SEP;
}

std::string GlobalPath::FilesCacheFullPath() {
    // The archive sits beside the language directory, not inside it: "/data/CS.zip" next to
    // "/data/CS/".
    return DataDirectoryPath + SEP + Qel::LanguageTxt::Current() + ".zip";
}

std::string GlobalPath::GetLanguageFileCacheName() {
    return Qel::LanguageTxt::Current() + SEP + FilesCachePath + SEP;
}
