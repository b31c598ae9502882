// Qel::Server::ReleaseManifest: the current release as the server announces it, read from
// "release.json" in the content folder (format in docs/SERVER.md): the contact
// configuration, the minimum installation version, the downloadable archives under
// "files/" (their MD5 and size are checked against the files at load), which files inside
// the data archives are the data packages, and the announcement.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "src/data/JCheckUpdate.h"

namespace Qel::Server {

// One downloadable archive.
struct ReleaseArchive {
    eResPType ptype = eResPType::None;  // Res art resources, Dat story data, Hdd repair
    int resversion = 0;                 // version it brings
    std::string file;                   // path under the files folder (also the URL path under /files/)
    std::string resname;                // file name on the device
    std::string remark;                 // note, carried
    std::string filehash;               // MD5, 32 lower-case hex digits
    int64_t filesize = 0;               // bytes
};

class ReleaseManifest {
public:
    // Reads "release.json" and checks every archive against `filesDir`.
    static Eng::Result<ReleaseManifest> Load(const std::filesystem::path& file,
                                             const std::filesystem::path& filesDir);
    // An empty release: no archives, empty configuration.
    static ReleaseManifest Empty();

    // The newest archive of a kind whose version is above `installed`; null when none.
    const ReleaseArchive* Newest(eResPType ptype, int installed) const;

    const std::string& ConfigJson() const { return mConfigJson; }  // JConfigData object text
    int MinVersionCode() const { return mMinVersionCode; }         // below it the app must update
    const std::string& UpdateJson() const { return mUpdateJson; }  // extra JUpdateInfo fields (object text)
    const std::string& FilesJson() const { return mFilesJson; }    // JResChildFile array text
    const std::string& ServerListJson() const { return mServerListJson; }      // JServerInfo array text
    const std::string& AnnouncementJson() const { return mAnnouncementJson; }  // JAmmountmentInfo object text
    const std::vector<ReleaseArchive>& Archives() const { return mArchives; }

private:
    std::string mConfigJson = "{}";         // contact configuration
    int mMinVersionCode = 0;                // minimum version code
    std::string mUpdateJson = "{}";         // update record extras
    std::string mFilesJson = "[]";          // package files of the data archive
    std::string mServerListJson = "[]";     // server list
    std::string mAnnouncementJson = "{}";   // announcement
    std::vector<ReleaseArchive> mArchives;  // archives
};

}  // namespace Qel::Server
