// Values bound to and read from SQL statements, shared by both database backends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Qel::Server {

// A statement parameter: an integer or a text. Every statement binds through these.
using SqlValue = std::variant<int64_t, std::string>;
using SqlParams = std::vector<SqlValue>;

// One result row; columns as text (null as nullopt), converted on demand.
struct SqlRow {
    std::vector<std::optional<std::string>> columns;  // in select order

    int64_t Int(size_t i) const;       // 0 for null or non-numbers
    std::string Text(size_t i) const;  // "" for null
    bool IsNull(size_t i) const { return i >= columns.size() || !columns[i].has_value(); }
};

using SqlRows = std::vector<SqlRow>;

}  // namespace Qel::Server
