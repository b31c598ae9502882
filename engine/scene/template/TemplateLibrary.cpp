// Template files: folder scanning, the theme, parsing with nlohmann/json (ordered,
// so fields apply in file order) and validation against the component registry.
// Sections: 1. JSON path tracking for malformed files  2. theme substitution
// 3. node/component parsing and validation  4. the library itself.
#include "engine/scene/template/TemplateLibrary.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "engine/scene/template/FieldValue.h"
#include "engine/scene/template/TemplateNodeDesc.h"

namespace Eng {

using Json = nlohmann::ordered_json;

namespace {

// --- 1. JSON path of a syntax error --------------------------------------------

// Follows the parse to report where in the document a syntax error happened.
class PathTracker : public nlohmann::json_sax<Json> {
public:
    std::string path = "$";  // path of the last value started when the error hit
    std::string message;     // the parser's own text (has line and column)

    // Each scalar callback only advances the position. Returning true tells the parser to go on.
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        // Counted before the push, so the container takes its index in the array around it and not
        // in itself.
        Value();
        mStack.push_back(Level{false, -1, ""});
        return true;
    }
    // The parser reports keys only inside an open object, so the stack is not empty here. Storing
    // the key first means an error in its value is reported under that key.
    bool key(string_t& k) override {
        mStack.back().key = k;
        path = Path();
        return true;
    }
    bool end_object() override {
        mStack.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Value();
        mStack.push_back(Level{true, -1, ""});
        return true;
    }
    bool end_array() override {
        mStack.pop_back();
        return true;
    }
    // The path names the last value that was started, which can be the one before the bad text:
    // for [1, x] the stack still has index 0, so the path is "$[0]". Returning false stops the
    // parse.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        message = ex.what();
        path = Path();
        return false;
    }

private:
    struct Level {
        bool array;       // array or object
        int index;        // current array index
        std::string key;  // current object key
    };
    // Only a value directly inside an array moves the index. It starts at -1, so in [10, 20] the
    // first value makes it 0 and the second 1.
    bool Value() {
        if (!mStack.empty() && mStack.back().array) ++mStack.back().index;
        path = Path();
        return true;
    }
    // For {"children":[{"name": the levels are key "children", index 0 and key "name", giving
    // "$.children[0].name". An array with no value yet and an object with no key yet add nothing.
    std::string Path() const {
        std::string p = "$";
        for (const auto& l : mStack) {
            if (l.array) {
                if (l.index >= 0) p += "[" + std::to_string(l.index) + "]";
            } else if (!l.key.empty()) {
                p += "." + l.key;
            }
        }
        return p;
    }
    std::vector<Level> mStack;  // open containers
};

// Deeper than any real layout; bounds the recursion of the readers below so a
// corrupt or hostile file (templates arrive with content updates) cannot
// exhaust the stack.
constexpr int MAX_JSON_DEPTH = 64;

// Depth of the deepest container, walked without recursion.
int JsonDepth(const Json& root) {
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        auto [j, depth] = stack.back();
        stack.pop_back();
        if (!j->is_structured()) continue;
        deepest = std::max(deepest, depth);
        // Past the limit the exact depth no longer matters, so the rest of the document is not
        // walked.
        if (deepest > MAX_JSON_DEPTH) return deepest;
        for (const auto& child : *j) stack.emplace_back(&child, depth + 1);
    }
    return deepest;
}

Result<Json> ParseJson(std::string_view text, const std::string& source) {
    // The last argument turns exceptions off, so bad input comes back as a discarded value. The
    // parse that tracks the path is run only then, and well-formed files are parsed once.
    Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_discarded()) {
        // This has to come before the document is handed on, since ToFieldValue, Substitute and
        // ParseNode all recurse along its nesting. Exactly 64 levels still pass.
        if (JsonDepth(doc) > MAX_JSON_DEPTH)
            return Fail(source + ": nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
        return doc;
    }
    PathTracker tracker;
    Json::sax_parse(text.begin(), text.end(), &tracker);
    std::string why = tracker.message;
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (auto close = why.find("] "); why.rfind("[json.", 0) == 0 && close != std::string::npos)
        why = why.substr(close + 2);
    return Fail(source + ": malformed JSON at " + tracker.path + ": " + why);
}

