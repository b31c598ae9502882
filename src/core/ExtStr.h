// ExtStr: rich-text helpers that wrap a text in colour and size tags.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace Qel {

class ExtStr {
public:
    // "<color=#" + color + ">" + s + "</color>"; `color` is the hexadecimal text.
    static std::string ChangeColor(std::string_view s, std::string_view color);
    // As above with the colour written as eight hexadecimal digits RRGGBBAA.
    static std::string ChangeColor(std::string_view s, const Eng::Color& color);
    // "<size=" + size + ">" + s + "</size>"
    static std::string ChangeSize(std::string_view s, int size);
    // Eight upper-case hexadecimal digits RRGGBBAA; channels clamped to 0-1 and rounded
    // to the nearest byte.
    static std::string ToHtmlRGBA(const Eng::Color& color);
};

}  // namespace Qel
