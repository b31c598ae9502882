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

// A byte position: decimal digits only; a value past int64 saturates (ranges clamp it).
bool ParsePosition(std::string_view s, int64_t& out) {
    if (s.empty()) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        int d = c - '0';
        // The limit is tested before multiplying, so nothing overflows. With 922337203685477580
        // read so far, a 7 gives exactly INT64_MAX and an 8 saturates. Once saturated, the value
        // stays there for all further digits.
        out = out > (INT64_MAX - d) / 10 ? INT64_MAX : out * 10 + d;
    }
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// If-None-Match: "*" or a list of entity tags, compared weakly (a W/ prefix is ignored).
bool NoneMatchHolds(std::string_view header, std::string_view etag) {
    while (!header.empty()) {
        // Without a comma, substr(0, npos) takes the whole rest and `header` becomes empty, which
        // ends the loop after this tag.
        size_t comma = header.find(',');
        std::string_view tag = Eng::Trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        if (tag == "*" || tag == etag) return true;
    }
    return false;
}

}  // namespace

FileResponder::FileResponder(std::filesystem::path root) : mRoot(std::move(root)) {}

// The checks run in a fixed order: method, path, file, If-None-Match, then Range. Each one may
// return early, so a later step can rely on the earlier ones having passed.
HttpServerResponse FileResponder::Answer(const HttpServerRequest& request, std::string_view relative) const {
    bool head = request.method == "HEAD";
    if (!head && request.method != "GET") {
        auto res = Plain(405, "method not allowed");
        res.headers.emplace_back("Allow", "GET, HEAD");
        return res;
    }
    auto confined = Eng::ConfinedPath(mRoot, relative);
    // A path that is refused gets the same 404 as a file that does not exist.
    if (!confined.ok()) return Plain(404, "not found");
    std::error_code ec;
    const auto& path = confined.value();
    if (!std::filesystem::is_regular_file(path, ec)) return Plain(404, "not found");
    // The file may vanish after the check above. file_size then reports through `ec` and its value
    // is meaningless, so `ec` is tested before `size` is used.
    auto size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    if (ec) return Plain(404, "not found");
    auto mtime = std::filesystem::last_write_time(path, ec);
    auto ticks = static_cast<long long>(mtime.time_since_epoch().count());
    char etagBuf[64];
    // Size and modification ticks in hex, inside the quotes that an entity tag needs: a 1000-byte
    // file starts with "3e8-. Two 16-digit numbers, the dash, the quotes and the end mark take 36
    // bytes, well within the buffer.
    std::snprintf(etagBuf, sizeof etagBuf, "\"%llx-%llx\"", static_cast<long long>(size), ticks);
    std::string etag = etagBuf;

    HttpServerResponse res;
    res.contentType = path.extension() == ".zip" ? "application/zip" : "application/octet-stream";
    res.headers.emplace_back("ETag", etag);
    res.headers.emplace_back("Accept-Ranges", "bytes");
    res.headOnly = head;

    // This comes before Range, so a client whose copy is current gets 304 even if it asked for a
    // part. `file` is not set yet, so no file content is attached.
    std::string inm = request.Header("If-None-Match");
    if (!inm.empty() && NoneMatchHolds(inm, etag)) {
        res.status = 304;
        res.headOnly = true;
        return res;
    }

    std::string range = request.Header("Range");
    std::string ifRange = request.Header("If-Range");
    // The comparison is exact, so a weak tag or a date also counts as changed. A client resuming a
    // download then gets the whole file and can't join old bytes to new ones.
    if (!range.empty() && !ifRange.empty() && Eng::Trim(ifRange) != etag)
        range.clear();  // changed: whole file
    // From here `res` is a complete 200 answer with the whole file, which is what the early
    // returns below send.
    res.file = path;
    if (range.empty()) return res;

    std::string_view spec = Eng::Trim(range);
    if (!EqualsNoCase(spec.substr(0, 6), "bytes=") || spec.find(',') != std::string_view::npos) {
        return res;  // other units and multiple ranges: the whole file
    }
    spec.remove_prefix(6);
    size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return res;
    std::string_view a = Eng::Trim(spec.substr(0, dash));
    std::string_view b = Eng::Trim(spec.substr(dash + 1));
    int64_t first = 0;
    // For an empty file this is -1, and `first` can't be below the size of 0, so any well-formed
    // range ends in 416.
    int64_t last = size - 1;
    bool valid = true;
    bool empty = false;  // a well-formed range that selects no byte
    if (a.empty()) {
        int64_t suffix = 0;  // "bytes=-N": the last N bytes
        valid = ParsePosition(b, suffix);
        empty = valid && suffix == 0;
        // With 1000 bytes, "bytes=-200" gives 800 to 999, while "bytes=-5000" asks for more than
        // there is and starts at 0.
        if (valid) first = suffix >= size ? 0 : size - suffix;
    } else {
        valid = ParsePosition(a, first);
        if (valid && !b.empty()) {
            // The order is checked before clamping. For 1000 bytes, "2000-3000" is valid and later
            // gets 416; clamped first, it would look reversed and be ignored like "500-400".
            // "900-5000" simply ends at 999.
            valid = ParsePosition(b, last) && last >= first;
            if (valid && last > size - 1) last = size - 1;
        }
    }
    if (!valid) return res;  // a malformed header is ignored
    if (empty || first >= size) {
        auto bad = Plain(416, "range not satisfiable");
        bad.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        // `bad` starts afresh instead of from `res`, so the file is dropped and these two headers
        // have to be added again.
        bad.headers.emplace_back("ETag", etag);
        bad.headers.emplace_back("Accept-Ranges", "bytes");
        return bad;
    }
    res.status = 206;
    res.fileOffset = first;
    // Both ends are inclusive, hence the 1: 800 to 999 is 200 bytes.
    res.fileLength = last - first + 1;
    res.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                                  "/" + std::to_string(size));
    return res;
}

}  // namespace Qel::Server