// All JSON numbers become double, so integers beyond 2^53 may lose their last digits. Object
// members keep file order, which later decides the order in which fields are applied. Types with
// no case here end up as Null.
FieldValue ToFieldValue(const Json& j) {
    FieldValue v;
    switch (j.type()) {
        case Json::value_t::null:
            break;
        case Json::value_t::boolean:
            v = FieldValue::Bool(j.get<bool>());
            break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            v = FieldValue::Number(j.get<double>());
            break;
        case Json::value_t::string:
            v = FieldValue::String(j.get<std::string>());
            break;
        case Json::value_t::array:
            v.kind = FieldValue::Kind::Array;
            for (const auto& item : j) v.items.push_back(ToFieldValue(item));
            break;
        case Json::value_t::object:
            v.kind = FieldValue::Kind::Object;
            for (auto it = j.begin(); it != j.end(); ++it)
                v.members.emplace_back(it.key(), ToFieldValue(it.value()));
            break;
        default:
            break;
    }
    return v;
}

// --- 2. theme references ----------------------------------------------------------

// Replaces "@name" strings by theme values ("@@" escapes a literal "@").
Status Substitute(FieldValue& v, TemplateLibrary& lib, int depth = 0) {
    if (v.IsString() && !v.text.empty() && v.text[0] == '@') {
        // Tested before the lookup, so "@@home" becomes the plain text "@home" and is not looked
        // up as a theme value.
        if (v.text.rfind("@@", 0) == 0) {
            v.text.erase(0, 1);
            return {};
        }
        const FieldValue* found = lib.ThemeValue(std::string_view(v.text).substr(1));
        if (!found) return Fail("unknown theme value '" + v.text + "'");
        // depth counts the replacements made so far along one chain. Nine in a row are allowed, at
        // depths 0 to 8; a tenth reference fails, which is how a value that leads back to itself
        // is stopped.
        if (depth > 8) return Fail("theme value '" + v.text + "' refers to itself");
        // Copies the theme value, so the substitutions that follow change only this copy and the
        // theme keeps its references. The result is searched again because a theme value may be
        // another reference, or a list or object that holds some.
        v = *found;
        return Substitute(v, lib, depth + 1);
    }
    // Going into a container is not a replacement, so depth is passed on unchanged. It is not
    // reset either, so a theme list that contains a reference to itself still reaches the limit.
    // For objects only the values are searched, not the keys.
    for (auto& item : v.items) {
        Status s = Substitute(item, lib, depth);
        if (!s.ok()) return s;
    }
    for (auto& [key, member] : v.members) {
        Status s = Substitute(member, lib, depth);
        if (!s.ok()) return s;
    }
    return {};
}

// --- 3. parsing and validation --------------------------------------------------

struct Parser {
    TemplateLibrary& lib;  // theme, registry policy, nested names
    std::string source;    // file name for messages

    // Gives, for example, "menu.json: $.rect.z: expected a number".
    Error At(const std::string& path, const std::string& what) const {
        return Fail(source + ": " + path + ": " + what);
    }

    // out is filled only on success. Whether it holds a value is what tells ApplyRect to set the
    // property or leave it alone.
    Status ReadVec2(const Json& j, const std::string& path, std::optional<Vec2>& out) {
        Vec2 v{};
        Status s = ParseFieldVec2(ToFieldValue(j), v);
        if (!s.ok()) return At(path, s.error());
        out = v;
        return {};
    }

