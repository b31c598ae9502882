// Platform services over SDL2.
#include "engine/app/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"

namespace Eng {

// Answers platform requests through SDL for one window it does not own. Sizes and clipboard text
// fall back to the PlatformServices base when the window is detached or SDL has nothing usable.
// Screen sizes are drawable pixels and hardware sizes are the desktop mode, while text input turns
// drawable pixels into window units. The last link and the input method's composition are shared
// state under mMutex.
int SdlPlatform::ScreenWidth() const {
    if (!mWindow) return PlatformServices::ScreenWidth();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return w > 0 ? w : PlatformServices::ScreenWidth();
}

int SdlPlatform::ScreenHeight() const {
    if (!mWindow) return PlatformServices::ScreenHeight();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return h > 0 ? h : PlatformServices::ScreenHeight();
}

int SdlPlatform::HardwareWidth() const {
    SDL_DisplayMode mode;
    const int display = mWindow ? SDL_GetWindowDisplayIndex(mWindow) : 0;
    // A failed display lookup gives a negative index, which max turns into display 0. If the mode
    // query fails as well, the drawable width is the answer.
    if (SDL_GetDesktopDisplayMode(std::max(display, 0), &mode) == 0 && mode.w > 0) return mode.w;
    return ScreenWidth();
}

int SdlPlatform::HardwareHeight() const {
    SDL_DisplayMode mode;
    const int display = mWindow ? SDL_GetWindowDisplayIndex(mWindow) : 0;
    if (SDL_GetDesktopDisplayMode(std::max(display, 0), &mode) == 0 && mode.h > 0) return mode.h;
    return ScreenHeight();
}

void SdlPlatform::SetClipboard(std::string text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        // No clipboard (offscreen driver): keep it in process like the headless services.
        PlatformServices::SetClipboard(std::move(text));
    }
}

std::string SdlPlatform::GetClipboard() const {
    // Without text from SDL the in-process copy answers, which is where SetClipboard puts text
    // that SDL refused.
    if (SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        // SDL allocated this string, so it is copied into out first and then released with SDL's
        // own free.
        SDL_free(text);
        return out;
    }
    return PlatformServices::GetClipboard();
}

bool SdlPlatform::OpenURL(std::string url) {
    {
        // The link is recorded before the scheme check, so refused links are remembered too. The
        // inner scope releases the lock before logging or calling SDL.
        std::lock_guard lock(mMutex);
        mLastURL = url;
    }
    if (!IsOpenableURL(url)) {
        Log::Warn("[app] refused to open a link with an unsupported scheme: " + url.substr(0, 200));
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warn(std::string("[app] cannot open link: ") + SDL_GetError());
        return false;
    }
    return true;
}

void SdlPlatform::SetResolution(int width, int height, bool fullScreen) {
    // The base stores the request first, so LastWindowMode reports it even without a window or
    // with a size that is not positive.
    PlatformServices::SetResolution(width, height, fullScreen);
    if (!mWindow || width <= 0 || height <= 0) return;
    if (fullScreen) {
        // The window goes to its display's corner first: with no window manager to place
        // it (a kiosk, a bare X server) it would keep its windowed place and hang off the
        // screen. A manager places a full-screen window itself.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(mWindow)), &bounds) == 0)
            SDL_SetWindowPosition(mWindow, bounds.x, bounds.y);
        // Desktop full screen covers the display at its current mode, so this size belongs to the
        // window underneath.
        SDL_SetWindowSize(mWindow, width, height);
        if (SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            Log::Warn(std::string("[app] cannot go full screen: ") + SDL_GetError());
        return;
    }
    // Full screen ends first, so that the size and the centring apply to an ordinary window.
    SDL_SetWindowFullscreen(mWindow, 0);
    SDL_SetWindowSize(mWindow, width, height);
    SDL_SetWindowPosition(mWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

std::string SdlPlatform::OSName() const {
    const std::string platform = SDL_GetPlatform();
    if (platform == "Windows") return "windows";
    if (platform == "Mac OS X") return "macos";
    if (platform == "iOS") return "ios";
    if (platform == "Android") return "android";
    return "linux";
}

void SdlPlatform::StartTextInput(int x, int y, int w, int h) {
    if (mWindow) {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(mWindow, &ww, &wh);
        SDL_GL_GetDrawableSize(mWindow, &dw, &dh);
        // A window 800 wide with 1600 drawable pixels gives 0.5, so x = 300 becomes 150. A zero
        // size on either side keeps the scale at 1.
        const float sx = dw > 0 && ww > 0 ? float(ww) / float(dw) : 1.0f;
        const float sy = dh > 0 && wh > 0 ? float(wh) / float(dh) : 1.0f;
        SDL_Rect r{int(x * sx), int(y * sy), std::max(1, int(w * sx)), std::max(1, int(h * sy))};
        SDL_SetTextInputRect(&r);
    }
    SDL_StartTextInput();
}

void SdlPlatform::StopTextInput() {
    SDL_StopTextInput();
    // Drops an unfinished composition together with the input session, so fields stop drawing it.
    SetComposition("", 0);
}

std::string SdlPlatform::CompositionText() const {
    std::lock_guard lock(mMutex);
    return mComposition;
}

int SdlPlatform::CompositionCursor() const {
    std::lock_guard lock(mMutex);
    return mCompositionCursor;
}

void SdlPlatform::SetComposition(std::string text, int cursor) {
    std::lock_guard lock(mMutex);
    mComposition = std::move(text);
    mCompositionCursor = cursor;
}

}  // namespace Eng
