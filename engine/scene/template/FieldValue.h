// Eng::FieldValue: a small JSON-like value handed to component field setters, so
// components register their template fields without seeing the JSON library.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Eng {

struct FieldValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;                                   // which member below holds the value
    bool boolean = false;                                     // Bool
    double number = 0;                                        // Number
    std::string text;                                         // String
    std::vector<FieldValue> items;                            // Array
    std::vector<std::pair<std::string, FieldValue>> members;  // Object, in file order

    bool IsNull() const { return kind == Kind::Null; }
    bool IsBool() const { return kind == Kind::Bool; }
    bool IsNumber() const { return kind == Kind::Number; }
    bool IsString() const { return kind == Kind::String; }
    bool IsArray() const { return kind == Kind::Array; }
    bool IsObject() const { return kind == Kind::Object; }
    // Member of an object by key, or null.
    const FieldValue* Get(std::string_view key) const;
    // "number", "string", ... for messages.
    const char* KindName() const;

    static FieldValue Bool(bool v);
    static FieldValue Number(double v);
    static FieldValue String(std::string v);
};

}  // namespace Eng
