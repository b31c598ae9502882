// Font lookup for templates.
#include "engine/ui/UIFonts.h"

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/gfx/text/Font.h"

namespace Eng {

namespace {
// Built on first use, so SetLoader works even during static initialisation; the loader stays empty
// until then, which Load checks before calling it.
UIFonts::Loader& CurrentLoader() {
    static UIFonts::Loader loader;
    return loader;
}
}  // namespace

void UIFonts::SetLoader(Loader loader) {
    CurrentLoader() = std::move(loader);
}

// The search runs once, on the first call, and its result is kept, null included: a font installed
// later is not noticed until a restart.
std::shared_ptr<Font> UIFonts::Serif() {
    static const std::shared_ptr<Font> serif = []() -> std::shared_ptr<Font> {
        const char* path = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return nullptr;
        // The collection holds one face per region; the simplified Chinese one is wanted.
        for (int face = 0; face < 8; ++face) {
            auto font = Font::Load(path, face);
            // The first face index that fails to load ends the search.
            if (!font.ok()) break;
            if (font.value()->Name().find(" SC") != std::string::npos) return font.value();
        }
        return nullptr;
    }();
    return serif;
}

std::shared_ptr<Font> UIFonts::Load(std::string_view name) {
    if (name.empty() || name == "default") return Font::Default();
    if (name == "serif") {
        if (auto serif = Serif()) return serif;
        return Font::Default();  // not installed: the sans face reads fine
    }
    // The loader never sees an empty name, "default" or "serif"; a null from it falls through to
    // the warning.
    if (CurrentLoader())
        if (auto font = CurrentLoader()(name)) return font;
    Log::Warn("ui: font '" + std::string(name) + "' not found; using the default font");
    return Font::Default();
}

}  // namespace Eng
