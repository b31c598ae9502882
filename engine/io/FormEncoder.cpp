// Percent-encoding of form fields.
#include "engine/io/FormEncoder.h"

namespace Eng {

std::string FormEncoder::Escape(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned, since a negative char would break the shift and the table index below.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high four bits come first: byte 0xE9 gives 14 and 9, hence "%E9".
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

void FormEncoder::Append(std::string& out, std::string_view name, std::string_view value) {
    // Text already in `out` counts as an earlier pair. Escaping turns "&" and "=" inside a name or
    // value into "%26" and "%3D", so they cannot split it.
    if (!out.empty()) out.push_back('&');
    out += Escape(name);
    out.push_back('=');
    out += Escape(value);
}

std::string FormEncoder::Encode(const Fields& fields) {
    std::string out;
    for (const auto& [k, v] : fields) Append(out, k, v);
    return out;
}

}  // namespace Eng
