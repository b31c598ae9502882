// Texture lookup for templates and the generated built-in shapes.
#include "engine/ui/UITextures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Paths.h"

namespace Eng {

namespace {

UITextures::Loader& CurrentLoader() {
    static UITextures::Loader loader;
    return loader;
}

// Coverage of a pixel centre by a rounded rect (size s, corner radius r), with a
// one-pixel soft edge; negative distance is inside.
float RoundedDistance(float x, float y, float s, float r) {
    const float cx = std::clamp(x, r, s - r), cy = std::clamp(y, r, s - r);
    return std::hypot(x - cx, y - cy) - r;
}

std::shared_ptr<Texture> MakeRounded(bool outline) {
    // 48 px with 12 px corners: borders of 16 px keep the corners whole when sliced.
    const int size = 48;
    const float radius = 12;
    auto tex = std::make_shared<Texture>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = RoundedDistance(x + 0.5f, y + 0.5f, float(size), radius);
            float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (outline) a *= std::clamp(d + 1.5f, 0.0f, 1.0f);  // a ring one pixel wide
            tex->SetPixel(x, y, Color{1, 1, 1, a});
        }
    return tex;
}

std::shared_ptr<Texture> MakeCircle(bool soft) {
    const int size = 128;
    auto tex = std::make_shared<Texture>(size, size);
    const float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
            const float a =
                soft ? std::clamp(1.0f - d / c, 0.0f, 1.0f) : std::clamp(c - d + 0.5f, 0.0f, 1.0f);
            tex->SetPixel(x, y, Color{1, 1, 1, a});
        }
    return tex;
}

// Distance from p to the segment a-b.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float t = std::clamp(Vec2::Dot(p - a, ab) / ab.SqrLength(), 0.0f, 1.0f);
    return Vec2::Distance(p, a + ab * t);
}

std::shared_ptr<Texture> MakeCheck() {
    // A tick in a 48 px square (row 0 at the top): a short stroke down to the
    // bottom point, a long one up to the right, 7 px thick with a soft edge.
    const int size = 48;
    const Vec2 left{11, 24}, bottom{20, 33}, right{37, 14};
    const float halfWidth = 3.5f;
    auto tex = std::make_shared<Texture>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            const float d = std::min(SegmentDistance(p, left, bottom), SegmentDistance(p, bottom, right));
            tex->SetPixel(x, y, Color{1, 1, 1, std::clamp(halfWidth + 0.5f - d, 0.0f, 1.0f)});
        }
    return tex;
}

std::shared_ptr<Texture> MakeGradient() {
    const int h = 64;
    auto tex = std::make_shared<Texture>(4, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, Color{1, 1, 1, 1.0f - (y + 0.5f) / h});
    return tex;
}

}  // namespace

void UITextures::SetLoader(Loader loader) {
    CurrentLoader() = std::move(loader);
}

std::shared_ptr<Texture> UITextures::FromAssets(std::string_view name) {
    // Shared while in use; a picture no widget holds any more is read again next time.
    static std::map<std::string, std::weak_ptr<Texture>, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end())
        if (auto tex = it->second.lock()) return tex;
    // Template texts are data: the name may not climb out of the assets folder.
    auto path = ConfinedPath(Paths::AssetsDir(), name);
    if (!path.ok()) {
        Log::Warn("ui: texture '" + std::string(name) + "': " + path.error());
        return nullptr;
    }
    auto tex = Texture::Load(path.value());
    if (!tex.ok()) {
        Log::Warn("ui: texture '" + std::string(name) + "': " + tex.error());
        return nullptr;
    }
    cache[std::string(name)] = tex.value();
    return tex.value();
}

std::shared_ptr<Texture> UITextures::Builtin(std::string_view which) {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> made;
    if (auto it = made.find(which); it != made.end()) return it->second;
    std::shared_ptr<Texture> tex;
    if (which == "white")
        tex = Texture::White();
    else if (which == "rounded")
        tex = MakeRounded(false);
    else if (which == "rounded-outline")
        tex = MakeRounded(true);
    else if (which == "circle")
        tex = MakeCircle(false);
    else if (which == "soft-circle")
        tex = MakeCircle(true);
    else if (which == "gradient")
        tex = MakeGradient();
    else if (which == "check")
        tex = MakeCheck();
    if (tex) made.emplace(std::string(which), tex);
    return tex;
}

std::shared_ptr<Texture> UITextures::Load(std::string_view name) {
    if (name.empty()) return nullptr;
    constexpr std::string_view BUILTIN = "builtin:";
    if (name.substr(0, BUILTIN.size()) == BUILTIN) {
        auto tex = Builtin(name.substr(BUILTIN.size()));
        if (!tex) Log::Warn("ui: unknown built-in texture '" + std::string(name) + "'");
        return tex;
    }
    if (!CurrentLoader()) return FromAssets(name);
    auto tex = CurrentLoader()(name);
    if (!tex) Log::Warn("ui: texture '" + std::string(name) + "' not found");
    return tex;
}

}  // namespace Eng
