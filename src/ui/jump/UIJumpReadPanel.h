// UIJumpReadPanel: the reading panel's developer jump screen (long press with OpenJump on).
// It shows where reading stands and sends JumpCont to any chapter and content id typed in;
// a tap on its background closes it.
#pragma once

#include <memory>
#include <string>

#include "src/core/PanelDataHolder.h"
#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIReadSubPanelsData.h"

namespace Eng {
class Button;
class InputField;
class Text;
}  // namespace Eng

namespace Qel {

class UIJumpReadPanel : public UIBasePanel {
public:
    static constexpr const char* Name = UIJumpReadPanelData::PanelName;
    static constexpr const char* NO_CONTENT_ID = "请输入内容id";
    static constexpr const char* NO_CHAPTER = "找不到改章节信息，id:";

    Eng::Text* mTvChapter = nullptr;          // where reading stands
    Eng::InputField* mIfChapterID = nullptr;  // target chapter; empty: the current one
    Eng::InputField* mIfConID = nullptr;      // target content item
    Eng::Button* mBtnSure = nullptr;          // the jump
    Eng::Button* mBtnBg = nullptr;            // the background: closes the screen

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;

    // The information text for a chapter and an item (either may be absent).
    static std::string InfoText(const JChapterMap* chapter, const JConInfo* con);
    // The jump button.
    void OnSureClick();

private:
    UIJumpReadPanelData& mData() { return mDataHolder.Get(); }
    PanelDataHolder<UIJumpReadPanelData> mDataHolder;  // the opener's data
};

}  // namespace Qel
