// Qel::Server::UpdateService: the update check (the manifest of the current release,
// with download addresses on this server) and the announcement. Neither needs a login.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/api/ApiRequest.h"
#include "server/story/ReleaseManifest.h"

namespace Qel::Server {

class UpdateService {
public:
    // `publicUrl`: the address clients reach this server at ("http://host:port"); when
    // empty, the request's Host header is used, else `fallbackUrl`.
    UpdateService(std::shared_ptr<const ReleaseManifest> release, std::string publicUrl,
                  std::string fallbackUrl);

    ApiReply CheckUpdate(const ApiRequest& req);   // CheckUpdate 1000
    ApiReply Announcement(const ApiRequest& req);  // CMD_Announcement 1010

private:
    std::string BaseUrl(const ApiRequest& req) const;

    std::shared_ptr<const ReleaseManifest> mRelease;  // the release
    std::string mPublicUrl;                           // configured address, may be ""
    std::string mFallbackUrl;                         // the listening address
    std::string mConfigJson;                          // the contact configuration as answered
    std::string mAnnouncement;                        // the announcement as answered
    std::string mUpdateJson[2];                       // the update record with checkupdate 0 and 1
    std::string mFilesJson;                           // the package files list
    // Pre-rendered archive records of the manifest, in its order: the text up to the
    // address, and the address path after the base URL.
    std::vector<std::pair<std::string, std::string>> mArchiveJson;
};

}  // namespace Qel::Server
