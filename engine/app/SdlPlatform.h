// Eng::SdlPlatform: the platform services of a desktop window through SDL2:
// drawable and display sizes, the system clipboard, opening links in the
// desktop's handler, quitting, and the text being composed by an input method.
#pragma once

#include <string>

#include "engine/core/Platform.h"

struct SDL_Window;

namespace Eng {

class SdlPlatform : public PlatformServices {
public:
    explicit SdlPlatform(SDL_Window* window) : mWindow(window) {}

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    int HardwareWidth() const override;
    int HardwareHeight() const override;
    void SetClipboard(std::string text) override;
    std::string GetClipboard() const override;
    // Only web, mail and app-store/app links are opened; other schemes (file:,
    // javascript:, ...) are refused with a log line, since links come from content.
    // False when refused or when SDL could not hand the link to the desktop.
    bool OpenURL(std::string url) override;
    std::string OSName() const override;
    // Leaves or enters full screen (SDL's desktop full-screen window) and sizes the window.
    void SetResolution(int width, int height, bool fullScreen) override;

    // The IME composition in progress (UTF-8) and the cursor in it, in UTF-16
    // units; empty when nothing is being composed. Input fields draw it.
    std::string CompositionText() const override;
    int CompositionCursor() const override;
    void SetComposition(std::string text, int cursor);

    // Text input for an input field: on while one is being edited, with the IME's
    // candidate window placed near `x, y, w, h` (drawable pixels, top-left origin;
    // turned into window coordinates for SDL, which differ on high-density displays).
    void StartTextInput(int x, int y, int w, int h) override;
    void StopTextInput() override;

    // The window is gone: sizes fall back to the headless defaults.
    void DetachWindow() { mWindow = nullptr; }

private:
    SDL_Window* mWindow;       // the game window (not owned)
    std::string mComposition;  // guarded by mMutex
    int mCompositionCursor = 0;
};

}  // namespace Eng
