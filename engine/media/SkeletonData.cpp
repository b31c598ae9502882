// SkeletonData: JSON reading (nlohmann) for the 3.7, 3.8 and 4.x encodings, and timeline
// evaluation (linear, stepped, Bezier). Curves are stored as absolute control points
// whatever the encoding, so evaluation does not branch on the version.
#include "engine/media/SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace Eng {

namespace {

using json = nlohmann::json;

// A missing or null field gives the fallback, while a value of the wrong type throws. The reading
// helpers report errors by exception, and Parse turns them into a failed Result.
float Num(const json& o, const char* key, float fallback) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return fallback;
    if (!it->is_number()) throw std::runtime_error(std::string("field ") + key + " is not a number");
    return it->get<float>();
}

// A member as a reference (an empty object or list when absent), safe to iterate.
const json& Member(const json& o, const char* key, bool list) {
    // Statics, because the function returns a reference that must outlive the call. Their
    // initialisation is thread-safe, which matters as LoadAsync may parse several skeletons at
    // once on the pool.
    static const json emptyObject = json::object(), emptyList = json::array();
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return list ? emptyList : emptyObject;
    if (list ? !it->is_array() : !it->is_object())
        throw std::runtime_error(std::string("field ") + key +
                                 (list ? " is not a list" : " is not an object"));
    // Callers loop over Member(...).items(), which holds just a reference to the object. Returning
    // a copy here would leave such loops on a destroyed temporary.
    return *it;
}

std::string Str(const json& o, const char* key, std::string fallback = {}) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return fallback;
    if (!it->is_string()) throw std::runtime_error(std::string("field ") + key + " is not text");
    return it->get<std::string>();
}

// "RRGGBBAA" or "RRGGBB" (alpha 1).
Color Hex(const std::string& s, const std::string& where) {
    // The digits are checked up front because strtol would quietly stop at a bad character and
    // give a wrong colour.
    if ((s.size() != 8 && s.size() != 6) ||
        s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::runtime_error(where + ": bad colour \"" + s + "\"");
    // Reads the two hex digits at i as 0 to 1: "ff8000" gives 1, 128/255 = 0.502 and 0.
    auto ch = [&](size_t i) {
        return static_cast<float>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16)) / 255.f;
    };
    return Color{ch(0), ch(2), ch(4), s.size() == 8 ? ch(6) : 1.f};
}

// Fills the SkeletonData it refers to. Run drives the other methods in a fixed order, because
// slots name bones, skins name slots, and animations name both. Names are resolved to indices
// while reading, and `scale` is applied to lengths at the same time.
struct Parser {
    SkeletonData& d;
    float scale;

    // Relies on Run having read the header before any curve. Without a version string the default
    // major of 3 stands, so array curves are taken as normalised.
    bool V4() const { return d.versionMajor >= 4; }

