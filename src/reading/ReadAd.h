// ReadAd: the rewarded-ad request of the reading panel, handed to the ad layer installed
// at start-up. Its notifications may arrive on any thread; ReadAd posts each to the main
// thread before the panel sees it.
#pragma once

#include <functional>
#include <string>

namespace Qel {

class ReadAd {
public:
    // The three notifications of one ad request.
    struct Callbacks {
        std::function<void()> sucCallback;                                   // watched to its end
        std::function<void()> showCallback;                                  // playback started
        std::function<void(int code, const std::string& msg)> failCallback;  // load or play failed
    };
    using Loader = std::function<void(const std::string& codeId, Callbacks callbacks)>;

    // Asks the ad layer to load and show one ad; the callbacks run on the main thread.
    // Without an ad layer the request fails at once with code -1.
    static void LoadAd(const std::string& codeId, Callbacks callbacks);
    static void InstallLoader(Loader loader) { sLoader = std::move(loader); }
    static bool HasLoader() { return static_cast<bool>(sLoader); }

    static constexpr const char* NO_AD_LAYER = "no ad service";  // failure message without an ad layer

private:
    static inline Loader sLoader;  // the platform's ad layer
};

}  // namespace Qel
