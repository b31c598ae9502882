// Request parsing, dispatch, the envelope and the request log of the command API.
#include "server/api/ApiServer.h"

#include "engine/core/Utf16.h"

#include <charconv>
#include <chrono>
#include <optional>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace Qel::Server {
namespace {

// The common parameters every request carries in its query string, in their order.
constexpr const char* COMMON[] = {"cmd", "uid", "nid", "lineid", "pl",   "chl",
                                  "sc",  "vn",  "vc",  "time",   "demo", "deb"};

bool ParseInt(const std::string& s, int64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) without NUL,
// which no field of the protocol holds and PostgreSQL refuses in text.
bool ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        size_t at = i;
        char32_t cp = Eng::DecodeUtf8(s, i);
        if (cp == 0) return false;
        if (cp == 0xFFFD && s.substr(at, 3) != "\xEF\xBF\xBD") return false;  // a bad byte, not U+FFFD itself
    }
    return true;
}

// The command number of a parsed query string, or the refusal: every common parameter is
// there, none is named twice (the decoded names count: "c%6Dd" is "cmd"), and cmd is a number.
Eng::Result<int> ReadCommand(const FormFields& query) {
    for (size_t i = 0; i < query.size(); ++i) {
        for (size_t k = 0; k < i; ++k)
            if (query[k].first == query[i].first)
                return Eng::Fail("query parameter " + query[i].first + " is given twice");
    }
    for (const char* name : COMMON) {
        if (!FormCodec::Find(query, name)) return Eng::Fail(std::string("missing query parameter ") + name);
    }
    int64_t n = 0;
    std::string cmd = *FormCodec::Find(query, "cmd");
    if (!ParseInt(cmd, n) || n <= 0 || n > 99999)
        return Eng::Fail("query parameter cmd must be a command number");
    return static_cast<int>(n);
}

}  // namespace

// One command: its number, its name in the client's protocol, whether it acts for a
// logged-in player (the session is then checked before it runs), whether it is answered from
// memory alone (then right on the network thread), and what answers it.
struct ApiServer::Command {
    int id;                                       // command number
    const char* name;                             // protocol name
    bool needsPlayer;                             // needs the session of the request's uid
    bool fromMemory;                              // answered from memory alone: no database, no disk
    ApiReply (*answer)(ApiServer&, ApiRequest&);  // the handler
    // Answers on the network thread without holding it while the database works (a save goes
    // to the writer queue, a cheap read runs on the thread's own SQLite connection); false
    // when it does not take the request. Null when the command has no such form. Used once
    // the session is known to be live.
    bool (*queued)(ApiServer&, std::shared_ptr<ApiRequest>, std::function<void(ApiReply)>) = nullptr;
};

const ApiServer::Command* ApiServer::FindCommand(int cmd) {
    // Every command, read by both validation and dispatch: a new command is one line here.
    using A = ApiServer&;
    using R = ApiRequest&;
    static const Command COMMANDS[] = {
        {1000, "CheckUpdate", false, true, [](A a, R r) { return a.mUpdates.CheckUpdate(r); }},
        {1010, "CMD_Announcement", false, true, [](A a, R r) { return a.mUpdates.Announcement(r); }},
        {1100, "UserRegister", false, false, [](A a, R r) { return a.mAccounts.Register(r); }},
        {1101, "UserLogin", false, false, [](A a, R r) { return a.mAccounts.Login(r); }},
        {1103, "OtherLogin", false, false, [](A a, R r) { return a.mAccounts.OtherLogin(r); }},
        {2000, "CMD_USER_DATA", true, false, [](A a, R r) { return a.mStory.UserData(r); },
         [](A a, std::shared_ptr<ApiRequest> r, std::function<void(ApiReply)> done) {
             if (a.mOptions.db->ReadsWait()) return false;
             done(a.mStory.UserData(*r));
             return true;
         }},
        {2010, "CMD_NOVELINFO", true, false, [](A a, R r) { return a.mStory.NovelInfo(r); },
         [](A a, std::shared_ptr<ApiRequest> r, std::function<void(ApiReply)> done) {
             if (a.mOptions.db->ReadsWait()) return false;
             done(a.mStory.NovelInfo(*r));
             return true;
         }},
        {2025, "CMD_UNLOCK_CHAPTER", true, false, [](A a, R r) { return a.mStory.UnlockChapter(r); }},
        {2100, "StartRead", true, false, [](A a, R r) { return a.mStory.StartRead(r); }},
        {2115, "NextChapter", true, false, [](A a, R r) { return a.mStory.NextChapter(r); }},
        {2130, "CMD_ASYNC_STORE", true, false, [](A a, R r) { return a.mStory.AsyncStore(r); },
         [](A a, std::shared_ptr<ApiRequest> r, std::function<void(ApiReply)> done) {
             a.mStory.AsyncStore(std::move(r), std::move(done));
             return true;
         }},
        {2160, "CMD_COLLECT_PROP", true, false, [](A a, R r) { return a.mStory.CollectProp(r); }},
        {2165, "CMD_UNLOCK_PROP", true, false, [](A a, R r) { return a.mStory.UnlockProp(r); }},
        {2205, "CommitOption", true, false, [](A a, R r) { return a.mStory.CommitOption(r); }},
        {2230, "CMD_BRANCH_CHECK/CMD_ROLE_CHECK", true, false, [](A a, R r) { return a.mStory.Check(r); }},
        {2240, "CMD_UNLOCK_ROLE", true, false, [](A a, R r) { return a.mStory.UnlockRole(r); }},
        {2245, "CMD_UNLOCKED_ROLE", true, false, [](A a, R r) { return a.mStory.UnlockedRoles(r); }},
    };
    for (const auto& c : COMMANDS)
        if (c.id == cmd) return &c;
    return nullptr;
}

