// The SDL2 backend: window and GL context, input translation, presentation,
// screenshots.
#include "engine/app/SdlBackend.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/SdlPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Utf16.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/events/KeyCode.h"
#include "engine/ui/selectables/InputField.h"

namespace Eng {

namespace {

KeyCode MapKey(SDL_Keycode k) {
    if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9) || k == SDLK_SPACE || k == SDLK_RETURN ||
        k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_TAB || k == SDLK_DELETE)
        return static_cast<KeyCode>(k);
    if (k >= 32 && k < 127) return static_cast<KeyCode>(k);
    switch (k) {
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftCtrl;
        case SDLK_RCTRL:
            return KeyCode::RightCtrl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        default:
            break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    return KeyCode::Unknown;
}

// SDL reports the composition cursor in code points; the game counts UTF-16 units.
int CodePointsToUtf16(const std::string& utf8, int codePoints) {
    size_t pos = 0;
    int units = 0;
    for (int i = 0; i < codePoints && pos < utf8.size(); ++i) {
        const char32_t cp = DecodeUtf8(utf8, pos);
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

// Mesa allocates driver-global state once and keeps the only pointer to it inside a
// driver module that SDL unloads when its video subsystem quits, so a leak check at exit
// reports that block in every program that opened a window. In sanitizer builds every
// module loaded so far (the GL drivers included) stays mapped for the life of the
// process, so the pointer is still found; our own allocations are checked as before.
void KeepGlDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Outside the iteration, which holds the loader's lock. The handles are never closed.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace

Result<std::unique_ptr<SdlBackend>> SdlBackend::Create(const SdlBackendOptions& options) {
    // Touches are handled as touches; SDL's synthetic mouse events would double them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // The driver is chosen when video starts; the override outranks the environment.
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (options.offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) return Fail(std::string("no display: SDL video failed to start: ") + SDL_GetError());

    // SDL silently falls back to the offscreen driver when the display is gone; a
    // window nobody can see is no interactive window.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (options.interactive && driver && std::string(driver) == "offscreen") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return Fail("no display: SDL video driver is offscreen");
    }

    std::unique_ptr<SdlBackend> self(new SdlBackend());
    self->mOptions = options;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!options.interactive) flags |= SDL_WINDOW_HIDDEN;

    struct Attempt {
        int profile;       // SDL_GL_CONTEXT_PROFILE_*
        int major, minor;  // version asked for
    };
    // GL ES 3.0 first; QEL_GL_PROFILE=desktop tries desktop GL 3.3 core first.
    Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
    const char* profile = SDL_getenv("QEL_GL_PROFILE");
    if (profile && std::string(profile) == "desktop") std::swap(attempts[0], attempts[1]);
    std::string errors;
    for (const Attempt& a : attempts) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
        if (!window) {
            errors += std::string(" window: ") + SDL_GetError() + ";";
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            errors += std::string(" context: ") + SDL_GetError() + ";";
            SDL_DestroyWindow(window);
            continue;
        }
        self->mWindow = window;
        self->mContext = context;
        break;
    }
    if (!self->mWindow) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return Fail("no GL ES 3.0 or GL 3.3 context:" + errors);
    }
    SDL_GL_MakeCurrent(self->mWindow, self->mContext);
    KeepGlDriverLoaded();
    self->mVsync = options.interactive && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.interactive) SDL_GL_SetSwapInterval(0);

    self->mRenderer = std::make_unique<Renderer>();
    if (auto status = self->mRenderer->Init(); !status.ok()) return Fail("renderer: " + status.error());

    self->mPlatform = std::make_shared<SdlPlatform>(self->mWindow);
    if (options.installPlatform) Eng::Platform::Set(self->mPlatform);
    // SDL starts text input with the video subsystem; it follows input-field focus
    // instead (InputField tells the platform), so no input method pops up over a
    // screen without a field. A field focused before the backend came up keeps it.
    if (InputField::TextInputFocus())
        InputField::TextInputFocus()->RefreshTextInput();
    else
        SDL_StopTextInput();
    Log::Info("[app] SDL video driver " + self->VideoDriver() + ", drawable " +
              std::to_string(self->DrawableWidth()) + "x" + std::to_string(self->DrawableHeight()) +
              (self->mRenderer->Flavor() == GlFlavor::ES3 ? ", GL ES 3" : ", GL 3.3 core"));
    return self;
}

