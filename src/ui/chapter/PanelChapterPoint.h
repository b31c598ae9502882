// PanelChapterPoint: the story flowchart element of the chapter list, made from the
// template "prepanelchapterpoint" when a card is first tapped. It opens over the list
// with the chapter's title and number and closes with its back button; the chart of
// branch points is drawn inside its Content.
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "src/data/JConInfo.h"
#include "src/data/JShowinfo.h"

namespace Eng {
class Button;
class Text;
}  // namespace Eng

namespace Qel {

class PanelChapterPoint : public Eng::Component {
public:
    static constexpr const char* TEMPLATE = "prepanelchapterpoint";

    Eng::Button* mBtnPointBack = nullptr;               // closes the element
    Eng::Text* mTvChapterTitle = nullptr;               // the chapter's title
    std::shared_ptr<JChapterStructMap> mChapterStruct;  // the chapter shown
    std::shared_ptr<JShowinfo> mShowinfo;               // the saved position given by the caller

    // Finds the parts and binds the back button (called once after the instance is made).
    void Bind();
    // Opens the element for chapter `info` with the saved position `storeInfo` (may be null).
    void ShowChapterPointList(std::shared_ptr<JChapterStructMap> info, std::shared_ptr<JShowinfo> storeInfo);
    // Closes it (the element stays for the next tap).
    void Hide();
    bool IsOpen() const;
};

}  // namespace Qel
