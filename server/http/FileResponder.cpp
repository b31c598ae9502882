// Static file answers with ranges and ETags for the HTTP core.
#include "server/http/FileResponder.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/Strings.h"
#include "engine/io/Paths.h"

namespace Qel::Server {
namespace {

HttpServerResponse Plain(int status, std::string body) {
    HttpServerResponse res;
    res.status = status;
    res.body = std::move(body);
    return res;
}

bool ParseInt(std::string_view s, int64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}

}  // namespace

FileResponder::FileResponder(std::filesystem::path root) : mRoot(std::move(root)) {}

HttpServerResponse FileResponder::Answer(const HttpServerRequest& request, std::string_view relative) const {
    bool head = request.method == "HEAD";
    if (!head && request.method != "GET") {
        auto res = Plain(405, "method not allowed");
        res.headers.emplace_back("Allow", "GET, HEAD");
        return res;
    }
    auto confined = Eng::ConfinedPath(mRoot, relative);
    if (!confined.ok()) return Plain(404, "not found");
    std::error_code ec;
    const auto& path = confined.value();
    if (!std::filesystem::is_regular_file(path, ec)) return Plain(404, "not found");
    auto size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    if (ec) return Plain(404, "not found");
    auto mtime = std::filesystem::last_write_time(path, ec);
    auto ticks = static_cast<long long>(mtime.time_since_epoch().count());
    char etagBuf[64];
    std::snprintf(etagBuf, sizeof etagBuf, "\"%llx-%llx\"", static_cast<long long>(size), ticks);
    std::string etag = etagBuf;

    HttpServerResponse res;
    res.contentType = path.extension() == ".zip" ? "application/zip" : "application/octet-stream";
    res.headers.emplace_back("ETag", etag);
    res.headers.emplace_back("Accept-Ranges", "bytes");
    res.headOnly = head;

    std::string inm = request.Header("If-None-Match");
    if (!inm.empty() && (Eng::Trim(inm) == etag || Eng::Trim(inm) == "*")) {
        res.status = 304;
        res.headOnly = true;
        return res;
    }

    std::string range = request.Header("Range");
    std::string ifRange = request.Header("If-Range");
    if (!range.empty() && !ifRange.empty() && Eng::Trim(ifRange) != etag)
        range.clear();  // changed: whole file
    res.file = path;
    if (range.empty()) return res;

    std::string_view spec = Eng::Trim(range);
    if (spec.substr(0, 6) != "bytes=" || spec.find(',') != std::string_view::npos) {
        return res;  // other units and multiple ranges: the whole file
    }
    spec.remove_prefix(6);
    size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return res;
    std::string_view a = Eng::Trim(spec.substr(0, dash));
    std::string_view b = Eng::Trim(spec.substr(dash + 1));
    int64_t first = 0;
    int64_t last = size - 1;
    bool valid = true;
    if (a.empty()) {
        int64_t suffix = 0;  // "bytes=-N": the last N bytes
        valid = ParseInt(b, suffix) && suffix > 0;
        if (valid) first = suffix >= size ? 0 : size - suffix;
    } else {
        valid = ParseInt(a, first);
        if (valid && !b.empty()) {
            valid = ParseInt(b, last) && last >= first;
            if (valid && last > size - 1) last = size - 1;
        }
    }
    if (!valid) return res;  // a malformed header is ignored
    if (first >= size) {
        auto bad = Plain(416, "range not satisfiable");
        bad.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        bad.headers.emplace_back("ETag", etag);
        bad.headers.emplace_back("Accept-Ranges", "bytes");
        return bad;
    }
    res.status = 206;
    res.fileOffset = first;
    res.fileLength = last - first + 1;
    res.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                                  "/" + std::to_string(size));
    return res;
}

}  // namespace Qel::Server
