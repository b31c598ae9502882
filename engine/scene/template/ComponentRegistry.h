// Eng::ComponentRegistry: component types by name with their template fields.
// Fields are type-erased setters built from member pointers or setter methods, so
// a widget registers in a few lines:
//   ComponentRegistry::Register<Image>("Image")
//       .Field("color", &Image::color)
//       .Enum("type", &Image::type, {{"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}})
//       .Field("target", &Image::target);   // a Ref<Node> or Ref<Graphic>: a path in the template
// Supported field types: bool, int, float, double, std::string, Vec2, Vec3, Color
// ("#RRGGBB[AA]" or [r,g,b,a]), enums (by name through Enum(), or by number),
// std::vector of those, and references to nodes or components by path
// (Node*, Ref<Node>, T*, Ref<T> for a component type T).
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/template/FieldValue.h"

namespace Eng {

// What a setter may need besides the value: where references are resolved.
struct FieldContext {
    Node* node = nullptr;          // the node holding the component
    Node* instanceRoot = nullptr;  // root of the template instance the field was written in
};

// Resolves a reference path: from the instance root (its first name may be any
// descendant), "." is the instance root, "./a/b" starts at the field's own node.
Result<Node*> ResolveFieldPath(const FieldContext& context, std::string_view path);

// How a C++ type is read from a FieldValue.
template <class T, class Enable = void>
struct FieldTraits;  // left undefined: an unsupported field type fails to compile

Status ParseFieldBool(const FieldValue& v, bool& out);
Status ParseFieldInt(const FieldValue& v, int& out);
Status ParseFieldDouble(const FieldValue& v, double& out);
Status ParseFieldString(const FieldValue& v, std::string& out);
Status ParseFieldVec2(const FieldValue& v, Vec2& out);
Status ParseFieldVec3(const FieldValue& v, Vec3& out);
Status ParseFieldColor(const FieldValue& v, Color& out);

template <>
struct FieldTraits<bool> {
    static constexpr bool IS_REFERENCE = false;
    static Status Parse(const FieldValue& v, bool& out, const FieldContext*) {
        return ParseFieldBool(v, out);
    }
};
template <>
struct FieldTraits<int> {
    static constexpr bool IS_REFERENCE = false;
    static Status Parse(const FieldValue& v, int& out, const FieldContext*) { return ParseFieldInt(v, out); }
};
template <>
struct FieldTraits<float> {
    static constexpr bool IS_REFERENCE = false;
    static Status Parse(const FieldValue& v, float& out, const FieldContext*) {
        double d = 0;
        Status s = ParseFieldDouble(v, d);
        if (s.ok()) out = static_cast<float>(d);
        return s;
    }
};
template <>
struct FieldTraits<double> {
    static constexpr bool IS_REFERENCE = false;
    static Status Parse(const FieldValue& v, double& out, const FieldContext*) {
        return ParseFieldDouble(v, out);
    }
};
template <>
struct FieldTraits<std::string> {
    static constexpr bool IS_REFERENCE = false;
    static Status Parse(const FieldValue& v, std::string& out, const FieldContext*) {
        return ParseFieldString(v, out);
    }
};
template <>
struct FieldTraits<Vec2> {
    static constexpr bool IS_REFERENCE = false;
    static Status Parse(const FieldValue& v, Vec2& out, const FieldContext*) {
        return ParseFieldVec2(v, out);
    }
};
template <>
struct FieldTraits<Vec3> {
    static constexpr bool IS_REFERENCE = false;
    static Status Parse(const FieldValue& v, Vec3& out, const FieldContext*) {
        return ParseFieldVec3(v, out);
    }
};
template <>
struct FieldTraits<Color> {
    static constexpr bool IS_REFERENCE = false;
    static Status Parse(const FieldValue& v, Color& out, const FieldContext*) {
        return ParseFieldColor(v, out);
    }
};
// Enums without a name table read from numbers.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr bool IS_REFERENCE = false;
    static Status Parse(const FieldValue& v, E& out, const FieldContext*) {
        int n = 0;
        Status s = ParseFieldInt(v, n);
        if (s.ok()) out = static_cast<E>(n);
        return s;
    }
};
template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr bool IS_REFERENCE = FieldTraits<T>::IS_REFERENCE;
    static Status Parse(const FieldValue& v, std::vector<T>& out, const FieldContext* ctx) {
        if (!v.IsArray()) return Fail(std::string("expected an array, got ") + v.KindName());
        std::vector<T> result;
        result.reserve(v.items.size());
        for (size_t i = 0; i < v.items.size(); ++i) {
            T item{};
            Status s = FieldTraits<T>::Parse(v.items[i], item, ctx);
            if (!s.ok()) return Fail("[" + std::to_string(i) + "]: " + s.error());
            result.push_back(std::move(item));
        }
        out = std::move(result);
        return {};
    }
};
// References: the value is a path string; without a context (validation) only the
// form is checked.
template <>
struct FieldTraits<Node*> {
    static constexpr bool IS_REFERENCE = true;
    static Status Parse(const FieldValue& v, Node*& out, const FieldContext* ctx) {
        if (v.IsNull()) {
            out = nullptr;
            return {};
        }
        if (!v.IsString()) return Fail(std::string("expected a node path, got ") + v.KindName());
        if (!ctx) return {};
        auto node = ResolveFieldPath(*ctx, v.text);
        if (!node.ok()) return Fail(node.error());
        out = node.value();
        return {};
    }
};
template <class T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr bool IS_REFERENCE = true;
    static Status Parse(const FieldValue& v, T*& out, const FieldContext* ctx) {
        Node* node = nullptr;
        Status s = FieldTraits<Node*>::Parse(v, node, ctx);
        if (!s.ok() || !ctx) return s;
        if (!node) {
            out = nullptr;
            return {};
        }
        T* c = node->GetComponent<T>();
        if (!c) return Fail("node '" + v.text + "' has no component of the referenced type");
        out = c;
        return {};
    }
};
template <class T>
struct FieldTraits<Ref<T>> {
    static constexpr bool IS_REFERENCE = true;
    static Status Parse(const FieldValue& v, Ref<T>& out, const FieldContext* ctx) {
        T* raw = nullptr;
        Status s = FieldTraits<T*>::Parse(v, raw, ctx);
        if (s.ok() && ctx) out = Ref<T>(raw);
        return s;
    }
};

