// FieldValue helpers.
#include "engine/scene/template/FieldValue.h"

namespace Eng {

// Looks up object members, words a value's kind for error messages and builds scalar values. The
// lookup is linear and returns the first match or null; the pointer refers into this value's
// members and lasts only while they are unchanged.
const FieldValue* FieldValue::Get(std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

// The article is part of the text so that messages read whole, as in "expected a number, got a
// string".
const char* FieldValue::KindName() const {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "a boolean";
        case Kind::Number:
            return "a number";
        case Kind::String:
            return "a string";
        case Kind::Array:
            return "an array";
        case Kind::Object:
            return "an object";
    }
    return "?";
}

FieldValue FieldValue::Bool(bool v) {
    FieldValue f;
    f.kind = Kind::Bool;
    f.boolean = v;
    return f;
}

FieldValue FieldValue::Number(double v) {
    FieldValue f;
    f.kind = Kind::Number;
    f.number = v;
    return f;
}

FieldValue FieldValue::String(std::string v) {
    FieldValue f;
    f.kind = Kind::String;
    f.text = std::move(v);
    return f;
}

}  // namespace Eng