bool ApiServer::NeedsWorker(const HttpServerRequest& request) {
    // What Handle refuses before dispatch is answered from memory as well.
    if (request.method != "POST" || request.bodyTooLarge) return false;
    auto cmd = ReadCommand(FormCodec::Parse(request.query));
    if (!cmd.ok()) return false;
    const Command* command = FindCommand(cmd.value());
    return command && !command->fromMemory;
}

ApiServer::ApiServer(ApiServerOptions options)
    : mOptions(options),
      mAccounts(options.db, options.verifier, options.loginLimits),
      mStory(options.db, options.rules, options.release),
      mUpdates(options.release, options.publicUrl, options.fallbackUrl) {}

std::string ApiServer::Envelope(const ApiReply& reply) {
    std::string out = "{\"code\":";
    out += std::to_string(reply.code);
    out += ",\"msg\":";
    if (reply.msg.empty()) {
        out += "\"\"";  // every success: no JSON value to build
    } else {
        out += nlohmann::json(reply.msg).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    out += ",\"data\":";
    out += reply.data.empty() ? "null" : reply.data;
    out += '}';
    return out;
}

std::optional<ApiReply> ApiServer::Prepare(const HttpServerRequest& request, ApiRequest& req) const {
    req.now = mOptions.clock ? mOptions.clock()
                             : std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    req.peer = request.peer;
    req.host = request.Header("Host");
    if (request.method != "POST") return ApiReply::Refuse("commands are sent with POST");
    if (request.bodyRefused) return ApiReply::Refuse("server busy, please retry", API_BUSY);
    if (request.bodyTooLarge) return ApiReply::Refuse("request body over 1 MB");
    req.query = FormCodec::Parse(request.query);
    auto cmd = ReadCommand(req.query);
    if (!cmd.ok()) return ApiReply::Refuse(cmd.error());
    req.cmd = cmd.value();
    std::string uid = *FormCodec::Find(req.query, "uid");
    if (!uid.empty() && (!ParseInt(uid, req.uid) || req.uid <= 0 || req.uid > 0x7fffffff)) {
        req.uid = 0;
        return ApiReply::Refuse("query parameter uid must be a user id");
    }
    std::string vc = *FormCodec::Find(req.query, "vc");
    int64_t version = 0;
    if (!vc.empty() && (!ParseInt(vc, version) || version < INT32_MIN || version > INT32_MAX))
        return ApiReply::Refuse("query parameter vc must be a version code");
    req.versionCode = static_cast<int>(version);
    req.form = FormCodec::Parse(request.body);
    bool utf8 = true;
    for (const auto& [k, v] : req.form) utf8 = utf8 && ValidUtf8(k) && ValidUtf8(v);
    if (!utf8) return ApiReply::Refuse("form body is not UTF-8");
    std::string auth = request.Header("Authorization");
    if (auth.size() > 7 && (auth.compare(0, 7, "Bearer ") == 0 || auth.compare(0, 7, "bearer ") == 0)) {
        req.bearer = auth.substr(7);
    }
    return std::nullopt;
}

HttpServerResponse ApiServer::Finish(const ApiRequest& req, const ApiReply& reply,
                                     std::chrono::steady_clock::time_point started) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    spdlog::info("cmd={} uid={} code={} ms={:.2f}", req.cmd, req.uid, reply.code, ms);
    HttpServerResponse res;
    res.status = 200;
    res.contentType = "application/json; charset=utf-8";
    res.body = Envelope(reply);
    return res;
}

HttpServerResponse ApiServer::Handle(const HttpServerRequest& request) {
    auto started = std::chrono::steady_clock::now();
    ApiRequest req;
    ApiReply reply;
    if (auto refused = Prepare(request, req)) {
        reply = std::move(*refused);
    } else {
        try {
            reply = Dispatch(req);
        } catch (const std::exception& e) {
            spdlog::error("cmd={} failed: {}", req.cmd, e.what());
            reply = ApiReply::Refuse("internal error");
        }
    }
    return Finish(req, reply, started);
}

bool ApiServer::HandleAsync(const HttpServerRequest& request,
                            const std::function<void(HttpServerResponse)>& answer) {
    auto started = std::chrono::steady_clock::now();
    auto req = std::make_shared<ApiRequest>();
    auto run = [&](const ApiRequest& r) {
        try {
            return Dispatch(const_cast<ApiRequest&>(r));
        } catch (const std::exception& e) {
            spdlog::error("cmd={} failed: {}", r.cmd, e.what());
            return ApiReply::Refuse("internal error");
        }
    };
    // Refusals and answers from memory are made right here, with the request parsed once.
    if (auto refused = Prepare(request, *req)) {
        answer(Finish(*req, *refused, started));
        return true;
    }
    const Command* command = FindCommand(req->cmd);
    if (!command || command->fromMemory) {
        answer(Finish(*req, run(*req), started));
        return true;
    }
    if (!command->queued || !mAccounts.SessionTrusted(*req)) return false;
    auto done = [req, answer, started](ApiReply reply) { answer(Finish(*req, reply, started)); };
    try {
        return command->queued(*this, req, std::move(done));
    } catch (const std::exception& e) {
        spdlog::error("cmd={} failed: {}", req->cmd, e.what());
        answer(Finish(*req, ApiReply::Refuse("internal error"), started));
    }
    return true;
}

ApiReply ApiServer::Dispatch(ApiRequest& req) {
    const Command* command = FindCommand(req.cmd);
    if (!command) return ApiReply::Refuse("unknown command " + std::to_string(req.cmd));
    if (command->needsPlayer) {
        if (auto refused = mAccounts.Authenticate(req)) return *refused;
    }
    return command->answer(*this, req);
}

}  // namespace Qel::Server
