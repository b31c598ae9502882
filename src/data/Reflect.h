// Record reflection: QEL_RECORD lists a record's stored fields once, in declaration order,
// and turns them into a field table (JSON key, type description, accessor) that the one
// JSON reader and writer (RecordJson.cpp) interpret. Nothing here knows a JSON library, so
// records stay light to include.
//
//   struct JShowinfo {
//       int conid = 0;  // item to resume at
//       int chapterid = 0;  // chapter of the position
//       QEL_RECORD(JShowinfo, conid, chapterid)
//   };
//
// Supported field types: bool, int32_t, int64_t, float, double, std::string, enumerations
// (32-bit, read and written as numbers), records, std::vector<T>, std::shared_ptr<T> and
// std::optional<T> of any of these. A shared_ptr or optional that is empty is absent: it
// reads from and writes as null. Records that nest in a loop hold each other through
// shared_ptr. A member whose key is a C++ keyword carries a trailing "_" (typeid_ is the
// key "typeid"). Derived records use QEL_RECORD_DERIVED(Type, Base, own fields...): the
// base's keys come first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Qel::Refl {

// What a described type is.
enum class Kind : uint8_t {
    Bool,
    Int32,
    Int64,
    Float,
    Double,
    String,
    Enum32,
    Record,
    Vector,
    SharedPtr,
    Optional
};

struct TypeDesc;
// Types are resolved on use, not when a table is built, so records may refer to each other
// in a loop.
using TypeGetter = const TypeDesc& (*)();

// One stored field of a record.
struct FieldDesc {
    std::string_view name;   // JSON key (the field's name)
    TypeGetter type;         // the field's type
    void* (*access)(void*);  // the field inside a record object
};

// The description of one C++ type the reader and writer can handle.
struct TypeDesc {
    Kind kind = Kind::Int32;        // what this is
    const char* name = "";          // record name (for messages); "" otherwise
    std::vector<FieldDesc> fields;  // Record: stored fields, base record's first
    TypeGetter elem = nullptr;      // Vector/SharedPtr/Optional: the element type
    // Vector: element count, clear, append a default element, element at index, resize
    // to a count of default elements, element at index for writing.
    std::size_t (*size)(const void*) = nullptr;
    void (*clear)(void*) = nullptr;
    void* (*append)(void*) = nullptr;
    const void* (*at)(const void*, std::size_t) = nullptr;
    void (*resize)(void*, std::size_t) = nullptr;
    void* (*slot)(void*, std::size_t) = nullptr;
    // SharedPtr/Optional: the held value or null, make a default value, drop the value.
    const void* (*get)(const void*) = nullptr;
    void* (*make)(void*) = nullptr;
    void (*reset)(void*) = nullptr;
};

template <class T>
const TypeDesc& TypeOf();

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept Reflected = requires {
    T::ReflType();
};

// Collects a record's fields through its ReflFields visitor.
template <class Self>
struct FieldCollector {
    std::vector<FieldDesc>* out;
    template <auto Member>
    void Field(std::string_view name) {
        // A trailing "_" lets a key that is a C++ keyword ("typeid") name a member.
        if (!name.empty() && name.back() == '_') name.remove_suffix(1);
        using M = std::remove_cvref_t<decltype(std::declval<Self&>().*Member)>;
        out->push_back(FieldDesc{name, &TypeOf<M>, [](void* obj) -> void* {
                                     return static_cast<void*>(&(static_cast<Self*>(obj)->*Member));
                                 }});
    }
};

template <class T>
TypeDesc BuildRecord(const char* name) {
    TypeDesc d;
    d.kind = Kind::Record;
    d.name = name;
    FieldCollector<T> collector{&d.fields};
    T::template ReflFields<T>(collector);
    return d;
}

