// Headless platform services and the slot holding the installed ones.
#include "engine/core/Platform.h"

#include <cctype>
#include <fstream>
#include <string>

#include "engine/core/Log.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/utsname.h>
#endif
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

std::string PlatformServices::DeviceModel() const {
#if defined(__linux__)
    std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
    std::string name;
    if (in && std::getline(in, name)) {
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        if (!name.empty()) return name;
    }
#endif
#if defined(__unix__) || defined(__APPLE__)
    struct utsname info {};
    if (uname(&info) == 0 && info.machine[0] != '\0') return info.machine;
#endif
    return "unknown";
}

std::string PlatformServices::AppVersionName() const {
    return QEL_APP_VERSION;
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