// One field of a registered type.
struct ComponentField {
    std::string name;          // key in the template
    bool isReference = false;  // applied after the whole instance exists
    // Sets the field on a component (of the registered type or derived from it).
    std::function<Status(Component&, const FieldValue&, const FieldContext&)> apply;
    // Checks the value's form without a component (validation on load).
    std::function<Status(const FieldValue&)> check;
};

// A registered component type.
struct ComponentType {
    std::string name;                         // type name in templates
    std::function<Component*(Node&)> create;  // adds a new instance to a node
    std::vector<ComponentField> fields;       // own and inherited fields
    const ComponentField* FindField(std::string_view fieldName) const;
};

template <class C>
class ComponentTypeBuilder {
public:
    explicit ComponentTypeBuilder(ComponentType* type) : mType(type) {}

    // A data member of C or of a base of C.
    template <class T, class B>
    requires std::is_base_of_v<B, C> ComponentTypeBuilder& Field(std::string name, T B::*member) {
        return Add<T>(std::move(name), [member](C& c, T&& v) { c.*member = std::move(v); });
    }
    // A setter method of C or of a base of C: void SetX(T) / SetX(const T&).
    template <class R, class A, class B>
    requires std::is_base_of_v<B, C> ComponentTypeBuilder& Field(std::string name, R (B::*setter)(A)) {
        using T = std::remove_cvref_t<A>;
        return Add<T>(std::move(name), [setter](C& c, T&& v) { (c.*setter)(std::move(v)); });
    }
    // Any callable setter(C&, const T&).
    template <class T>
    ComponentTypeBuilder& Setter(std::string name, std::function<void(C&, const T&)> setter) {
        return Add<T>(std::move(name), [setter](C& c, T&& v) { setter(c, v); });
    }
    // An enum read by name (or by number) through a name table.
    template <class E, class B>
    requires std::is_enum_v<E> && std::is_base_of_v<B, C> ComponentTypeBuilder& Enum(
        std::string name, E B::*member, std::vector<std::pair<std::string, E>> names) {
        return AddEnum<E>(std::move(name), std::move(names), [member](C& c, E v) { c.*member = v; });
    }
    template <class E, class R, class B>
    requires std::is_enum_v<E> && std::is_base_of_v<B, C> ComponentTypeBuilder& Enum(
        std::string name, R (B::*setter)(E), std::vector<std::pair<std::string, E>> names) {
        return AddEnum<E>(std::move(name), std::move(names), [setter](C& c, E v) { (c.*setter)(v); });
    }
    // Copies the fields of an already registered type (a base class's type).
    ComponentTypeBuilder& Inherit(std::string_view baseTypeName);

private:
    template <class T, class Assign>
    ComponentTypeBuilder& Add(std::string name, Assign assign) {
        using Traits = FieldTraits<T>;
        ComponentField f;
        f.name = std::move(name);
        f.isReference = Traits::IS_REFERENCE;
        f.apply = [assign](Component& comp, const FieldValue& v, const FieldContext& ctx) -> Status {
            C* c = dynamic_cast<C*>(&comp);
            if (!c) return Fail("component does not have this field");
            T value{};
            Status s = Traits::Parse(v, value, &ctx);
            if (!s.ok()) return s;
            assign(*c, std::move(value));
            return {};
        };
        f.check = [](const FieldValue& v) -> Status {
            T value{};
            return Traits::Parse(v, value, nullptr);
        };
        Replace(std::move(f));
        return *this;
    }
    template <class E, class Assign>
    ComponentTypeBuilder& AddEnum(std::string name, std::vector<std::pair<std::string, E>> names,
                                  Assign assign) {
        auto parse = [names](const FieldValue& v, E& out) -> Status {
            if (v.IsNumber()) {
                int n = 0;
                Status s = ParseFieldInt(v, n);
                if (s.ok()) out = static_cast<E>(n);
                return s;
            }
            if (!v.IsString())
                return Fail(std::string("expected an enum name or number, got ") + v.KindName());
            for (const auto& [key, value] : names)
                if (key == v.text) {
                    out = value;
                    return {};
                }
            std::string known;
            for (const auto& [key, value] : names) known += (known.empty() ? "" : ", ") + key;
            return Fail("unknown value '" + v.text + "' (one of: " + known + ")");
        };
        ComponentField f;
        f.name = std::move(name);
        f.apply = [parse, assign](Component& comp, const FieldValue& v, const FieldContext&) -> Status {
            C* c = dynamic_cast<C*>(&comp);
            if (!c) return Fail("component does not have this field");
            E value{};
            Status s = parse(v, value);
            if (s.ok()) assign(*c, value);
            return s;
        };
        f.check = [parse](const FieldValue& v) -> Status {
            E value{};
            return parse(v, value);
        };
        Replace(std::move(f));
        return *this;
    }
    void Replace(ComponentField f) {
        for (auto& existing : mType->fields)
            if (existing.name == f.name) {
                existing = std::move(f);
                return;
            }
        mType->fields.push_back(std::move(f));
    }

