// RecordJson: reads records from JSON text and writes them back, driven by the field
// tables of the record reflection (Reflect.h). Reading: keys matched without regard to
// ASCII letter case, unknown keys ignored, a missing key keeps the field's default, null
// keeps scalars at their default and makes a shared_ptr/optional absent. Writing: keys in
// declaration order, absent values as null.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "src/data/Reflect.h"

namespace Qel {

class RecordJson {
public:
    // Spare bytes a buffer given to ReadPadded must have after its data.
    static constexpr std::size_t PADDING = 64;

    // Parses `text` into `obj`, an object of the described type. The whole text must be one
    // JSON value of a matching kind (object for a record, array for a list); an empty text,
    // bad JSON or a top-level value of another kind fails and leaves `obj` as it was.
    static Eng::Status ReadInto(std::string_view text, const Refl::TypeDesc& type, void* obj);
    // As ReadInto, parsing `size` bytes at `data` without copying them; the buffer must
    // hold PADDING readable bytes after the data.
    static Eng::Status ReadPadded(const char* data, std::size_t size, const Refl::TypeDesc& type, void* obj);
    // As ReadPadded (copying when `buffer` lacks the padding), and frees `buffer` once it is
    // no longer needed. A large padded text whose root is a record is read in pieces on
    // several threads without a tree of the whole document; then a failure may come after
    // some fields were read, so pass a fresh object and keep it only on success.
    static Eng::Status ReadConsuming(std::string& buffer, const Refl::TypeDesc& type, void* obj);
    // Appends the JSON of `obj` to `out`.
    static void Write(std::string& out, const Refl::TypeDesc& type, const void* obj);

    // Reads over a copy of `obj` (missing keys keep its values) and replaces `obj` only
    // when the whole text was read.
    template <class T>
    static Eng::Status FromJsonInto(std::string_view text, T& obj) {
        T temp = obj;
        auto st = ReadInto(text, Refl::TypeOf<T>(), &temp);
        if (st) obj = std::move(temp);
        return st;
    }
    // A new T read from `text`.
    template <class T>
    static Eng::Result<T> FromJson(std::string_view text) {
        T obj{};
        auto st = ReadInto(text, Refl::TypeOf<T>(), &obj);
        if (!st) return Eng::Fail(st.error());
        return obj;
    }
    template <class T>
    static std::string ToJson(const T& obj) {
        std::string out;
        Write(out, Refl::TypeOf<T>(), &obj);
        return out;
    }
};

}  // namespace Qel
