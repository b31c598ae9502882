// Qel::Server::ApiServer: the one entry of the command API. It reads the common
// parameters and the form body of a POST to /api/v1, checks the session of commands that
// need a player, dispatches by command number, and turns every outcome (refusals,
// throttling and faults included) into the JSON envelope {code, msg, data} with HTTP 200.
// One log line per request: command, uid, code and duration, never a field's value.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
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
    // Takes a request on its network thread when it can be answered without holding a thread:
    // refusals and answers from memory at once, a save of a player whose session is already
    // trusted through the writer queue, a cheap read on SQLite. True when `answer` will be
    // called, once, from whichever thread completes it; false leaves the request to Handle on
    // a worker.
    bool HandleAsync(const HttpServerRequest& request, const std::function<void(HttpServerResponse)>& answer);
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
    // Reads the common parameters, the form and the bearer token into `req`; the refusal when
    // the request is malformed.
    std::optional<ApiReply> Prepare(const HttpServerRequest& request, ApiRequest& req) const;
    // Logs the request line and makes the envelope answer.
    static HttpServerResponse Finish(const ApiRequest& req, const ApiReply& reply,
                                     std::chrono::steady_clock::time_point started);
    ApiReply Dispatch(ApiRequest& req);

    ApiServerOptions mOptions;  // as given
    AccountService mAccounts;   // 1100, 1101, 1103, sessions
    StoryService mStory;        // 2000 ... 2245
    UpdateService mUpdates;     // 1000, 1010
};

}  // namespace Qel::Server