SdlBackend::~SdlBackend() {
    if (mPlatform) {
        mPlatform->DetachWindow();
        if (mOptions.installPlatform && Eng::Platform::Get() == mPlatform) Eng::Platform::Set(nullptr);
    }
    if (mWindow && mContext) SDL_GL_MakeCurrent(mWindow, mContext);
    mRenderer.reset();
    if (mContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
    if (mWindow) SDL_DestroyWindow(mWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::string SdlBackend::VideoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

int SdlBackend::DrawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return w;
}

int SdlBackend::DrawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return h;
}

void SdlBackend::SetFullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(mWindow, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlBackend::IsFullscreen() const {
    return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlBackend::SetWindowSize(int width, int height) {
    SDL_SetWindowSize(mWindow, width, height);
}

void SdlBackend::PumpInput(EventSystem& events) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, events);
    UIRoot& root = events.Root();
    const int w = DrawableWidth(), h = DrawableHeight();
    if (w > 0 && h > 0 && (w != root.ScreenWidth() || h != root.ScreenHeight())) root.SetScreenSize(w, h);
}

void SdlBackend::HandleEvent(const SDL_Event& e, EventSystem& events) {
    // Mouse coordinates are in window units; the UI works in drawable pixels.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(mWindow, &ww, &wh);
    const float sx = static_cast<float>(DrawableWidth()) / std::max(ww, 1);
    const float sy = static_cast<float>(DrawableHeight()) / std::max(wh, 1);
    switch (e.type) {
        case SDL_QUIT:
            mQuit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    mQuit = true;
                    break;
                // Minimised or in the background: the game is paused until it comes back.
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (App* app = App::Current()) app->SetPaused(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (App* app = App::Current()) app->SetPaused(false);
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (App* app = App::Current()) app->SetPaused(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (App* app = App::Current()) app->SetPaused(false);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                events.PointerDown(0, Vec2{e.button.x * sx, e.button.y * sy});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                events.PointerUp(0, Vec2{e.button.x * sx, e.button.y * sy});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                events.PointerMove(0, Vec2{e.motion.x * sx, e.motion.y * sy});
            break;
        case SDL_MOUSEWHEEL: {
            const float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            events.Scroll(Vec2{e.wheel.x * dir, e.wheel.y * dir});
            break;
        }
        case SDL_FINGERDOWN:
            // One touch at a time: later fingers are ignored until the first lifts.
            if (mTouchFinger < 0) {
                mTouchFinger = static_cast<int64_t>(e.tfinger.fingerId);
                events.PointerDown(1, Vec2{e.tfinger.x * DrawableWidth(), e.tfinger.y * DrawableHeight()});
            }
            break;
        case SDL_FINGERMOTION:
            if (mTouchFinger == static_cast<int64_t>(e.tfinger.fingerId))
                events.PointerMove(1, Vec2{e.tfinger.x * DrawableWidth(), e.tfinger.y * DrawableHeight()});
            break;
        case SDL_FINGERUP:
            if (mTouchFinger == static_cast<int64_t>(e.tfinger.fingerId)) {
                mTouchFinger = -1;
                events.PointerUp(1, Vec2{e.tfinger.x * DrawableWidth(), e.tfinger.y * DrawableHeight()});
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) && !e.key.repeat) {
                SetFullscreen(!IsFullscreen());
                break;
            }
            const KeyCode key = MapKey(k);
            if (key != KeyCode::Unknown) events.KeyDown(key);
            break;
        }
        case SDL_KEYUP: {
            const KeyCode key = MapKey(e.key.keysym.sym);
            if (key != KeyCode::Unknown) events.KeyUp(key);
            break;
        }
        case SDL_TEXTEDITING: {
            const std::string text = e.edit.text;
            mPlatform->SetComposition(text, CodePointsToUtf16(text, e.edit.start));
            // The focused field shows the text being composed at its caret.
            if (auto* field = InputField::TextInputFocus()) field->SetCompositionText(text);
            break;
        }
        case SDL_TEXTINPUT:
            mPlatform->SetComposition("", 0);
            if (auto* field = InputField::TextInputFocus()) field->SetCompositionText("");
            events.TextInput(e.text.text);
            break;
        default:
            break;
    }
}

void SdlBackend::Render(UIRoot& root) {
    SDL_GL_MakeCurrent(mWindow, mContext);
    const int w = DrawableWidth(), h = DrawableHeight();
    if (w > 0 && h > 0 && (w != root.ScreenWidth() || h != root.ScreenHeight())) root.SetScreenSize(w, h);
    mRenderer->SetEffectTime(Time::time());
    mRenderer->Draw(root, w, h);
    if (!mScreenshotPaths.empty()) {
        // One read of the window's frame, however many files want it.
        auto pixels = mRenderer->ReadPixels();
        for (const std::string& path : mScreenshotPaths) {
            Status status = pixels ? pixels->SavePng(path) : Fail("no frame has been drawn yet");
            if (!status.ok()) Log::Error("[app] screenshot " + path + ": " + status.error());
        }
        mScreenshotPaths.clear();
    }
    SDL_GL_SwapWindow(mWindow);
    // A fixed-step frame is finished before the next one starts, as a shown one is
    // by the swap (on the offscreen driver the swap does nothing at all).
    if (!mOptions.interactive) mRenderer->Finish();
    // 60 frames per second: without vsync the window would spin, and a faster
    // display's vsync (120 Hz) would run past 60. A frame that is only a
    // little early (vsync jitter at 60 Hz) is not held, or it would miss the next
    // vertical blank.
    if (mOptions.interactive) {
        const uint64_t freq = SDL_GetPerformanceFrequency();
        const uint64_t frame = freq / 60;
        const uint64_t slack = mVsync ? freq / 500 : 0;
        const uint64_t now = SDL_GetPerformanceCounter();
        if (mLastPresent && now - mLastPresent + slack < frame)
            SDL_Delay(static_cast<Uint32>((frame - (now - mLastPresent)) * 1000 / freq));
        mLastPresent = SDL_GetPerformanceCounter();
    }
}

void SdlBackend::RequestScreenshot(std::string path) {
    mScreenshotPaths.push_back(std::move(path));
}

std::shared_ptr<Texture> SdlBackend::Capture(UIRoot& root) {
    SDL_GL_MakeCurrent(mWindow, mContext);
    mRenderer->SetEffectTime(Time::time());
    auto target = RenderTexture::Create(root.ScreenWidth(), root.ScreenHeight());
    mRenderer->Draw(root, *target);
    return mRenderer->ReadPixels(*target);
}

Status SdlBackend::SaveScreenshot(UIRoot& root, const std::string& path) {
    auto pixels = Capture(root);
    if (!pixels) return Fail("nothing was drawn");
    return pixels->SavePng(path);
}

}  // namespace Eng
