// ExtStr: colour and size tags.
#include "src/core/ExtStr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Qel {

namespace {

// Builds the tags by plain joining, with the text inserted unchanged between them. A colour value
// goes through ToHtmlRGBA, which uses ToByte for each channel, and then takes the same path as a
// colour given as text. ToByte clamps before scaling, so each channel fits two digits: 0.5 gives
// 127.5, rounded to 128, written "80".
int ToByte(float c) {
    const float clamped = std::clamp(c, 0.0f, 1.0f);
    return static_cast<int>(std::lround(clamped * 255.0f));
}

}  // namespace

std::string ExtStr::ToHtmlRGBA(const Eng::Color& color) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", ToByte(color.r), ToByte(color.g), ToByte(color.b),
                  ToByte(color.a));
    return buf;
}

std::string ExtStr::ChangeColor(std::string_view s, std::string_view color) {
    std::string out = "<color=#";
    out.append(color).append(">").append(s).append("</color>");
    return out;
}

std::string ExtStr::ChangeColor(std::string_view s, const Eng::Color& color) {
    return ChangeColor(s, ToHtmlRGBA(color));
}

std::string ExtStr::ChangeSize(std::string_view s, int size) {
    std::string out = "<size=" + std::to_string(size) + ">";
    out.append(s).append("</size>");
    return out;
}

}  // namespace Qel
