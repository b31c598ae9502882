// GlobalPath: the table of the game's directories. Every downloaded file lives under
// the data directory + /CS/FilesCache/; the packed assets are read-only.
#pragma once

#include <string>

class GlobalPath {
public:
    static inline std::string DataDirectoryPath;  // persistent writable directory, no trailing separator
    static inline std::string AssetsDirectory;    // read-only packed assets, no trailing separator
    static constexpr const char* FilesCachePath = "FilesCache";
    static constexpr const char* FILE_REQUEST_PRE = "file://";

    // Takes the data and assets directories from the engine's path rules.
    static void InitPath();
    // Sets both directories explicitly (tests, embedding).
    static void InitPath(std::string dataDir, std::string assetsDir);

    // data directory + /; created when missing; "file://" in front when `isRequest`.
    static std::string GetDataDirectoryPath(bool isRequest = false);
    static std::string GetLocalResPath(bool isRequest = false) { return GetDataDirectoryPath(isRequest); }
    // data directory + /CS/
    static std::string DataLanguageDirectory();
    // data directory + /CS/FilesCache/; created when missing; "file://" in front when `isRequest`.
    static std::string GetDataFilesCachePath(bool isRequest = false);
    static std::string GetLocalResFileCachePath(bool isRequest = false) {
        return GetDataFilesCachePath(isRequest);
    }
    // assets directory + / (the argument is not used).
    static std::string GetAssetsPath(bool isRequest = false);
    // assets directory + /CS/
    static std::string AeetsLanguageDirectory();
    // assets directory + /CS/FilesCache/ (no prefix, argument not used).
    static std::string GetAssetsFilesCachePath(bool isRequest = false);
    // data directory + /CS.zip
    static std::string FilesCacheFullPath();
    // CS/FilesCache/ (no leading separator)
    static std::string GetLanguageFileCacheName();
};
