// The reading panel as the other screens see it: its data record (where to start and the
// roles already unlocked) and the calls they make on an open reading panel (the picture,
// video and game screens go on). Whether it shows a panorama is IReadPanoramaMode.
#pragma once

#include <memory>

#include "engine/scene/panels/UIPanelData.h"
#include "src/data/JStartRead.h"

namespace Qel {

class UIReadPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIReadPanel";  // the panel it opens
    std::shared_ptr<JStartRead> ReadInfo;                    // the server's start-read answer
};

// What other screens call on the open reading panel (found as a component of the panel
// opened under UIReadPanelData::PanelName).
class IReadPanel {
public:
    virtual ~IReadPanel() = default;
    // Go on to the next item.
    virtual void ShowNext() = 0;
    // Id of the item after the current one; 0 when there is none.
    virtual int GetNextContID() const = 0;
};

}  // namespace Qel
