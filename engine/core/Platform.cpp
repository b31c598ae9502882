// Headless platform services and the slot holding the installed ones.
#include "engine/core/Platform.h"

#include <algorithm>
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

// Provides platform services without a desktop: clipboard text, the last link and the requested
// window mode are stored under mMutex and read back as copies. A single process-wide slot holds
// the services in use. Platform::Get returns a shared_ptr, so services a caller already holds stay
// alive when Set replaces them.
void PlatformServices::SetClipboard(std::string text) {
    std::lock_guard lock(mMutex);
    mClipboard = std::move(text);
}

std::string PlatformServices::GetClipboard() const {
    std::lock_guard lock(mMutex);
    return mClipboard;
}

// Nothing is launched here: the result only says whether the scheme is accepted, and the link is
// stored either way.
bool PlatformServices::OpenURL(std::string url) {
    const bool openable = IsOpenableURL(url);
    if (openable) {
        Log::Info("platform: open URL " + url);
    } else {
        Log::Warn("platform: refused to open a link with an unsupported scheme: " + url.substr(0, 200));
    }
    std::lock_guard lock(mMutex);
    mLastURL = std::move(url);
    return openable;
}

bool PlatformServices::IsOpenableURL(const std::string& url) {
    static const char* const SCHEMES[] = {"http", "https",  "mailto", "market", "itms-apps", "weixin",
                                          "mqq",  "mqqapi", "mqqwpa", "taptap", "steam"};
    // A control character anywhere in the link refuses it before the scheme is looked at. Bytes
    // from 0x80 up pass.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return false;
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* s : SCHEMES)
        if (scheme == s) return true;
    return false;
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
        // A blank product name does not count, and the machine name from uname is tried next.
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
    // Never deleted, so Get and Set still work while other statics are destroyed at exit.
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
    // Null installs new headless services, which keeps the slot filled. They start with their own
    // empty state, so clipboard text from earlier services is not carried over.
    s.current = services ? std::move(services) : std::make_shared<PlatformServices>();
}

}  // namespace Eng
