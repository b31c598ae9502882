// Platform::PlatformLinks: the settings screen's links through the bridge (browser,
// community group, store rating) and the desktop window mode of the PC start-up.
#pragma once

#include "src/core/IPlatformLinks.h"

namespace Platform {

class PlatformLinks final : public Qel::IPlatformLinks {
public:
    void OpenBrowseUrl(const std::string& url) override;
    bool OpenQQGroup(const std::string& key, const std::string& uin) override;
    bool OpenDeepLink(const std::string& url) override;
    void OpenScore(const std::string& url) override;
    void ChangeWindow(bool isWindow) override;
};

}  // namespace Platform
