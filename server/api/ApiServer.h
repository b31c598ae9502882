// Qel::Server::ApiServer: the one entry of the command API. It reads the common
// parameters and the form body of a POST to /api/v1, checks the session of commands that
// need a player, dispatches by command number, and turns every outcome (refusals,
// throttling and faults included) into the JSON envelope {code, msg, data} with HTTP 200.
// One log line per request: command, uid, code and duration, never a field's value.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "server/api/AccountService.h"
#include "server/api/StoryService.h"
#include "server/api/UpdateService.h"
#include "server/http/HttpMessage.h"

namespace Qel::Server {

struct ApiServerOptions {
    std::shared_ptr<Database> db;                    // player state
    std::shared_ptr<const StoryRules> rules;         // the story
    std::shared_ptr<const ReleaseManifest> release;  // the release
    std::shared_ptr<ILoginVerifier> verifier;        // outside logins
    std::string publicUrl;                           // address for archive URLs ("" = from Host)
    std::string fallbackUrl;                         // the listening address
    AccountService::Limits loginLimits;              // login throttling
    std::function<int64_t()> clock;                  // request time, seconds since 1970; null = system clock
};

class ApiServer {
public:
    explicit ApiServer(ApiServerOptions options);

    // Answers a request to /api/v1.
    HttpServerResponse Handle(const HttpServerRequest& request);
    // The envelope text for an answer.
    static std::string Envelope(const ApiReply& reply);
    // Whether answering this request may wait (database, password hashing, files), so that
    // it belongs on a worker thread; false for what is answered from memory: the update check,
    // the announcement, and every refusal before dispatch. Reads the query as Handle does.
    static bool NeedsWorker(const HttpServerRequest& request);

private:
    struct Command;  // an entry of the command table
    // The command with this number; null when there is none.
    static const Command* FindCommand(int cmd);
    ApiReply Dispatch(ApiRequest& req);

    ApiServerOptions mOptions;  // as given
    AccountService mAccounts;   // 1100, 1101, 1103, sessions
    StoryService mStory;        // 2000 ... 2245
    UpdateService mUpdates;     // 1000, 1010
};

}  // namespace Qel::Server
