// Eng::SdlBackend: the SDL2 window, GL context, input and presentation of the
// frame loop. It makes a GL ES 3.0 context (desktop GL 3.3 core where ES is
// missing), draws the UI tree through the renderer, turns SDL events into event-
// system calls (mouse = pointer 0, one touch at a time as pointer 1), feeds text
// input and IME composition, and installs SdlPlatform as the platform services.
// Under SDL_VIDEODRIVER=offscreen it renders with no display at all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/Result.h"

struct SDL_Window;
union SDL_Event;

namespace Eng {

class Renderer;
class SdlPlatform;
class Texture;

struct SdlBackendOptions {
    std::string title = "qel";  // window title
    int width = 1280;           // window size in screen coordinates
    int height = 720;
    bool fullscreen = false;  // desktop full-screen
    bool resizable = true;    // the player may resize the window
    // A real window paced by the wall clock and vsync. False: a hidden window for
    // fixed-step runs (screenshots, tests), no vsync.
    bool interactive = true;
    // SDL's offscreen video driver whatever SDL_VIDEODRIVER says: renders with no
    // display at all (screenshots, --headless runs that draw).
    bool offscreen = false;
    bool installPlatform = true;  // Platform::Set(SdlPlatform) while the backend lives
};

class SdlBackend final : public AppBackend {
public:
    // Starts SDL video, opens the window and the GL context and initialises the
    // renderer. Fails with a clear message when there is no display or no GL.
    static Result<std::unique_ptr<SdlBackend>> Create(const SdlBackendOptions& options = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // --- AppBackend ---------------------------------------------------------------
    bool Interactive() const override { return mOptions.interactive; }
    void PumpInput(EventSystem& events) override;
    // Draws the frame (scene, blur requests, post effects), writes a requested
    // screenshot, and presents.
    void Render(UIRoot& root) override;
    bool QuitRequested() const override { return mQuit; }

    // --- window ---------------------------------------------------------------------
    void SetFullscreen(bool fullscreen);
    bool IsFullscreen() const;
    void SetWindowSize(int width, int height);
    int DrawableWidth() const;
    int DrawableHeight() const;
    // "x11", "wayland", "offscreen", ...
    std::string VideoDriver() const;
    SDL_Window* Window() const { return mWindow; }

    // --- capture --------------------------------------------------------------------
    // Writes the next rendered frame to a PNG file: the window's own pixels, read after
    // the frame is drawn and before it is presented. Every path asked for before that
    // frame gets the same picture.
    void RequestScreenshot(std::string path);
    // Draws `root` now, off screen, and writes the frame as a PNG file.
    Status SaveScreenshot(UIRoot& root, const std::string& path);
    // Draws `root` now, off screen, and returns its pixels (row 0 at the top).
    std::shared_ptr<Texture> Capture(UIRoot& root);

    Renderer& GetRenderer() { return *mRenderer; }
    SdlPlatform& Platform() { return *mPlatform; }

private:
    SdlBackend() = default;
    void HandleEvent(const SDL_Event& e, EventSystem& events);

    SdlBackendOptions mOptions;                 // as created
    SDL_Window* mWindow = nullptr;              // owned
    void* mContext = nullptr;                   // SDL_GLContext, owned
    std::unique_ptr<Renderer> mRenderer;        // draws into the window
    std::shared_ptr<SdlPlatform> mPlatform;     // installed platform services
    bool mQuit = false;                         // window closed
    bool mVsync = false;                        // swap interval 1 took effect
    uint64_t mLastPresent = 0;                  // performance counter at the last present
    int64_t mTouchFinger = -1;                  // the finger that is down, -1 when none
    std::vector<std::string> mScreenshotPaths;  // written at the next Render
};

}  // namespace Eng
