// Eng::UIFonts: fonts named in templates. "default" is the game's font (Noto Sans
// CJK SC); "serif" is Noto Serif CJK SC where installed (chapter titles) and the
// default font otherwise; other names go to a loader the game installs.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace Eng {

class Font;

class UIFonts {
public:
    using Loader = std::function<std::shared_ptr<Font>(std::string_view name)>;

    static void SetLoader(Loader loader);
    // The font for `name`; the default font (logged) when it cannot be found.
    static std::shared_ptr<Font> Load(std::string_view name);

private:
    static std::shared_ptr<Font> Serif();
};

}  // namespace Eng
