// IPlatformLinks: what the settings screen asks of the platform bridge: links to the
// browser, the community group and the store, and the desktop's window mode. The
// platform layer registers it with MainContainer; without one the web link goes to the
// engine's link opener and the others are logged as unavailable.
#pragma once

#include <string>

namespace Qel {

class IPlatformLinks {
public:
    virtual ~IPlatformLinks() = default;
    // Opens `url` in the browser.
    virtual void OpenBrowseUrl(const std::string& url) = 0;
    // Opens the community group `uin` with its join `key`; false when it cannot.
    virtual bool OpenQQGroup(const std::string& key, const std::string& uin) = 0;
    // Opens a store app's deep link; false when the link cannot be opened.
    virtual bool OpenDeepLink(const std::string& url) = 0;
    // The store's rating page (`url` may be empty: the platform's own page).
    virtual void OpenScore(const std::string& url) = 0;
    // Windowed (true) or full-screen (false) on the desktop.
    virtual void ChangeWindow(bool isWindow) = 0;
};

}  // namespace Qel
