// Qel::Server::FileResponder: answers GET and HEAD for files under one root folder, with
// byte ranges (206 + Content-Range, 416 when unsatisfiable), a strong ETag from size and
// modification time, If-None-Match and If-Range. No path can leave the root.
#pragma once

#include <filesystem>
#include <string_view>

#include "server/http/HttpMessage.h"

namespace Qel::Server {

class FileResponder {
public:
    explicit FileResponder(std::filesystem::path root);

    // `relative` is the decoded path under the root (from the URL after the route prefix).
    HttpServerResponse Answer(const HttpServerRequest& request, std::string_view relative) const;

    const std::filesystem::path& Root() const { return mRoot; }

private:
    std::filesystem::path mRoot;  // the folder served
};

}  // namespace Qel::Server
