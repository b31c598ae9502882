// IReadPanoramaMode: the one question the desktop's Escape key asks of the reading
// screen: is it in panorama mode (a panorama scene over it)? The reading screen installs
// the answer; without it the answer is no.
#pragma once

#include <memory>

namespace Qel {

class IReadPanoramaMode {
public:
    virtual ~IReadPanoramaMode() = default;
    // True while the reading panel waits in panorama mode.
    virtual bool IsPanoramaMode() const = 0;

    // The installed answer, or null.
    static IReadPanoramaMode* Current() { return sCurrent.get(); }
    static void Install(std::shared_ptr<IReadPanoramaMode> mode) { sCurrent = std::move(mode); }
    // Current()'s answer; false when none is installed.
    static bool InPanorama() { return sCurrent && sCurrent->IsPanoramaMode(); }

private:
    static inline std::shared_ptr<IReadPanoramaMode> sCurrent;  // installed by the reading screen
};

}  // namespace Qel
