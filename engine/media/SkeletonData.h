// Eng::SkeletonData: the setup pose, skins and animations read from a skeletal-animation
// JSON export (3.7, 3.8 and 4.x encodings). Shared read-only by every portrait using it.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"

namespace Eng {

// Setup pose of one bone.
struct BoneData {
    std::string name;              // unique
    int parent = -1;               // index of the parent bone, -1 for the root
    float length = 0;              // bone length (not drawn)
    float x = 0, y = 0;            // position in the parent's space
    float rotation = 0;            // degrees, counter-clockwise
    float scaleX = 1, scaleY = 1;  // scale
    float shearX = 0, shearY = 0;  // shear in degrees
};

// Setup state of one slot (a place on a bone where an attachment is drawn).
struct SlotData {
    std::string name;         // unique
    int bone = 0;             // index of its bone
    Color color{1, 1, 1, 1};  // tint
    std::string attachment;   // setup attachment name, empty for none
};

// A textured quad attached to a slot.
struct RegionAttachment {
    std::string name;              // name within the skin
    std::string path;              // atlas region name (the name when absent)
    float x = 0, y = 0;            // centre in bone space
    float rotation = 0;            // degrees
    float scaleX = 1, scaleY = 1;  // scale
    float width = 0, height = 0;   // size of the original picture
    Color color{1, 1, 1, 1};       // tint
};

// A named set of attachments per slot.
struct SkinData {
    std::string name;  // "default" holds the attachments every skin shares
    std::map<std::pair<int, std::string>, RegionAttachment, std::less<>>
        attachments;  // (slot, name) -> attachment
};

enum class CurveType { Linear, Stepped, Bezier };

// The shape of the segment from one key to the next.
struct CurveSegment {
    CurveType type = CurveType::Linear;  // how the segment interpolates
    // Bezier only: per channel cx1, cy1, cx2, cy2 as absolute time and value.
    std::vector<float> bezier;
};

enum class TimelineKind {
    Rotate,      // channel: degrees added to setup
    Translate,   // x, y added to setup
    TranslateX,  // x added
    TranslateY,  // y added
    Scale,       // x, y multiplied with setup
    ScaleX,      // x multiplied
    ScaleY,      // y multiplied
    Shear,       // x, y added
    ShearX,      // x added
    ShearY,      // y added
    Rgba,        // absolute slot colour r, g, b, a
    Rgb,         // absolute r, g, b
    Alpha,       // absolute alpha
    Attachment,  // stepped attachment names
};

// Keys of one animated property.
struct Timeline {
    TimelineKind kind = TimelineKind::Rotate;       // what it animates
    int target = 0;                                 // bone or slot index
    int channels = 1;                               // values per key
    std::vector<float> times;                       // key times, ascending
    std::vector<float> values;                      // channels values per key
    std::vector<CurveSegment> curves;               // one per key (the last is unused)
    std::vector<std::optional<std::string>> names;  // attachment keys: name, or none to clear
};

// A key of the draw-order timeline.
struct DrawOrderKey {
    float time = 0;          // seconds
    std::vector<int> order;  // slot indices back to front; empty: the setup order
};

// A named animation.
struct AnimationData {
    std::string name;                     // unique
    float duration = 0;                   // last key time
    std::vector<Timeline> timelines;      // bone and slot timelines
    std::vector<DrawOrderKey> drawOrder;  // draw-order keys, ascending times
};

class SkeletonData {
public:
    // Parses the JSON text; `scale` multiplies positions and sizes. Errors name the part.
    static Result<std::shared_ptr<SkeletonData>> Parse(std::string_view json, float scale = 1);

    std::string version;                     // skeleton.spine, "" when absent
    int versionMajor = 3, versionMinor = 8;  // parsed from it
    float width = 0, height = 0;             // bounds from the exporter
    std::vector<BoneData> bones;             // parents first
    std::vector<SlotData> slots;             // setup draw order
    std::vector<SkinData> skins;             // "default" first when present
    std::vector<AnimationData> animations;   // in file order

    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    const SkinData* FindSkin(std::string_view name) const;
    const AnimationData* FindAnimation(std::string_view name) const;

    // The value of a timeline's channel at `time` (before the first key: nullopt).
    static std::optional<float> Evaluate(const Timeline& t, int channel, float time);
    // The attachment key in force at `time`: nullopt before the first key; an inner
    // nullopt clears the slot.
    static std::optional<std::optional<std::string>> EvaluateAttachment(const Timeline& t, float time);
};

}  // namespace Eng