    // Reads one key's curve; normalised encodings are made absolute once the next key is known.
    CurveSegment ReadCurve(const json& key, int channels, std::vector<float>& normalised) {
        CurveSegment seg;
        // ReadKeys passes the same vector for each key, so a previous key's curve must not remain
        // in it. Left empty, it tells ReadKeys that there is nothing to convert.
        normalised.clear();
        auto it = key.find("curve");
        if (it == key.end() || it->is_null()) return seg;
        if (it->is_string()) {
            if (*it == "stepped") seg.type = CurveType::Stepped;
            return seg;  // "linear" and unknown names interpolate linearly
        }
        seg.type = CurveType::Bezier;
        if (it->is_number()) {  // 3.8: curve = cx1 with siblings c2, c3, c4
            // Missing siblings take the defaults: a curve of 0.25 alone gives the handles (0.25,
            // 0) and (1, 1).
            normalised = {it->get<float>(), Num(key, "c2", 0), Num(key, "c3", 1), Num(key, "c4", 1)};
            return seg;
        }
        if (!it->is_array() || it->size() < 4) throw std::runtime_error("bad curve");
        std::vector<float> v;
        for (auto& x : *it) v.push_back(x.get<float>());
        if (V4()) {
            // Four numbers per channel; a short list reuses the first channel's shape.
            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < 4; ++k) {
                    size_t i = static_cast<size_t>(c * 4 + k);
                    seg.bezier.push_back(i < v.size() ? v[i] : v[static_cast<size_t>(k)]);
                }
        } else {
            // One normalised shape serves all channels here; ReadKeys later stretches it to the
            // value range of each.
            normalised.assign(v.begin(), v.begin() + 4);
        }
        return seg;
    }

    // Reads the keys of a numeric timeline: `read` fills the channel values of one key.
    template <class ReadValues>
    Timeline ReadKeys(const json& keys, TimelineKind kind, int target, int channels, ReadValues read) {
        // Works in two passes. The first collects times, values and curves; the second makes
        // normalised curves absolute, which needs the time and values of the following key.
        Timeline t;
        t.kind = kind;
        t.target = target;
        t.channels = channels;
        if (!keys.is_array()) throw std::runtime_error("keys are not a list");
        std::vector<std::vector<float>> pending;  // normalised curves per key
        std::vector<float> norm;
        for (auto& key : keys) {
            float time = Num(key, "time", 0);
            // Evaluate finds its key by binary search, so times must not fall. Equal times are
            // accepted, and the later of the two keys then wins.
            if (!t.times.empty() && time < t.times.back()) throw std::runtime_error("keys out of time order");
            t.times.push_back(time);
            read(key, t.values);
            // Values lie in one flat list addressed as key * channels + channel, so one key with
            // too few or too many would shift those after it.
            if (static_cast<int>(t.values.size()) != channels * static_cast<int>(t.times.size()))
                throw std::runtime_error("wrong number of values in a key");
            t.curves.push_back(ReadCurve(key, channels, norm));
            pending.push_back(norm);
        }
        // Stops before the last key, which starts no segment. If that key had a normalised curve
        // its control points stay empty, which is harmless as Evaluate returns the last value from
        // that time on.
        for (size_t i = 0; i + 1 < t.times.size(); ++i) {
            // Empty for linear and stepped keys, and for 4.x array curves, which are absolute
            // already.
            if (pending[i].empty()) continue;
            // Handles are fractions of the segment. For keys (1 s, 10) and (3 s, 20), the curve
            // 0.25, 0, 0.75, 1 becomes 1.5, 10, 2.5, 20.
            float t0 = t.times[i], dt = t.times[i + 1] - t0;
            auto& seg = t.curves[i];
            for (int c = 0; c < channels; ++c) {
                float v0 = t.values[i * channels + c], dv = t.values[(i + 1) * channels + c] - v0;
                // Appended channel by channel, four numbers each, which is the layout Evaluate
                // indexes with channel * 4.
                seg.bezier.insert(seg.bezier.end(), {t0 + pending[i][0] * dt, v0 + pending[i][1] * dv,
                                                     t0 + pending[i][2] * dt, v0 + pending[i][3] * dv});
            }
        }
        return t;
    }

    void ReadBoneTimelines(AnimationData& a, int bone, const json& timelines) {
        for (auto& [name, keys] : timelines.items()) {
            // `def` stands in for an axis missing from a key. It is 0 where the value is added to
            // the setup pose and 1 where it multiplies, so a missing axis changes nothing. `mul`
            // carries the import scale for translations and is 1 for ratios and angles.
            auto two = [&](TimelineKind kind, float def, float mul) {
                a.timelines.push_back(
                    ReadKeys(keys, kind, bone, 2, [&](const json& k, std::vector<float>& out) {
                        out.push_back(Num(k, "x", def) * mul);
                        out.push_back(Num(k, "y", def) * mul);
                    }));
            };
            // Single-axis timelines keep their number under "value" instead of "x" or "y".
            auto one = [&](TimelineKind kind, float def, float mul) {
                a.timelines.push_back(
                    ReadKeys(keys, kind, bone, 1, [&](const json& k, std::vector<float>& out) {
                        out.push_back(Num(k, "value", def) * mul);
                    }));
            };
            if (name == "rotate") {
                a.timelines.push_back(ReadKeys(
                    keys, TimelineKind::Rotate, bone, 1, [&](const json& k, std::vector<float>& out) {
                        // The angle is stored under "value" in some encodings and "angle" in
                        // others, so the key itself decides, not the version. With neither, the
                        // rotation added is 0.
                        out.push_back(k.contains("value") ? Num(k, "value", 0) : Num(k, "angle", 0));
                    }));
            } else if (name == "translate")
                two(TimelineKind::Translate, 0, scale);
            else if (name == "scale")
                two(TimelineKind::Scale, 1, 1);
            else if (name == "shear")
                two(TimelineKind::Shear, 0, 1);
            else if (name == "translatex")
                one(TimelineKind::TranslateX, 0, scale);
            else if (name == "translatey")
                one(TimelineKind::TranslateY, 0, scale);
            else if (name == "scalex")
                one(TimelineKind::ScaleX, 1, 1);
            else if (name == "scaley")
                one(TimelineKind::ScaleY, 1, 1);
            else if (name == "shearx")
                one(TimelineKind::ShearX, 0, 1);
            else if (name == "sheary")
                one(TimelineKind::ShearY, 0, 1);
            // Other bone timelines (inherit) are outside the subset and ignored.
        }
    }

    void ReadSlotTimelines(AnimationData& a, int slot, const json& timelines) {
        for (auto& [name, keys] : timelines.items()) {
            if (name == "attachment") {
                // Built by hand because its keys hold names, not numbers: `names` runs parallel to
                // `times`, and `values` and `curves` stay empty. With 0 channels Evaluate returns
                // nullopt for it, so it has to be read with EvaluateAttachment.
                Timeline t;
                t.kind = TimelineKind::Attachment;
                t.target = slot;
                t.channels = 0;
                for (auto& k : keys) {
                    float time = Num(k, "time", 0);
                    if (!t.times.empty() && time < t.times.back())
                        throw std::runtime_error("keys out of time order");
                    t.times.push_back(time);
                    // A missing or null name is a real key that clears the slot, so it is stored
                    // as an empty optional and not skipped.
                    auto n = k.find("name");
                    if (n == k.end() || n->is_null())
                        t.names.emplace_back(std::nullopt);
                    else
                        t.names.emplace_back(n->get<std::string>());
                }
                a.timelines.push_back(std::move(t));
            } else if (name == "rgba" || name == "color") {
                a.timelines.push_back(
                    ReadKeys(keys, TimelineKind::Rgba, slot, 4, [&](const json& k, std::vector<float>& out) {
                        Color c = Hex(Str(k, "color", "ffffffff"), "slot colour");
                        out.insert(out.end(), {c.r, c.g, c.b, c.a});
                    }));
            } else if (name == "rgb") {
                a.timelines.push_back(
                    ReadKeys(keys, TimelineKind::Rgb, slot, 3, [&](const json& k, std::vector<float>& out) {
                        // Any alpha in the text is dropped, as this kind has three channels and
                        // leaves the slot's alpha alone.
                        Color c = Hex(Str(k, "color", "ffffff"), "slot colour");
                        out.insert(out.end(), {c.r, c.g, c.b});
                    }));
            } else if (name == "alpha") {
                a.timelines.push_back(ReadKeys(
                    keys, TimelineKind::Alpha, slot, 1,
                    [&](const json& k, std::vector<float>& out) { out.push_back(Num(k, "value", 1)); }));
            }
            // Two-colour (rgba2, rgb2) timelines are outside the subset.
        }
    }

    // Offsets move the named slots from their setup place; the others keep their relative
    // order in the places left.
    DrawOrderKey ReadDrawOrderKey(const json& k) {
        // Example with four slots and one offset, slot 0 by +2: slot 0 is put at place 2,
        // `unchanged` becomes 1, 2, 3, and filling the gaps gives the order 1, 2, 0, 3.
        DrawOrderKey key;
        key.time = Num(k, "time", 0);
        const json& offsets = Member(k, "offsets", true);
        // An empty order means the setup order, so the full list need not be written out.
        if (offsets.empty()) return key;
        const int n = static_cast<int>(d.slots.size());
        // -1 marks a place not yet taken; `unchanged` collects the slots without an offset in
        // setup order.
        std::vector<int> order(static_cast<size_t>(n), -1), unchanged;
        int original = 0;
        for (auto& o : offsets) {
            int slot = d.FindSlot(Str(o, "slot"));
            int offset = static_cast<int>(Num(o, "offset", 0));
            // One test covers several faults: FindSlot gives -1 for an unknown name, and a slot
            // already passed lies below `original`. Offsets must therefore be listed in setup
            // order, which also lets the loop below end.
            if (slot < original) throw std::runtime_error("draw order: unknown or repeated slot");
            while (original != slot) unchanged.push_back(original++);
            // The offset counts from the slot's place in the setup order, not from where earlier
            // moves have left it.
            int to = original + offset;
            if (to < 0 || to >= n || order[static_cast<size_t>(to)] != -1)
                throw std::runtime_error("draw order: offset out of range");
            order[static_cast<size_t>(to)] = original++;
        }
        while (original < n) unchanged.push_back(original++);
        // Gaps are filled from the back while taking from the end of `unchanged`, so the unmoved
        // slots keep their order.
        for (int i = n - 1; i >= 0; --i)
            if (order[static_cast<size_t>(i)] == -1) {
                if (unchanged.empty()) throw std::runtime_error("draw order: inconsistent offsets");
                order[static_cast<size_t>(i)] = unchanged.back();
                unchanged.pop_back();
            }
        key.order = std::move(order);
        return key;
    }

    // Needs the slots to be loaded, since attachments are stored by slot index. An unknown slot
    // fails the whole parse.
    void ReadSkinAttachments(SkinData& skin, const json& slots) {
        for (auto& [slotName, atts] : slots.items()) {
            int slot = d.FindSlot(slotName);
            if (slot < 0)
                throw std::runtime_error("skin " + skin.name + ": slot '" + slotName + "' not found");
            for (auto& [attName, a] : atts.items()) {
                std::string type = Str(a, "type", "region");
                if (type != "region") continue;  // meshes, bounding boxes etc. are not drawn by this runtime
                RegionAttachment r;
                // The name falls back to the key and the path to the name. Key "head" with name
                // "boy/head" and no path looks up the atlas region "boy/head".
                r.name = Str(a, "name", attName);
                r.path = Str(a, "path", r.name);
                r.x = Num(a, "x", 0) * scale;
                r.y = Num(a, "y", 0) * scale;
                r.rotation = Num(a, "rotation", 0);
                r.scaleX = Num(a, "scaleX", 1);
                r.scaleY = Num(a, "scaleY", 1);
                r.width = Num(a, "width", 32) * scale;
                r.height = Num(a, "height", 32) * scale;
                if (a.contains("color")) r.color = Hex(Str(a, "color"), "attachment " + attName);
                // Stored under the skin's own key, not r.name, because slots and attachment
                // timelines refer to it by that key.
                skin.attachments[{slot, attName}] = std::move(r);
            }
        }
    }

    // Bones, slots, skins and animations are read in that order, whatever their order in the file,
    // because each step looks up names loaded before it. Errors are thrown and leave the data
    // partly filled; Parse then drops it.
    void Run(const json& root) {
        if (!root.is_object()) throw std::runtime_error("the file is not a JSON object");
        if (auto sk = root.find("skeleton"); sk != root.end() && sk->is_object()) {
            d.version = Str(*sk, "spine");
            d.width = Num(*sk, "width", 0) * scale;
            d.height = Num(*sk, "height", 0) * scale;
            if (!d.version.empty()) {
                char* end = nullptr;
                // Reads just the first two numbers: "3.8.99" gives 3 and 8, and a bare "4" gives
                // minor 0. `end` is left at the first character after the major number.
                d.versionMajor = static_cast<int>(std::strtol(d.version.c_str(), &end, 10));
                d.versionMinor = *end == '.' ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : 0;
            }
        }
        for (auto& b : Member(root, "bones", true)) {
            BoneData bone;
            bone.name = Str(b, "name");
            if (bone.name.empty()) throw std::runtime_error("a bone has no name");
            std::string parent = Str(b, "parent");
            if (!parent.empty()) {
                // Searches just the bones read so far, so a parent has to precede its children and
                // has the lower index. Code walking the list forwards can rely on that.
                bone.parent = d.FindBone(parent);
                if (bone.parent < 0)
                    throw std::runtime_error("bone '" + bone.name + "': parent '" + parent + "' not found");
            } else if (!d.bones.empty()) {
                // A bone without a parent is accepted only as the first one, so there is a single
                // root and it has index 0.
                throw std::runtime_error("bone '" + bone.name + "' has no parent");
            }
            bone.length = Num(b, "length", 0) * scale;
            bone.x = Num(b, "x", 0) * scale;
            bone.y = Num(b, "y", 0) * scale;
            bone.rotation = Num(b, "rotation", 0);
            bone.scaleX = Num(b, "scaleX", 1);
            bone.scaleY = Num(b, "scaleY", 1);
            bone.shearX = Num(b, "shearX", 0);
            bone.shearY = Num(b, "shearY", 0);
            d.bones.push_back(std::move(bone));
        }
        if (d.bones.empty()) throw std::runtime_error("no bones");
        for (auto& s : Member(root, "slots", true)) {
            SlotData slot;
            slot.name = Str(s, "name");
            std::string bone = Str(s, "bone");
            slot.bone = d.FindBone(bone);
            if (slot.bone < 0)
                throw std::runtime_error("slot '" + slot.name + "': bone '" + bone + "' not found");
            if (s.contains("color")) slot.color = Hex(Str(s, "color"), "slot " + slot.name);
            slot.attachment = Str(s, "attachment");
            d.slots.push_back(std::move(slot));
        }
        if (auto skins = root.find("skins"); skins != root.end()) {
            // The list form keeps the name and attachments as fields of each skin; the object form
            // uses the name as key and the slots directly as value.
            if (skins->is_array()) {  // 3.8 and later
                for (auto& s : *skins) {
                    SkinData skin;
                    skin.name = Str(s, "name");
                    ReadSkinAttachments(skin, Member(s, "attachments", false));
                    d.skins.push_back(std::move(skin));
                }
            } else if (skins->is_object()) {  // up to 3.7
                for (auto& [name, slots] : skins->items()) {
                    SkinData skin;
                    skin.name = name;
                    ReadSkinAttachments(skin, slots);
                    d.skins.push_back(std::move(skin));
                }
            }
            // Puts "default" at the front; the stable version keeps the other skins in the order
            // they were read.
            std::stable_partition(d.skins.begin(), d.skins.end(),
                                  [](const SkinData& s) { return s.name == "default"; });
        }
        for (auto& [name, a] : Member(root, "animations", false).items()) {
            AnimationData anim;
            anim.name = name;
            // The inner errors name just the bone, slot or key problem. Catching them here adds
            // the animation, so the final text reads like "skeleton: animation 'walk': bone 'arm'
            // not found".
            try {
                for (auto& [boneName, tl] : Member(a, "bones", false).items()) {
                    int bone = d.FindBone(boneName);
                    if (bone < 0) throw std::runtime_error("bone '" + boneName + "' not found");
                    ReadBoneTimelines(anim, bone, tl);
                }
                for (auto& [slotName, tl] : Member(a, "slots", false).items()) {
                    int slot = d.FindSlot(slotName);
                    if (slot < 0) throw std::runtime_error("slot '" + slotName + "' not found");
                    ReadSlotTimelines(anim, slot, tl);
                }
                // The key is spelled in either of two ways, and "drawOrder" wins if both are
                // present.
                const char* drawKey = a.contains("drawOrder") ? "drawOrder" : "draworder";
                for (auto& k : Member(a, drawKey, true)) anim.drawOrder.push_back(ReadDrawOrderKey(k));
            } catch (const std::exception& e) {
                throw std::runtime_error("animation '" + name + "': " + e.what());
            }
            // Times within a timeline ascend, so its last key is its latest. An animation without
            // keys keeps the duration 0.
            for (auto& t : anim.timelines)
                if (!t.times.empty()) anim.duration = std::max(anim.duration, t.times.back());
            if (!anim.drawOrder.empty()) anim.duration = std::max(anim.duration, anim.drawOrder.back().time);
            d.animations.push_back(std::move(anim));
        }
    }
};

