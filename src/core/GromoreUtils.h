// GromoreUtils: the rewarded video as every screen sees it. The reading panel asks for one
// ad with a GroMoreInfo and hears back through its callbacks; the platform layer installs
// the implementation that talks to the ad SDK. Without one a request fails at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "qel_build_settings.h"

namespace Qel {

// One ad request and the caller's callbacks (each may be empty).
struct GroMoreInfo {
    std::string codeId;                  // not used
    std::function<void()> sucCallback;   // the reward was earned and the ad closed
    std::function<void()> showCallback;  // the ad started playing
    std::function<void(int code, const std::string& msg)>
        failCallback;  // loading or playing failed, or closed early
};

class GromoreUtils {
public:
    virtual ~GromoreUtils() = default;

    // The installed implementation; one that fails every request when none is installed.
    static GromoreUtils& Instance();
    static void Install(std::shared_ptr<GromoreUtils> impl);

    // Loads and, once cached, shows one rewarded video for `codeId` (the analytics
    // scene). The latest request's callbacks receive every later notification.
    virtual void LoadAd(const std::string& codeId, std::shared_ptr<GroMoreInfo> groMoreInfo) = 0;

    // Placement id of the chapter-unlock rewarded video (a build setting).
    static inline std::string ChapterCodeId = BuildSettings::CHAPTER_CODE_ID;
    // The current request's identifier, used as the analytics scene.
    static inline std::string CurrCodeId;

    std::shared_ptr<GroMoreInfo> mGroMoreInfo;  // the current request; a new one replaces it

    // What a request hears when no ad layer is installed.
    static constexpr int NO_ADS_CODE = -2;
    static constexpr const char* NO_ADS_MSG = "rewarded video is not available in this build";
};

}  // namespace Qel
