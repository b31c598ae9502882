// The shared offscreen GL context of the renderer tests.
#include "GlTestContext.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/UIRoot.h"

namespace {
// Makes one GL context for the whole test process and draws UI roots into textures that tests read
// pixel by pixel. MakeContext tries two GL profiles in turn, Get runs it once and initialises the
// renderer on it, and failures leave their text in this string, which Reason returns.
std::string sReason;

bool MakeContext() {
    // Never open a visible window from a test.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        sReason = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // QEL_GL_PROFILE=desktop runs the suite on the desktop GL 3.3 path instead.
    int attempts[2][3] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
    const char* profile = std::getenv("QEL_GL_PROFILE");
    if (profile && std::string(profile) == "desktop") std::swap(attempts[0], attempts[1]);
    for (const auto& a : attempts) {
        // Attributes persist between windows, so the failed attempt's values are cleared first.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a[0]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a[1]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a[2]);
        SDL_Window* w = SDL_CreateWindow("gfx test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!w) {
            sReason = std::string("window: ") + SDL_GetError();
            continue;
        }
        if (SDL_GLContext c = SDL_GL_CreateContext(w)) {
            SDL_GL_MakeCurrent(w, c);
            return true;
        }
        // Read before the window is destroyed, since a later SDL call may replace the error text.
        sReason = std::string("context: ") + SDL_GetError();
        SDL_DestroyWindow(w);
    }
    return false;
}
}  // namespace

GlTestContext* GlTestContext::Get() {
    // The static is set once, so a failure is remembered too: later calls return null without
    // trying again.
    static GlTestContext* ctx = []() -> GlTestContext* {
        if (!MakeContext()) return nullptr;
        auto* c = new GlTestContext();
        if (auto status = c->mRenderer.Init(); !status.ok()) {
            sReason = status.error();
            delete c;
            return nullptr;
        }
        return c;
    }();
    return ctx;
}

// Meaningful only after Get returned null; a failed first attempt leaves text here even if the
// second succeeds.
const std::string& GlTestContext::Reason() {
    return sReason;
}

std::shared_ptr<Eng::Texture> GlTestContext::DrawAndRead(Eng::UIRoot& root) {
    auto target = Eng::RenderTexture::Create(root.ScreenWidth(), root.ScreenHeight());
    mRenderer.Draw(root, *target);
    return mRenderer.ReadPixels(*target);
}

Eng::Color PixelAtUI(const Eng::Texture& frame, const Eng::UIRoot& root, float x, float y) {
    const Eng::Vec2 s = root.UIToScreen(Eng::Vec2{x, y});
    return frame.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
}
