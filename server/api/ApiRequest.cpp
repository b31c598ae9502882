// Field readers of ApiRequest.
#include "server/api/ApiRequest.h"

#include <charconv>

namespace Qel::Server {

Eng::Result<int64_t> ApiRequest::IntField(std::string_view name) const {
    auto v = Field(name);
    if (!v || v->empty()) return Eng::Fail("missing field " + std::string(name));
    int64_t n = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    // from_chars stops at the first character it cannot use, so the end check refuses "12x". The
    // range test holds the int64_t result to 32 bits: 2147483648 parses but is refused.
    if (ec != std::errc() || p != v->data() + v->size() || n < INT32_MIN || n > INT32_MAX) {
        return Eng::Fail("field " + std::string(name) + " must be an integer");
    }
    return n;
}

Eng::Result<std::string> ApiRequest::TextField(std::string_view name) const {
    auto v = Field(name);
    // Only absent or empty text is refused; a single space passes and is returned untrimmed.
    if (!v || v->empty()) return Eng::Fail("missing field " + std::string(name));
    return *v;
}

}  // namespace Qel::Server