    // Keys that are absent leave their optionals empty. Given "anchorMin": [0.2, 0] and "anchor":
    // "stretch", in either order, the result is min (0.2, 0) and max (1, 1), because the preset is
    // applied before the loop over the keys.
    Status ParseRect(const Json& j, const std::string& path, TemplateNodeDesc& d) {
        if (!j.is_object()) return At(path, "\"rect\" must be an object");
        // Anchor presets first, so explicit anchors written next to them win.
        if (j.contains("anchor")) {
            const Json& a = j["anchor"];
            struct Preset {
                const char* name;
                Vec2 min, max;
            };
            // Each row gives the min and max anchors, with y = 0 at the bottom and 1 at the top.
            // Equal corners pin the rect to a point; corners that differ on an axis stretch it
            // along that axis.
            static const Preset PRESETS[] = {
                {"center", {0.5f, 0.5f}, {0.5f, 0.5f}},
                {"top-left", {0, 1}, {0, 1}},
                {"top", {0.5f, 1}, {0.5f, 1}},
                {"top-right", {1, 1}, {1, 1}},
                {"left", {0, 0.5f}, {0, 0.5f}},
                {"right", {1, 0.5f}, {1, 0.5f}},
                {"bottom-left", {0, 0}, {0, 0}},
                {"bottom", {0.5f, 0}, {0.5f, 0}},
                {"bottom-right", {1, 0}, {1, 0}},
                {"stretch", {0, 0}, {1, 1}},
                {"stretch-top", {0, 1}, {1, 1}},
                {"stretch-middle", {0, 0.5f}, {1, 0.5f}},
                {"stretch-bottom", {0, 0}, {1, 0}},
                {"stretch-left", {0, 0}, {0, 1}},
                {"stretch-center", {0.5f, 0}, {0.5f, 1}},
                {"stretch-right", {1, 0}, {1, 1}},
            };
            // A preset that is not a string leaves found false and gets the same error as an
            // unknown name. dump() prints whatever JSON was written there.
            bool found = false;
            if (a.is_string())
                for (const auto& p : PRESETS)
                    if (a.get<std::string>() == p.name) {
                        d.anchorMin = p.min;
                        d.anchorMax = p.max;
                        found = true;
                    }
            if (!found) return At(path + ".anchor", "unknown anchor preset " + a.dump());
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const std::string p = path + "." + k;
            const Json& v = it.value();
            Status s;
            // "anchor" was dealt with above; "comment" lets authors leave notes in the file.
            if (k == "anchor" || k == "comment") continue;
            if (k == "anchorMin")
                s = ReadVec2(v, p, d.anchorMin);
            else if (k == "anchorMax")
                s = ReadVec2(v, p, d.anchorMax);
            else if (k == "pivot")
                s = ReadVec2(v, p, d.pivot);
            else if (k == "anchoredPosition")
                s = ReadVec2(v, p, d.anchoredPosition);
            else if (k == "sizeDelta")
                s = ReadVec2(v, p, d.sizeDelta);
            else if (k == "z") {
                if (!v.is_number()) return At(p, "expected a number");
                d.z = v.get<float>();
            } else if (k == "scale") {
                if (v.is_number()) {
                    const float f = v.get<float>();
                    // A single number scales x and y only: 2 gives (2, 2, 1).
                    d.scale = Vec3{f, f, 1};
                } else {
                    Vec3 sc{1, 1, 1};
                    Status st = ParseFieldVec3(ToFieldValue(v), sc);
                    if (!st.ok()) return At(p, st.error());
                    // With two elements, z is set to 1 whatever the Vec3 reader left in it, so [2,
                    // 3] gives (2, 3, 1).
                    if (v.is_array() && v.size() == 2) sc.z = 1;
                    d.scale = sc;
                }
            } else if (k == "rotation") {
                if (v.is_number()) {
                    // A single number is a turn about z: 30 gives (0, 0, 30).
                    d.rotation = Vec3{0, 0, v.get<float>()};
                } else {
                    Vec3 r{};
                    Status st = ParseFieldVec3(ToFieldValue(v), r);
                    if (!st.ok()) return At(p, st.error());
                    d.rotation = r;
                }
            } else {
                // Unknown keys are errors, so a misspelt key is reported and not silently ignored.
                return At(p, "unknown rect key '" + k + "'");
            }
            // Only the ReadVec2 branches assign s. The others return their errors at once and
            // leave s at its default, which counts as success.
            if (!s.ok()) return s;
        }
        return {};
    }

