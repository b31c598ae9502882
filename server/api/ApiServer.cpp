// Request parsing, dispatch, the envelope and the request log of the command API.
#include "server/api/ApiServer.h"

#include "engine/core/Utf16.h"

#include <charconv>
#include <chrono>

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

constexpr int COMMANDS[] = {1000, 1010, 1100, 1101, 1103, 2000, 2010, 2025, 2100,
                            2115, 2130, 2160, 2165, 2205, 2230, 2240, 2245};

bool Known(int cmd) {
    for (int c : COMMANDS)
        if (c == cmd) return true;
    return false;
}

// Every command from 2000 on acts for a player.
bool NeedsPlayer(int cmd) {
    return cmd >= 2000;
}

}  // namespace

ApiServer::ApiServer(ApiServerOptions options)
    : mOptions(options),
      mAccounts(options.db, options.verifier, options.loginLimits),
      mStory(options.db, options.rules, options.release),
      mUpdates(options.release, options.publicUrl, options.fallbackUrl) {}

std::string ApiServer::Envelope(const ApiReply& reply) {
    std::string out = "{\"code\":";
    out += std::to_string(reply.code);
    out += ",\"msg\":";
    out += nlohmann::json(reply.msg).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ",\"data\":";
    out += reply.data.empty() ? "null" : reply.data;
    out += '}';
    return out;
}

HttpServerResponse ApiServer::Handle(const HttpServerRequest& request) {
    auto started = std::chrono::steady_clock::now();
    ApiRequest req;
    req.now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    req.peer = request.peer;
    req.host = request.Header("Host");
    ApiReply reply;
    auto refuse = [&](std::string msg) { reply = ApiReply::Refuse(std::move(msg)); };
    do {
        if (request.method != "POST") {
            refuse("commands are sent with POST");
            break;
        }
        if (request.bodyRefused) {
            reply = ApiReply::Refuse("server busy, please retry", API_BUSY);
            break;
        }
        if (request.bodyTooLarge) {
            refuse("request body over 1 MB");
            break;
        }
        req.query = FormCodec::Parse(request.query);
        std::string missing;
        for (const char* name : COMMON) {
            if (!FormCodec::Find(req.query, name)) {
                missing = name;
                break;
            }
        }
        if (!missing.empty()) {
            refuse("missing query parameter " + missing);
            break;
        }
        int64_t n = 0;
        std::string cmd = *FormCodec::Find(req.query, "cmd");
        if (!ParseInt(cmd, n) || n <= 0 || n > 99999) {
            refuse("query parameter cmd must be a command number");
            break;
        }
        req.cmd = static_cast<int>(n);
        std::string uid = *FormCodec::Find(req.query, "uid");
        if (!uid.empty() && (!ParseInt(uid, req.uid) || req.uid <= 0 || req.uid > 0x7fffffff)) {
            req.uid = 0;
            refuse("query parameter uid must be a user id");
            break;
        }
        std::string vc = *FormCodec::Find(req.query, "vc");
        int64_t version = 0;
        if (!vc.empty() && (!ParseInt(vc, version) || version < INT32_MIN || version > INT32_MAX)) {
            refuse("query parameter vc must be a version code");
            break;
        }
        req.versionCode = static_cast<int>(version);
        req.form = FormCodec::Parse(request.body);
        bool utf8 = true;
        for (const auto& [k, v] : req.form) utf8 = utf8 && ValidUtf8(k) && ValidUtf8(v);
        if (!utf8) {
            refuse("form body is not UTF-8");
            break;
        }
        std::string auth = request.Header("Authorization");
        if (auth.size() > 7 && (auth.compare(0, 7, "Bearer ") == 0 || auth.compare(0, 7, "bearer ") == 0)) {
            req.bearer = auth.substr(7);
        }
        try {
            reply = Dispatch(req);
        } catch (const std::exception& e) {
            spdlog::error("cmd={} failed: {}", req.cmd, e.what());
            reply = ApiReply::Refuse("internal error");
        }
    } while (false);

    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    spdlog::info("cmd={} uid={} code={} ms={:.2f}", req.cmd, req.uid, reply.code, ms);
    HttpServerResponse res;
    res.status = 200;
    res.contentType = "application/json; charset=utf-8";
    res.body = Envelope(reply);
    return res;
}

ApiReply ApiServer::Dispatch(ApiRequest& req) {
    if (!Known(req.cmd)) return ApiReply::Refuse("unknown command " + std::to_string(req.cmd));
    if (NeedsPlayer(req.cmd)) {
        if (auto refused = mAccounts.Authenticate(req)) return *refused;
    }
    switch (req.cmd) {
        case 1000:
            return mUpdates.CheckUpdate(req);
        case 1010:
            return mUpdates.Announcement(req);
        case 1100:
            return mAccounts.Register(req);
        case 1101:
            return mAccounts.Login(req);
        case 1103:
            return mAccounts.OtherLogin(req);
        case 2000:
            return mStory.UserData(req);
        case 2010:
            return mStory.NovelInfo(req);
        case 2025:
            return mStory.UnlockChapter(req);
        case 2100:
            return mStory.StartRead(req);
        case 2115:
            return mStory.NextChapter(req);
        case 2130:
            return mStory.AsyncStore(req);
        case 2160:
            return mStory.CollectProp(req);
        case 2165:
            return mStory.UnlockProp(req);
        case 2205:
            return mStory.CommitOption(req);
        case 2230:
            return mStory.Check(req);
        case 2240:
            return mStory.UnlockRole(req);
        case 2245:
            return mStory.UnlockedRoles(req);
        default:
            return ApiReply::Refuse("unknown command " + std::to_string(req.cmd));
    }
}

}  // namespace Qel::Server
