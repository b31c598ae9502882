// Header lookup of the HTTP core's plain request record.
#include "server/http/HttpMessage.h"

#include <strings.h>

namespace Qel::Server {

std::string HttpServerRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return v;
    }
    return "";
}

}  // namespace Qel::Server