    // Works in three steps: find the type, collect the raw fields from the style and the
    // component, then substitute and check each one. c is complete only on success, and the caller
    // discards it on failure.
    Status ParseComponent(const Json& j, const std::string& path, bool isScript, TemplateComponentDesc& c) {
        c.jsonPath = path;
        c.isScript = isScript;
        // "script": "Name" is short for an object holding only that type, so it has no fields and
        // stays at the default enabled state.
        if (isScript && j.is_string()) {
            c.type = j.get<std::string>();
        } else {
            if (!j.is_object()) return At(path, "a component must be an object with a \"type\"");
            if (!j.contains("type") || !j["type"].is_string()) return At(path, "missing \"type\"");
            c.type = j["type"].get<std::string>();
        }
        const ComponentType* type = ComponentRegistry::Find(c.type);
        if (!type) {
            if (isScript && lib.allowUnknownScripts) {
                Log::Warn(source + ": " + path + ": script '" + c.type + "' is not registered; skipped");
                // This is success with c.type set and no fields read. ParseNode repeats the
                // registry test on c.type and leaves the component out.
                return {};
            }
            // The short string form has no "type" key to point at, so its path stops at the script
            // itself.
            return At(path + (j.is_object() ? ".type" : ""), "unknown component type '" + c.type + "'");
        }
        if (!j.is_object()) return {};
        // Style fields first; the component's own fields override them.
        std::vector<std::pair<std::string, FieldValue>> raw;
        // Runs parallel to raw: rawPaths[i] is where raw[i] was written. Whatever adds to or
        // erases from one must do the same to the other.
        std::vector<std::string> rawPaths;
        if (j.contains("style")) {
            const Json& st = j["style"];
            if (!st.is_string()) return At(path + ".style", "expected a style name");
            const FieldValue* style = lib.ThemeStyle(st.get<std::string>());
            if (!style || !style->IsObject())
                return At(path + ".style", "unknown theme style '" + st.get<std::string>() + "'");
            // The style's members are copied, so substitution below does not touch the theme.
            // Every key in a style is taken as a field name; "enabled" and "comment" get no
            // special treatment here. Paths read like "$.script.style(title).size".
            for (const auto& [k, v] : style->members) {
                raw.emplace_back(k, v);
                rawPaths.push_back(path + ".style(" + st.get<std::string>() + ")." + k);
            }
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (k == "type" || k == "style" || k == "comment") continue;
            if (k == "enabled") {
                if (!it.value().is_boolean()) return At(path + ".enabled", "expected true or false");
                c.enabled = it.value().get<bool>();
                continue;
            }
            // An override drops the style's entry and is appended at the end, so it also moves in
            // the order of application. A style with size and color plus an own size yields color,
            // then the own size.
            auto existing =
                std::find_if(raw.begin(), raw.end(), [&k](const auto& p) { return p.first == k; });
            if (existing != raw.end()) {
                // rawPaths goes first because its offset is worked out from existing, which
                // raw.erase invalidates.
                rawPaths.erase(rawPaths.begin() + (existing - raw.begin()));
                raw.erase(existing);
            }
            raw.emplace_back(k, ToFieldValue(it.value()));
            rawPaths.push_back(path + "." + k);
        }
        for (size_t i = 0; i < raw.size(); ++i) {
            auto& [k, value] = raw[i];
            const std::string& p = rawPaths[i];
            const ComponentField* field = type->FindField(k);
            if (!field) return At(p, "unknown field '" + k + "' of " + c.type);
            // Substitution comes before the check, so the field's checker sees the real value and
            // not the "@name" text.
            Status s = Substitute(value, lib);
            if (!s.ok()) return At(p, s.error());
            // Reference fields are checked here as well, though their values are applied only once
            // the tree exists. A bad value therefore fails at load and not at the first
            // instantiation.
            s = field->check(value);
            if (!s.ok()) return At(p, s.error());
            c.fields.push_back(TemplateFieldDesc{k, std::move(value), p});
        }
        return {};
    }

    // Fills d from one JSON object and recurses for its children; ParseJson's depth limit bounds
    // that recursion. On an error d may be partly filled, and the caller drops it.
    Status ParseNode(const Json& j, const std::string& path, TemplateNodeDesc& d,
                     const std::string& defaultName) {
        d.jsonPath = path;
        d.name = defaultName;
        if (!j.is_object()) return At(path, "a node must be an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const Json& v = it.value();
            const std::string p = path + "." + k;
            if (k == "comment") continue;
            if (k == "name") {
                if (!v.is_string()) return At(p, "expected a string");
                d.name = v.get<std::string>();
                // Tells a written name from the default, which BuildNode needs so as not to rename
                // a nested template's root.
                d.hasName = true;
            } else if (k == "active") {
                if (!v.is_boolean()) return At(p, "expected true or false");
                d.active = v.get<bool>();
            } else if (k == "rect") {
                Status s = ParseRect(v, p, d);
                if (!s.ok()) return s;
            } else if (k == "template") {
                if (!v.is_string()) return At(p, "expected a template name");
                d.nestedTemplate = v.get<std::string>();
                // Only asks whether the name exists and does not load the template. Two templates
                // that nest each other can therefore both be parsed; the cycle is caught by
                // BuildNested.
                if (!lib.Has(d.nestedTemplate)) return At(p, "unknown template '" + d.nestedTemplate + "'");
            } else if (k == "components") {
                if (!v.is_array()) return At(p, "expected an array of components");
                for (size_t i = 0; i < v.size(); ++i) {
                    TemplateComponentDesc c;
                    Status s = ParseComponent(v[i], p + "[" + std::to_string(i) + "]", false, c);
                    if (!s.ok()) return s;
                    d.components.push_back(std::move(c));
                }
            } else if (k == "script") {
                TemplateComponentDesc c;
                Status s = ParseComponent(v, p, true, c);
                if (!s.ok()) return s;
                // Leaves out the unregistered script that ParseComponent let through. Under the
                // strict policy an unknown type has already failed above.
                if (ComponentRegistry::Find(c.type) || !lib.allowUnknownScripts)
                    d.components.push_back(std::move(c));
            } else if (k == "children") {
                if (!v.is_array()) return At(p, "expected an array of nodes");
                for (size_t i = 0; i < v.size(); ++i) {
                    TemplateNodeDesc child;
                    // Children without a name are called "Node"; the root gets the template's name
                    // from Parse.
                    Status s = ParseNode(v[i], p + "[" + std::to_string(i) + "]", child, "Node");
                    if (!s.ok()) return s;
                    d.children.push_back(std::move(child));
                }
            } else {
                return At(p, "unknown node key '" + k + "'");
            }
        }
        // The script goes last so it finds the components it drives on its node.
        std::stable_partition(d.components.begin(), d.components.end(),
                              [](const TemplateComponentDesc& c) { return !c.isScript; });
        return {};
    }
};

