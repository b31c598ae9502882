// IToastService: the toast as the core sees it (the popups screen implements it and
// installs itself at start-up). Without an installed service a toast is logged and dropped.
#pragma once

#include <memory>
#include <string>

namespace Qel {

class IToastService {
public:
    // The default time a toast stays, in seconds.
    static constexpr float DEFAULT_TIME = 1.5f;

    virtual ~IToastService() = default;
    // An empty text does nothing; otherwise replaces any open toast with this one.
    virtual void ShowToast(const std::string& text, float time) = 0;

    // The installed service, or null.
    static IToastService* Get() { return sCurrent.get(); }
    static void Install(std::shared_ptr<IToastService> service) { sCurrent = std::move(service); }
    // Shows through the installed service; logs when there is none.
    static void Show(const std::string& text, float time = DEFAULT_TIME);

private:
    static inline std::shared_ptr<IToastService> sCurrent;  // installed by the popups screen
};

}  // namespace Qel
