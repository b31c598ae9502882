// Plain request and answer records that the HTTP core hands to its handler; kept free of
// Beast so that handlers and tests include nothing heavy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Qel::Server {

// Header lines as (name, value), names as received.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as the handler sees it.
struct HttpServerRequest {
    std::string method;         // "GET", "POST", "HEAD", ...
    std::string target;         // the request target as sent ("/api/v1?cmd=2000&...")
    std::string path;           // target before "?", not decoded
    std::string query;          // target after "?", not decoded; "" when absent
    HeaderList headers;         // request headers
    std::string body;           // the whole body (bounded by the server's body limit)
    std::string peer;           // remote address without port
    bool bodyTooLarge = false;  // the body passed the limit; `body` is then empty
    bool bodyRefused = false;   // the server held too many bodies to read this one; `body` is empty

    // First header with this name, compared without regard to ASCII case; "" when absent.
    std::string Header(std::string_view name) const;
};

// One answer. Either `body` or, when `file` is set, a slice of a file.
struct HttpServerResponse {
    int status = 200;                                       // HTTP status
    std::string contentType = "text/plain; charset=utf-8";  // Content-Type header
    HeaderList headers;                                     // extra headers
    std::string body;                                       // answer body when no file is sent
    std::filesystem::path file;                             // a file to send instead of `body`
    int64_t fileOffset = 0;                                 // first byte of the file slice
    int64_t fileLength = -1;                                // bytes of the slice; -1 = to the end
    bool headOnly = false;  // HEAD: send the headers only (Content-Length kept)
};

}  // namespace Qel::Server
