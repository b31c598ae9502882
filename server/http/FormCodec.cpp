// Query-string and form-body codec of the HTTP core.
#include "server/http/FormCodec.h"

#include "engine/io/FormEncoder.h"

namespace Qel::Server {
namespace {

// Returns -1 for anything but a hex digit, which tells Decode to leave the percent sign as it
// stands.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out.push_back(' ');
            continue;
        }
        // Two characters must follow the percent sign, so "100%" and "%4" pass through unchanged.
        // "%2B" gives 2 * 16 + 11 = 43, a plus sign; skipping its digits moves past the escape, so
        // this plus is not turned into a blank.
        if (c == '%' && i + 2 < s.size()) {
            int hi = HexValue(s[i + 1]);
            int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

FormFields FormCodec::Parse(std::string_view text) {
    FormFields fields;
    size_t pos = 0;
    // After a trailing "&" `pos` equals the size; the pair is then empty and skipped, as between
    // two "&" in a row.
    while (pos <= text.size() && !text.empty()) {
        size_t amp = text.find('&', pos);
        std::string_view pair =
            text.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
        if (!pair.empty()) {
            // Only the first "=" splits, so "a=b=c" gives the value "b=c". Decoding comes after
            // splitting, so an escaped "%26" or "%3D" stays part of its name or value.
            size_t eq = pair.find('=');
            if (eq == std::string_view::npos) {
                fields.emplace_back(Decode(pair), "");
            } else {
                fields.emplace_back(Decode(pair.substr(0, eq)), Decode(pair.substr(eq + 1)));
            }
        }
        if (amp == std::string_view::npos) break;
        pos = amp + 1;
    }
    return fields;
}

// The client's encoder, so that what the game sends and what the server expects agree.
std::string FormCodec::Escape(std::string_view text) {
    return Eng::FormEncoder::Escape(text);
}

std::string FormCodec::Encode(const FormFields& fields) {
    return Eng::FormEncoder::Encode(fields);
}

std::optional<std::string> FormCodec::Find(const FormFields& fields, std::string_view name) {
    for (const auto& [k, v] : fields) {
        if (k == name) return v;
    }
    return std::nullopt;
}

}  // namespace Qel::Server
