// Qel::Server::StoryService: the reading commands, driven by the story rules: start read
// and replay, next chapter (main line, side branches, endings, deaths), option commits,
// branch and role checks, role and prop unlocks, progress saves and the chapter overview.
// Every command runs for an authenticated uid.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "server/api/ApiRequest.h"
#include "server/store/Database.h"
#include "server/story/ReleaseManifest.h"
#include "server/story/StoryRules.h"

namespace Qel::Server {

class StoryService {
public:
    StoryService(std::shared_ptr<Database> db, std::shared_ptr<const StoryRules> rules,
                 std::shared_ptr<const ReleaseManifest> release);

    ApiReply UserData(const ApiRequest& req);       // CMD_USER_DATA 2000
    ApiReply NovelInfo(const ApiRequest& req);      // CMD_NOVELINFO 2010
    ApiReply UnlockChapter(const ApiRequest& req);  // CMD_UNLOCK_CHAPTER 2025
    ApiReply StartRead(const ApiRequest& req);      // StartRead 2100
    ApiReply NextChapter(const ApiRequest& req);    // NextChapter 2115
    ApiReply AsyncStore(const ApiRequest& req);     // CMD_ASYNC_STORE 2130
    // The same through the writer queue: `done` is called once the save is durable (or
    // refused), from the thread that completed it.
    void AsyncStore(std::shared_ptr<const ApiRequest> req, std::function<void(ApiReply)> done);
    ApiReply CollectProp(const ApiRequest& req);    // CMD_COLLECT_PROP 2160
    ApiReply UnlockProp(const ApiRequest& req);     // CMD_UNLOCK_PROP 2165
    ApiReply CommitOption(const ApiRequest& req);   // CommitOption 2205
    ApiReply Check(const ApiRequest& req);          // CMD_BRANCH_CHECK / CMD_ROLE_CHECK 2230
    ApiReply UnlockRole(const ApiRequest& req);     // CMD_UNLOCK_ROLE 2240
    ApiReply UnlockedRoles(const ApiRequest& req);  // CMD_UNLOCKED_ROLE 2245

private:
    ApiReply BranchCheck(const ApiRequest& req);
    ApiReply RoleCheck(const ApiRequest& req);

    std::shared_ptr<Database> mDb;                    // player state
    std::shared_ptr<const StoryRules> mRules;         // the story
    std::shared_ptr<const ReleaseManifest> mRelease;  // for the novel's resource version
    std::unordered_map<int, std::string> mPropJson;   // prop records as answered, by proid
};

}  // namespace Qel::Server
