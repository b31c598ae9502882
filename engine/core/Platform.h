// Eng::PlatformServices: what the game asks of the device (screen size, clipboard, links,
// quitting, network, OS name, device model and version name, text input with an input method). The defaults
// work headless with no window; the SDL backend installs a subclass with Eng::Platform::Set.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace Eng {

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Drawable size in pixels (headless: 1920 x 1080).
    virtual int ScreenWidth() const { return 1920; }
    virtual int ScreenHeight() const { return 1080; }
    // Size of the physical display in pixels (headless: the screen size).
    virtual int HardwareWidth() const { return ScreenWidth(); }
    virtual int HardwareHeight() const { return ScreenHeight(); }

    // Headless: an in-process clipboard.
    virtual void SetClipboard(std::string text);
    virtual std::string GetClipboard() const;

    // Hands `url` to the system's handler; false when it was not opened: a scheme other
    // than web, mail and app-store/app links (links come from content), or the system
    // refused it. Headless: logged and remembered (LastOpenedURL), nothing is launched;
    // the same schemes are refused.
    virtual bool OpenURL(std::string url);
    std::string LastOpenedURL() const;
    // True when `url` has a scheme OpenURL passes on.
    static bool IsOpenableURL(const std::string& url);

    // Asks the frame loop to end; it reads QuitRequested() once per frame.
    virtual void Quit() { mQuit = true; }
    virtual bool QuitRequested() const { return mQuit; }

    // Text input for the focused input field: on, with the input method's candidate
    // window placed near the field at x, y, w, h (screen pixels, top-left origin);
    // off when no field has focus. Headless: nothing to switch.
    virtual void StartTextInput(int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
    virtual void StopTextInput() {}
    // The input method's composition in progress (UTF-8) and its cursor in UTF-16
    // units; headless: none.
    virtual std::string CompositionText() const { return {}; }
    virtual int CompositionCursor() const { return 0; }

    // The device's model name, as free text (it may hold blanks and any punctuation).
    // Desktop: the machine's product name when the system tells it, else the processor
    // architecture; never empty.
    virtual std::string DeviceModel() const;
    // The application's version name, the project's version ("0.1.0").
    virtual std::string AppVersionName() const;

    virtual bool HasNetwork() const { return true; }
    // "linux", "windows", "android", "ios" or "macos".
    virtual std::string OSName() const;

    // The window's mode: windowed at width x height, or full screen at that resolution
    // (a borderless full-screen window). Headless: remembered, nothing changes.
    struct WindowMode {
        int width = 0;            // pixels
        int height = 0;           // pixels
        bool fullScreen = false;  // full-screen window rather than windowed
    };
    virtual void SetResolution(int width, int height, bool fullScreen);
    // The last mode asked for (all zero before the first SetResolution).
    WindowMode LastWindowMode() const;

protected:
    mutable std::mutex mMutex;       // guards the clipboard and the last URL
    std::string mClipboard;          // headless clipboard contents
    std::string mLastURL;            // the last URL passed to OpenURL
    std::atomic<bool> mQuit{false};  // set by Quit()
    WindowMode mWindowMode;          // the last SetResolution; guarded by mMutex
};

class Platform {
public:
    // The current services; never null (headless defaults until a backend installs its own).
    static std::shared_ptr<PlatformServices> Get();
    // Installs `services`; nullptr goes back to the headless defaults.
    static void Set(std::shared_ptr<PlatformServices> services);
};

}  // namespace Eng