// Binary mode keeps the bytes as they are on disk. An empty file is returned as an empty string
// without error, and ParseJson then rejects it as malformed.
Result<std::string> ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(file.string() + ": cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return Fail(file.string() + ": read error");
    return ss.str();
}

}  // namespace

// --- 4. the library -------------------------------------------------------------

TemplateLibrary::TemplateLibrary() = default;
TemplateLibrary::~TemplateLibrary() = default;

TemplateLibrary& TemplateLibrary::Instance() {
    static TemplateLibrary library;
    return library;
}

// The order of the calls sets priority, since later folders win. The cache is cleared because the
// new folder may replace templates or theme values already loaded.
void TemplateLibrary::AddFolder(std::filesystem::path folder) {
    mFolders.push_back(std::move(folder));
    ClearCache();
}

void TemplateLibrary::ClearFolders() {
    mFolders.clear();
    ClearCache();
}

// Resets the two flags as well, so the next query scans the folders and reads the themes again.
// Templates that callers hold by shared_ptr live on, but pointers obtained from ThemeValue or
// ThemeStyle are invalid after this.
void TemplateLibrary::ClearCache() {
    mCache.clear();
    mIndex.clear();
    mScanned = false;
    mThemeValues.reset();
    mThemeStyles.reset();
    mThemeLoaded = false;
}

// Runs once and then does nothing until ClearCache, so files added to a folder later are not
// noticed before that.
void TemplateLibrary::Scan() {
    if (mScanned) return;
    mScanned = true;
    mIndex.clear();
    for (const auto& folder : mFolders) {
        std::error_code ec;
        // A folder that is missing or can't be queried is skipped without a message; the
        // error_code overload keeps it from throwing.
        if (!std::filesystem::is_directory(folder, ec)) continue;
        // Collected per folder so that a name repeated inside one folder can be warned about,
        // while the same name in a later folder is an ordinary override.
        std::map<std::string, std::filesystem::path> inFolder;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
            // Subfolders are not part of the name: "hud/menu.json" and "shop/menu.json" are both
            // "menu" and clash within one folder.
            const std::string name = it->path().stem().string();
            if (name == "theme") continue;
            // emplace keeps the entry already there. Directory iteration order is unspecified, so
            // which of two clashing files comes first is not fixed.
            auto [pos, inserted] = inFolder.emplace(name, it->path());
            if (!inserted)
                Log::Warn("templates: '" + name + "' exists twice under " + folder.string() + " (" +
                          pos->second.string() + ", " + it->path().string() + "); using the first");
        }
        for (auto& [name, path] : inFolder) mIndex[name] = path;  // later folders win
    }
}

