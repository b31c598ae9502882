// Eng::FormEncoder: the "application/x-www-form-urlencoded" text of request bodies and
// query strings: every byte but the unreserved characters of RFC 3986 percent-encoded
// (a blank is "%20", so the text reads the same as a query string and as a form body).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Eng {

class FormEncoder {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // Percent-encodes everything but A-Z a-z 0-9 - _ . ~ (upper-case hexadecimal digits).
    static std::string Escape(std::string_view text);
    // name=value pairs in the given order joined by "&", both sides escaped; "" for none.
    static std::string Encode(const Fields& fields);
    // Appends one escaped pair to `out`, with "&" first when `out` is not empty.
    static void Append(std::string& out, std::string_view name, std::string_view value);
};

}  // namespace Eng
