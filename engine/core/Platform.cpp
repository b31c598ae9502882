// Headless platform services and the slot holding the installed ones.
#include "engine/core/Platform.h"

#include "engine/core/Log.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace Eng {

void PlatformServices::SetClipboard(std::string text) {
    std::lock_guard lock(mMutex);
    mClipboard = std::move(text);
}

std::string PlatformServices::GetClipboard() const {
    std::lock_guard lock(mMutex);
    return mClipboard;
}

void PlatformServices::OpenURL(std::string url) {
    Log::Info("platform: open URL " + url);
    std::lock_guard lock(mMutex);
    mLastURL = std::move(url);
}

std::string PlatformServices::LastOpenedURL() const {
    std::lock_guard lock(mMutex);
    return mLastURL;
}

void PlatformServices::SetResolution(int width, int height, bool fullScreen) {
    std::lock_guard lock(mMutex);
    mWindowMode = WindowMode{width, height, fullScreen};
}

PlatformServices::WindowMode PlatformServices::LastWindowMode() const {
    std::lock_guard lock(mMutex);
    return mWindowMode;
}

std::string PlatformServices::OSName() const {
#if defined(__ANDROID__)
    return "android";
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return "ios";
#else
    return "macos";
#endif
#elif defined(_WIN32)
    return "windows";
#else
    return "linux";
#endif
}

namespace {
struct Slot {
    std::mutex mutex;                           // guards current
    std::shared_ptr<PlatformServices> current;  // never null
    Slot() : current(std::make_shared<PlatformServices>()) {}
};
Slot& S() {
    static Slot* s = new Slot();
    return *s;
}
}  // namespace

std::shared_ptr<PlatformServices> Platform::Get() {
    Slot& s = S();
    std::lock_guard lock(s.mutex);
    return s.current;
}

void Platform::Set(std::shared_ptr<PlatformServices> services) {
    Slot& s = S();
    std::lock_guard lock(s.mutex);
    s.current = services ? std::move(services) : std::make_shared<PlatformServices>();
}

}  // namespace Eng
