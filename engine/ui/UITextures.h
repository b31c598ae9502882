// Eng::UITextures: how widgets named in templates find their pictures. The game
// installs a loader (asset folder, packed archive); names starting with
// "builtin:" are generated here so the theme's shapes need no picture files.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Eng {

class Texture;

class UITextures {
public:
    using Loader = std::function<std::shared_ptr<Texture>(std::string_view name)>;

    // Replaces the loader for names that are not built in. Without one, names are
    // files under the assets folder (kept inside it: "..", absolute paths and
    // symlinks out are refused).
    static void SetLoader(Loader loader);
    // The texture for `name`, or null (logged) when it cannot be found. Built-ins:
    // "builtin:white", "builtin:rounded" (12-unit corners, filled),
    // "builtin:rounded-outline" (the same shape's 1-unit ring), "builtin:circle"
    // (a filled disc with a soft 1-pixel edge), "builtin:soft-circle" (a disc fading
    // from the centre), "builtin:gradient" (white, opaque at the top and clear at the bottom),
    // "builtin:check" (a tick mark, the sign of a toggle that is on).
    static std::shared_ptr<Texture> Load(std::string_view name);

    // Nine-slice border (in pixels) that fits the rounded built-ins.
    static constexpr float ROUNDED_BORDER = 16;

private:
    static std::shared_ptr<Texture> Builtin(std::string_view which);
    static std::shared_ptr<Texture> FromAssets(std::string_view name);
};

}  // namespace Eng