template <class T>
TypeDesc BuildType() {
    TypeDesc d;
    if constexpr (std::is_same_v<T, bool>) {
        d.kind = Kind::Bool;
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(sizeof(T) == 4, "reflected enumerations are 32-bit");
        d.kind = Kind::Enum32;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        d.kind = Kind::Int32;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        d.kind = Kind::Int64;
    } else if constexpr (std::is_same_v<T, float>) {
        d.kind = Kind::Float;
    } else if constexpr (std::is_same_v<T, double>) {
        d.kind = Kind::Double;
    } else if constexpr (std::is_same_v<T, std::string>) {
        d.kind = Kind::String;
    } else if constexpr (IsVector<T>::value) {
        using E = typename T::value_type;
        d.kind = Kind::Vector;
        d.elem = &TypeOf<E>;
        d.size = [](const void* v) { return static_cast<const T*>(v)->size(); };
        d.clear = [](void* v) { static_cast<T*>(v)->clear(); };
        d.append = [](void* v) -> void* { return &static_cast<T*>(v)->emplace_back(); };
        d.at = [](const void* v, std::size_t i) -> const void* { return &(*static_cast<const T*>(v))[i]; };
        d.resize = [](void* v, std::size_t n) { static_cast<T*>(v)->resize(n); };
        d.slot = [](void* v, std::size_t i) -> void* { return &(*static_cast<T*>(v))[i]; };
    } else if constexpr (IsShared<T>::value) {
        using E = typename T::element_type;
        d.kind = Kind::SharedPtr;
        d.elem = &TypeOf<E>;
        d.get = [](const void* p) -> const void* { return static_cast<const T*>(p)->get(); };
        d.make = [](void* p) -> void* {
            auto& sp = *static_cast<T*>(p);
            sp = std::make_shared<E>();
            return sp.get();
        };
        d.reset = [](void* p) { static_cast<T*>(p)->reset(); };
    } else if constexpr (IsOptional<T>::value) {
        using E = typename T::value_type;
        d.kind = Kind::Optional;
        d.elem = &TypeOf<E>;
        d.get = [](const void* p) -> const void* {
            auto& o = *static_cast<const T*>(p);
            return o ? &*o : nullptr;
        };
        d.make = [](void* p) -> void* { return &static_cast<T*>(p)->emplace(); };
        d.reset = [](void* p) { static_cast<T*>(p)->reset(); };
    } else {
        static_assert(Reflected<T>, "field type is not supported by the record reflection");
    }
    return d;
}

// The one description of T in the program.
template <class T>
const TypeDesc& TypeOf() {
    if constexpr (Reflected<T>) {
        return T::ReflType();
    } else {
        static const TypeDesc desc = BuildType<T>();
        return desc;
    }
}

}  // namespace Qel::Refl

// Preprocessor loop over the field names (up to 256 of them).
#define QEL_REFL_PARENS ()
#define QEL_REFL_EXPAND(...) \
    QEL_REFL_EXPAND4(QEL_REFL_EXPAND4(QEL_REFL_EXPAND4(QEL_REFL_EXPAND4(__VA_ARGS__))))
#define QEL_REFL_EXPAND4(...) \
    QEL_REFL_EXPAND3(QEL_REFL_EXPAND3(QEL_REFL_EXPAND3(QEL_REFL_EXPAND3(__VA_ARGS__))))
#define QEL_REFL_EXPAND3(...) \
    QEL_REFL_EXPAND2(QEL_REFL_EXPAND2(QEL_REFL_EXPAND2(QEL_REFL_EXPAND2(__VA_ARGS__))))
#define QEL_REFL_EXPAND2(...) \
    QEL_REFL_EXPAND1(QEL_REFL_EXPAND1(QEL_REFL_EXPAND1(QEL_REFL_EXPAND1(__VA_ARGS__))))
#define QEL_REFL_EXPAND1(...) __VA_ARGS__
#define QEL_REFL_FOR_EACH(macro, ...) \
    __VA_OPT__(QEL_REFL_EXPAND(QEL_REFL_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define QEL_REFL_FOR_EACH_HELPER(macro, a1, ...) \
    macro(a1) __VA_OPT__(QEL_REFL_FOR_EACH_AGAIN QEL_REFL_PARENS(macro, __VA_ARGS__))
#define QEL_REFL_FOR_EACH_AGAIN() QEL_REFL_FOR_EACH_HELPER
#define QEL_REFL_FIELD(f) v.template Field<&QelSelf::f>(#f);

// Inside a record: its stored fields in declaration order (the JSON key order).
#define QEL_RECORD(Type, ...)                                                            \
    using QelSelf = Type;                                                                \
    template <class QelMost, class QelVisitor>                                           \
    static void ReflFields(QelVisitor& v) {                                              \
        QEL_REFL_FOR_EACH(QEL_REFL_FIELD, __VA_ARGS__)                                   \
    }                                                                                    \
    static const ::Qel::Refl::TypeDesc& ReflType() {                                     \
        static const ::Qel::Refl::TypeDesc desc = ::Qel::Refl::BuildRecord<Type>(#Type); \
        return desc;                                                                     \
    }

// Inside a derived record: the base's stored fields, then its own.
#define QEL_RECORD_DERIVED(Type, Base, ...)                                              \
    using QelSelf = Type;                                                                \
    template <class QelMost, class QelVisitor>                                           \
    static void ReflFields(QelVisitor& v) {                                              \
        Base::template ReflFields<QelMost>(v);                                           \
        QEL_REFL_FOR_EACH(QEL_REFL_FIELD, __VA_ARGS__)                                   \
    }                                                                                    \
    static const ::Qel::Refl::TypeDesc& ReflType() {                                     \
        static const ::Qel::Refl::TypeDesc desc = ::Qel::Refl::BuildRecord<Type>(#Type); \
        return desc;                                                                     \
    }