// A point of the cubic through p0..p3 at parameter s.
float Cubic(float p0, float p1, float p2, float p3, float s) {
    // The weights sum to 1, and s = 0 gives p0 while s = 1 gives p3. Evaluate uses it for both
    // time and value.
    float u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s * p3;
}

}  // namespace

Result<std::shared_ptr<SkeletonData>> SkeletonData::Parse(std::string_view text, float scale) {
    // The last argument turns off parse exceptions, so bad JSON comes back as a discarded value
    // and is reported separately from errors in the content.
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) return Fail("skeleton: not valid JSON");
    auto data = std::make_shared<SkeletonData>();
    try {
        Parser{*data, scale}.Run(root);
    } catch (const std::exception& e) {
        return Fail(std::string("skeleton: ") + e.what());
    }
    return data;
}

// A linear search whose first match wins. The -1 for an unknown name must be tested before it is
// used as an index.
int SkeletonData::FindBone(std::string_view name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::FindSlot(std::string_view name) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer refers into `skins`, so it holds while this object lives and the list is not
// changed.
const SkinData* SkeletonData::FindSkin(std::string_view name) const {
    for (auto& s : skins)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimationData* SkeletonData::FindAnimation(std::string_view name) const {
    for (auto& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

// Gives nullopt, not 0, before the first key and for a bad channel, so the caller can leave the
// pose as it was. After the last key the last value holds.
std::optional<float> SkeletonData::Evaluate(const Timeline& t, int channel, float time) {
    size_t n = t.times.size();
    if (n == 0 || time < t.times[0] || channel < 0 || channel >= t.channels) return std::nullopt;
    // For two channels, channel 1 of key 3 is at index 3 * 2 + 1 = 7.
    auto value = [&](size_t key) {
        return t.values[key * static_cast<size_t>(t.channels) + static_cast<size_t>(channel)];
    };
    if (time >= t.times[n - 1]) return value(n - 1);
    // Finds the last key at or before `time`. With times 0, 1, 1, 2 and time 1, upper_bound points
    // at index 3, so i is 2, the later of the equal keys. The early returns above ensure that both
    // i and i + 1 exist.
    size_t i =
        static_cast<size_t>(std::upper_bound(t.times.begin(), t.times.end(), time) - t.times.begin()) - 1;
    float t0 = t.times[i], t1 = t.times[i + 1];
    float v0 = value(i), v1 = value(i + 1);
    const CurveSegment& seg = t.curves[i];
    if (seg.type == CurveType::Stepped || t1 <= t0) return v0;
    // A Bezier segment without control points for this channel is treated as linear, which keeps
    // the pointer below inside the list. Keys (0 s, 10) and (2 s, 20) give 12.5 at 0.5 s.
    if (seg.type == CurveType::Linear || seg.bezier.size() < static_cast<size_t>(channel * 4 + 4))
        return v0 + (v1 - v0) * (time - t0) / (t1 - t0);
    const float* b = seg.bezier.data() + channel * 4;
    // Handles outside the segment's time span would make x(s) non-monotone.
    float cx1 = std::clamp(b[0], t0, t1), cx2 = std::clamp(b[2], t0, t1);
    float lo = 0, hi = 1;
    // The curve gives time and value as functions of s, so s has to be found from the time first.
    // Forty halvings narrow it to 2^-40, beyond float precision for most of the range.
    for (int k = 0; k < 40; ++k) {  // bisection: x(s) rises monotonically with s
        float mid = (lo + hi) / 2;
        if (Cubic(t0, cx1, cx2, t1, mid) < time)
            lo = mid;
        else
            hi = mid;
    }
    // The value handles are not clamped, so a curve may overshoot its keys. With times 0 to 1,
    // values 0 to 10, time handles 0.5 and 0.5 and value handles 10 and 10, time 0.5 gives s = 0.5
    // and the value 8.75, where linear would give 5.
    return Cubic(v0, b[1], b[3], v1, (lo + hi) / 2);
}

// The two levels must be kept apart: an empty outer optional means no key applies yet and the slot
// keeps its attachment, while an empty inner one means the key removes it.
std::optional<std::optional<std::string>> SkeletonData::EvaluateAttachment(const Timeline& t, float time) {
    if (t.times.empty() || time < t.times[0]) return std::nullopt;
    size_t i =
        static_cast<size_t>(std::upper_bound(t.times.begin(), t.times.end(), time) - t.times.begin()) - 1;
    // Holds the name until the next key without blending. This relies on `names` having one entry
    // per time, so pass only Attachment timelines.
    return t.names[i];
}

}  // namespace Eng
