// Column conversions of SqlRow.
#include "server/store/SqlTypes.h"

#include <charconv>

namespace Qel::Server {

// Converts a row's text columns on demand; a null column or an index past the end reads as 0 or
// empty text.
int64_t SqlRow::Int(size_t i) const {
    if (IsNull(i)) return 0;
    const std::string& s = *columns[i];
    int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

std::string SqlRow::Text(size_t i) const {
    return IsNull(i) ? std::string() : *columns[i];
}

}  // namespace Qel::Server