void TemplateLibrary::LoadTheme() {
    if (mThemeLoaded) return;
    // Set before any file is read, so a broken theme is logged once and not read again on every
    // lookup. The two objects made next exist even if no theme loads, which lets ThemeValue and
    // ThemeStyle use them without a null check.
    mThemeLoaded = true;
    mThemeValues = std::make_unique<FieldValue>();
    mThemeValues->kind = FieldValue::Kind::Object;
    mThemeStyles = std::make_unique<FieldValue>();
    mThemeStyles->kind = FieldValue::Kind::Object;
    for (const auto& folder : mFolders) {
        // Looked for only at the top of each folder, unlike templates, which Scan also finds in
        // subfolders.
        const auto file = folder / "theme.json";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        auto text = ReadText(file);
        if (!text.ok()) {
            Log::Error("templates: " + text.error());
            continue;
        }
        auto doc = ParseJson(text.value(), file.string());
        if (!doc.ok()) {
            Log::Error("templates: " + doc.error());
            continue;
        }
        const FieldValue theme = ToFieldValue(doc.value());
        // Merges by key, one level deep. If one folder has the style "title" with size and color,
        // and a later one has "title" with only size, the result has only size. A section that is
        // absent or not an object adds nothing.
        auto merge = [](FieldValue& into, const FieldValue* from) {
            if (!from || !from->IsObject()) return;
            for (const auto& [k, v] : from->members) {
                auto it = std::find_if(into.members.begin(), into.members.end(),
                                       [&k](const auto& m) { return m.first == k; });
                if (it != into.members.end())
                    it->second = v;
                else
                    into.members.emplace_back(k, v);
            }
        };
        merge(*mThemeValues, theme.Get("values"));
        merge(*mThemeStyles, theme.Get("styles"));
    }
}

// Null for an unknown name. The pointer leads into the library's own theme and is valid until
// ClearCache, so callers copy what they want to keep.
const FieldValue* TemplateLibrary::ThemeValue(std::string_view name) {
    LoadTheme();
    return mThemeValues->Get(name);
}

const FieldValue* TemplateLibrary::ThemeStyle(std::string_view name) {
    LoadTheme();
    return mThemeStyles->Get(name);
}

std::vector<std::string> TemplateLibrary::Names() {
    Scan();
    std::vector<std::string> out;
    for (const auto& [name, path] : mIndex) out.push_back(name);
    return out;
}

// Reads no template file, so true means the name is known and not that its file parses.
bool TemplateLibrary::Has(std::string_view name) {
    Scan();
    return mIndex.find(name) != mIndex.end() || mCache.find(name) != mCache.end();
}

// Returns an empty path for an unknown name.
std::filesystem::path TemplateLibrary::FileOf(std::string_view name) {
    Scan();
    auto it = mIndex.find(name);
    return it == mIndex.end() ? std::filesystem::path{} : it->second;
}

// Templates are parsed on first request and shared afterwards. Failures are not cached, so a file
// that did not parse is read again on the next call and can be corrected without clearing the
// cache.
Result<std::shared_ptr<const Template>> TemplateLibrary::Get(std::string_view name) {
    if (auto it = mCache.find(name); it != mCache.end()) return it->second;
    Scan();
    auto it = mIndex.find(name);
    if (it == mIndex.end()) return Fail("no template named '" + std::string(name) + "'");
    // Parsing comes back into this library through Has and the theme lookups, but not through Get,
    // so loading one template does not load those it nests.
    auto loaded = LoadFile(it->second);
    if (!loaded.ok()) return loaded;
    mCache.emplace(std::string(name), loaded.value());
    return loaded;
}

Result<Node*> TemplateLibrary::Instantiate(std::string_view name, Node* parent) {
    auto t = Get(name);
    if (!t.ok()) return Fail(t.error());
    // Passes this library on, so nested templates come from the same folders and not from the
    // process-wide one.
    return t.value()->Instantiate(parent, this);
}

Result<std::shared_ptr<const Template>> TemplateLibrary::LoadFile(const std::filesystem::path& file) {
    auto text = ReadText(file);
    if (!text.ok()) return Fail(text.error());
    // The name is the file's stem, the same rule Scan uses for its index, so a template's Name()
    // matches the key it was requested by. The cycle check compares these names.
    return Parse(text.value(), file.stem().string(), file.string());
}

Result<std::shared_ptr<const Template>> TemplateLibrary::Parse(std::string_view json, std::string name,
                                                               std::string sourceName) {
    // Nothing is put in the cache here; that is left to Get. Theme values are written into the
    // fields during parsing, so a template already parsed keeps its old colors or sizes if the
    // theme changes.
    auto doc = ParseJson(json, sourceName);
    if (!doc.ok()) return Fail(doc.error());
    auto root = std::make_shared<TemplateNodeDesc>();
    Parser parser{*this, sourceName};
    Status s = parser.ParseNode(doc.value(), "$", *root, name);
    if (!s.ok()) return Fail(s.error());
    // name and sourceName are moved only now, after the parser has used the name as the root's
    // default and taken its own copy of the source for messages.
    return std::make_shared<const Template>(std::move(name), std::move(sourceName), std::move(root));
}

}  // namespace Eng
