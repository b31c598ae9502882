// Colour parsing and formatting in the HTML hex form.
#include "engine/core/Math.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace Eng {

namespace {

// Turns colour text into Color values and back. Parse sends text without a leading '#' to the name
// table and the rest through HexDigit, and reports bad input as a failed Result, which ParseOr
// swaps for its fallback. ToHex rounds clamped channels to bytes and omits the '#', so its output
// needs one in front before Parse reads it as hex.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    const char* name;  // lower-case name
    Color color;       // its value
};

constexpr std::array<NamedColor, 11> NAMED = {{
    {"red", {1, 0, 0, 1}},
    {"green", {0, 1, 0, 1}},
    {"blue", {0, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},
    {"black", {0, 0, 0, 1}},
    {"yellow", {1, 0.92156863f, 0.015686275f, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
    {"grey", {0.5f, 0.5f, 0.5f, 1}},
    {"gray", {0.5f, 0.5f, 0.5f, 1}},
    {"clear", {0, 0, 0, 0}},
}};

// Clamping first keeps each channel within two hex digits: 1.5 gives 255, and 0.5 gives 127.5,
// which rounds to 128.
int ToByte(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Color Color::Clamped() const {
    return {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f),
            std::clamp(a, 0.0f, 1.0f)};
}

Result<Color> Color::Parse(std::string_view text) {
    if (text.empty()) return Fail("empty colour");
    if (text[0] != '#') {
        std::string lower(text);
        // Names match in any letter case. The unsigned char parameter keeps tolower defined for
        // bytes above 127.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const NamedColor& n : NAMED)
            if (lower == n.name) return n.color;
        return Fail("not a colour: \"" + std::string(text) + "\"");
    }
    const std::string_view hex = text.substr(1);
    std::array<int, 8> d{};
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8)
        return Fail("not a colour: \"" + std::string(text) + "\"");
    for (size_t i = 0; i < hex.size(); ++i) {
        d[i] = HexDigit(hex[i]);
        if (d[i] < 0) return Fail("not a colour: \"" + std::string(text) + "\"");
    }
    // Alpha starts at 255, so the forms with three or six digits come out opaque.
    int ch[4] = {0, 0, 0, 255};
    if (hex.size() <= 4) {
        for (size_t i = 0; i < hex.size(); ++i) ch[i] = d[i] * 17;  // #F80 means #FF8800
    } else {
        // Two digits make one byte: "80" gives 8 * 16 + 0 = 128, which becomes about 0.502 below.
        for (size_t i = 0; i < hex.size() / 2; ++i) ch[i] = d[2 * i] * 16 + d[2 * i + 1];
    }
    return Color{ch[0] / 255.0f, ch[1] / 255.0f, ch[2] / 255.0f, ch[3] / 255.0f};
}

Color Color::ParseOr(std::string_view text, Color fallback) {
    Result<Color> c = Parse(text);
    return c.ok() ? c.value() : fallback;
}

std::string Color::ToHex(bool withAlpha) const {
    // Room for eight digits and the terminating zero.
    char buf[9];
    if (withAlpha)
        std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", ToByte(r), ToByte(g), ToByte(b), ToByte(a));
    else
        std::snprintf(buf, sizeof buf, "%02X%02X%02X", ToByte(r), ToByte(g), ToByte(b));
    return buf;
}

}  // namespace Eng
