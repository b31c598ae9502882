// IPanoramaGameRoot: what the reading panel calls on the panorama scene root it places
// under the background layer (the component of the "panoramagameroot" template).
#pragma once

#include <functional>

namespace Qel {

class IPanoramaGameRoot {
public:
    static constexpr const char* TemplateName = "panoramagameroot";  // the scene root's template
    virtual ~IPanoramaGameRoot() = default;
    // Opens the scene `sceneID`; `loadDone` runs exactly once, when its picture has loaded
    // or failed (at once when the scene record is missing).
    virtual void ShowPanel(int sceneID, std::function<void()> loadDone) = 0;
};

}  // namespace Qel
