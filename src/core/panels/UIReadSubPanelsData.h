// The data records of the screens the reading panel hands items to: the jump screen, the
// door, run and wooden-man games. Each is opened by name (single instance).
#pragma once

#include <memory>

#include "engine/scene/panels/UIPanelData.h"
#include "src/data/JChapterMap.h"
#include "src/data/JConInfo.h"
#include "src/data/JContExtInfo.h"

namespace Qel {

class UIJumpReadPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIJumpReadPanel";  // the panel it opens
    std::shared_ptr<JChapterMap> ChapterMap;                     // the chapter being read
    std::shared_ptr<JConInfo> ConInfo;                           // the item being shown
};

class UIDoorPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIDoorPanel";  // the panel it opens
    std::shared_ptr<JContExtInfo> ContExtInfo;               // the door item's extras
};

class UIRunGamePanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIRunGamePanel";  // the panel it opens
    std::shared_ptr<JContExtInfo> conExtInfo;                   // the run item's extras
};

// The wooden-man game takes no data; this is only its name.
struct UIWood123PanelName {
    static constexpr const char* PanelName = "UIWood123Panel";
};

}  // namespace Qel
