// The component type table and the value parsers behind template fields.
#include "engine/scene/template/ComponentRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace Eng {

namespace {

// Keeps one process-wide table of component types and turns template values into C++ values. The
// parsers report failure through a Status and write their output only on success, so a bad value
// leaves the caller's variable as it was. The registry methods share the map returned here, which
// is built on first use and so can serve registrations made during static initialisation. Entries
// sit behind unique_ptr, and a ComponentType pointer stays valid until its name is unregistered.
std::map<std::string, std::unique_ptr<ComponentType>, std::less<>>& Types() {
    static std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> types;  // by name
    return types;
}

// Fills out[] from an array by position or from an object by key. It may have written some
// elements before it fails, so callers pass a scratch array and copy it only on success. maxCount
// must not exceed 4, the number of KEYS.
Status ParseFloats(const FieldValue& v, float* out, size_t minCount, size_t maxCount, const char* what) {
    if (v.IsArray()) {
        if (v.items.size() < minCount || v.items.size() > maxCount)
            return Fail(std::string("expected ") + what + " with " + std::to_string(minCount) +
                        (minCount == maxCount ? "" : "-" + std::to_string(maxCount)) + " numbers");
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (!v.items[i].IsNumber()) return Fail(std::string("expected numbers in ") + what);
            out[i] = static_cast<float>(v.items[i].number);
        }
        return {};
    }
    // The object form has no minimum count: {"y": 3} sets out[1] and leaves the others as the
    // caller preset them.
    if (v.IsObject()) {
        static const char* KEYS[] = {"x", "y", "z", "w"};
        for (const auto& [key, value] : v.members) {
            // maxCount doubles as "not found". With maxCount 2, "z" is never compared, so a 2D
            // vector rejects it.
            size_t index = maxCount;
            for (size_t i = 0; i < maxCount; ++i)
                if (key == KEYS[i]) index = i;
            if (index == maxCount) return Fail("unknown key '" + key + "' in " + what);
            if (!value.IsNumber()) return Fail("expected a number for '" + key + "'");
            out[index] = static_cast<float>(value.number);
        }
        return {};
    }
    return Fail(std::string("expected ") + what + " ([x, y...]), got " + v.KindName());
}

}  // namespace

Status ParseFieldBool(const FieldValue& v, bool& out) {
    if (v.IsBool()) {
        out = v.boolean;
        return {};
    }
    return Fail(std::string("expected true or false, got ") + v.KindName());
}

Status ParseFieldInt(const FieldValue& v, int& out) {
    if (!v.IsNumber()) return Fail(std::string("expected an integer, got ") + v.KindName());
    // NaN fails here because it compares unequal to itself; infinity passes and is stopped by the
    // range check. 3.0 is accepted, 3.5 is not.
    if (v.number != std::trunc(v.number)) return Fail("expected an integer, got " + std::to_string(v.number));
    // Must come before the cast, since converting an out-of-range double to int is undefined
    // behaviour.
    if (v.number < std::numeric_limits<int>::min() || v.number > std::numeric_limits<int>::max())
        return Fail("integer out of range");
    out = static_cast<int>(v.number);
    return {};
}

Status ParseFieldDouble(const FieldValue& v, double& out) {
    if (!v.IsNumber()) return Fail(std::string("expected a number, got ") + v.KindName());
    out = v.number;
    return {};
}

Status ParseFieldString(const FieldValue& v, std::string& out) {
    if (!v.IsString()) return Fail(std::string("expected a string, got ") + v.KindName());
    out = v.text;
    return {};
}

Status ParseFieldVec2(const FieldValue& v, Vec2& out) {
    float f[2] = {out.x, out.y};
    Status s = ParseFloats(v, f, 2, 2, "a 2D vector");
    if (s.ok()) out = Vec2{f[0], f[1]};
    return s;
}

Status ParseFieldVec3(const FieldValue& v, Vec3& out) {
    float f[3] = {out.x, out.y, out.z};  // components left out keep their value
    Status s = ParseFloats(v, f, 2, 3, "a 3D vector");
    if (s.ok()) out = Vec3{f[0], f[1], f[2]};
    return s;
}

Status ParseFieldColor(const FieldValue& v, Color& out) {
    if (v.IsString()) {
        if (v.text.empty() || v.text[0] != '#')
            return Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + v.text + "\"");
        auto c = Color::Parse(v.text);
        if (!c.ok()) return Fail(c.error());
        out = c.value();
        return {};
    }
    if (v.IsArray()) {
        // Presetting 1 makes alpha opaque when only three numbers are given: [1, 0, 0] becomes 1,
        // 0, 0, 1.
        float f[4] = {1, 1, 1, 1};
        Status s = ParseFloats(v, f, 3, 4, "a colour");
        if (s.ok()) out = Color{f[0], f[1], f[2], f[3]};
        return s;
    }
    return Fail(std::string("expected a colour \"#RRGGBB[AA]\", got ") + v.KindName());
}

Result<Node*> ResolveFieldPath(const FieldContext& context, std::string_view path) {
    Node* start = context.instanceRoot;
    // rfind with position 0 is a prefix test. "./a/b" becomes "a/b" searched from the field's own
    // node, while "a/b" is searched from the instance root. The error messages below show the path
    // without its "./".
    if (path.rfind("./", 0) == 0) {
        start = context.node;
        path.remove_prefix(2);
    }
    if (!start) return Fail("reference '" + std::string(path) + "' has no instance to resolve in");
    if (Node* n = start->Find(path)) return n;
    return Fail("reference '" + std::string(path) + "' names no node of the instance");
}

// The returned pointer points into the fields vector, so adding or clearing fields can invalidate
// it.
const ComponentField* ComponentType::FindField(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

ComponentType* ComponentRegistry::Add(std::string name, std::function<Component*(Node&)> create) {
    // Re-registering keeps the entry's address: builders and loaders may hold it.
    auto& slot = Types()[name];
    if (!slot) slot = std::make_unique<ComponentType>();
    slot->name = std::move(name);
    slot->create = std::move(create);
    // Registering again starts with no fields, inherited ones included; the builder has to add
    // them all anew.
    slot->fields.clear();
    return slot.get();
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    auto& types = Types();
    auto it = types.find(name);
    return it == types.end() ? nullptr : it->second.get();
}

// Names come out sorted, because the map is ordered by name.
std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (const auto& [name, type] : Types()) out.push_back(name);
    return out;
}

// Destroys the ComponentType, so pointers to it from Find or held by a builder must not be used
// afterwards. Types that inherited its fields hold copies and are unaffected.
void ComponentRegistry::Unregister(std::string_view name) {
    auto& types = Types();
    auto it = types.find(name);
    if (it != types.end()) types.erase(it);
}

}  // namespace Eng