    ComponentType* mType;  // the entry being filled
};

class ComponentRegistry {
public:
    // Registers (or re-registers) C under `name`; C must be default-constructible.
    template <class C>
    static ComponentTypeBuilder<C> Register(std::string name) {
        static_assert(std::is_base_of_v<Component, C>);
        ComponentType* type =
            Add(std::move(name), [](Node& node) -> Component* { return node.AddComponent<C>(); });
        return ComponentTypeBuilder<C>(type);
    }
    // Registers a type made by a factory (for components needing constructor arguments).
    template <class C>
    static ComponentTypeBuilder<C> Register(std::string name, std::function<Component*(Node&)> create) {
        return ComponentTypeBuilder<C>(Add(std::move(name), std::move(create)));
    }

    static const ComponentType* Find(std::string_view name);
    static std::vector<std::string> Names();
    static void Unregister(std::string_view name);

    // Internal: used by ComponentTypeBuilder::Inherit.
    static const ComponentType* FindForInherit(std::string_view name) { return Find(name); }

private:
    static ComponentType* Add(std::string name, std::function<Component*(Node&)> create);
};

template <class C>
ComponentTypeBuilder<C>& ComponentTypeBuilder<C>::Inherit(std::string_view baseTypeName) {
    if (const ComponentType* base = ComponentRegistry::FindForInherit(baseTypeName))
        for (const auto& f : base->fields) Replace(f);
    return *this;
}

}  // namespace Eng
