// Decoding of query strings and "application/x-www-form-urlencoded" bodies into ordered
// name/value pairs (percent escapes and "+" as a blank), and the inverse for clients.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Qel::Server {

using FormFields = std::vector<std::pair<std::string, std::string>>;

class FormCodec {
public:
    // Splits at "&" and "=", decoding both sides. A pair without "=" gets an empty value;
    // a malformed percent escape is kept as written.
    static FormFields Parse(std::string_view text);
    // Percent-escapes everything but unreserved characters (RFC 3986).
    static std::string Escape(std::string_view text);
    // name=value pairs joined by "&", both escaped.
    static std::string Encode(const FormFields& fields);
    // The value of the first field with this exact name.
    static std::optional<std::string> Find(const FormFields& fields, std::string_view name);
};

}  // namespace Qel::Server
