// The chapter list and its chapter description as the other screens see them: the names
// they are opened by and their data records.
#pragma once

#include <memory>

#include "engine/scene/panels/UIPanelData.h"
#include "src/data/JConInfo.h"

namespace Qel {

class UIChapterListPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIChapterListPanel";  // the panel it opens
    bool FromHome = false;  // opened from the home screen: its back button shows the home screen again
};

class UIChapterDescPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIChapterDescPanel";  // the panel it opens
    std::shared_ptr<JChapterStructMap> ChapterMap;                  // the chapter to describe
};

}  // namespace Qel
