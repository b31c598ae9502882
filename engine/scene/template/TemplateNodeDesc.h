// Internal to engine/scene: the parsed, validated form of a template file that
// Template::Instantiate builds nodes from.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/template/FieldValue.h"

namespace Eng {

struct TemplateFieldDesc {
    std::string name;      // field key
    FieldValue value;      // value with theme references substituted
    std::string jsonPath;  // where it was written, for messages
};

struct TemplateComponentDesc {
    std::string type;                       // registered type name
    bool enabled = true;                    // initial enabled flag
    bool isScript = false;                  // came from "script"
    std::vector<TemplateFieldDesc> fields;  // in file order (style fields first)
    std::string jsonPath;                   // where it was written
};

struct TemplateNodeDesc {
    std::string name;               // node name
    bool hasName = false;           // "name" was written (overrides a nested root's)
    std::optional<bool> active;     // "active"; absent means true (or the nested root's)
    std::optional<Vec2> anchorMin;  // rect values that were written
    std::optional<Vec2> anchorMax;
    std::optional<Vec2> pivot;
    std::optional<Vec2> anchoredPosition;
    std::optional<Vec2> sizeDelta;
    std::optional<float> z;
    std::optional<Vec3> scale;
    std::optional<Vec3> rotation;
    std::string nestedTemplate;                     // "template": instantiate that one here
    std::vector<TemplateComponentDesc> components;  // components, then the script
    std::vector<TemplateNodeDesc> children;         // in draw order
    std::string jsonPath;                           // "$", "$.children[2]", ...
};

}  // namespace Eng
