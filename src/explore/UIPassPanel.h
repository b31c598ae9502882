// UIPassPanel: the code lock a panorama prop opens. One cell per character of the code
// shows what is typed into a hidden input; the right code closes the screen and reports
// success, a wrong one shakes the row of cells and stays to be edited.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/tween/Tweener.h"
#include "src/core/PanelDataHolder.h"
#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIPassPanelData.h"

namespace Eng {
class Button;
class InputField;
class Node;
class Text;
}  // namespace Eng

namespace Qel {

class UIPassPanel : public UIBasePanel {
public:
    static constexpr const char* Name = UIPassPanelData::PanelName;
    static constexpr const char* ItemPass = "itempass";  // template of one character cell
    static constexpr const char* DEFAULT_TIP = "请输入密码";
    static constexpr float SHAKE_TIME = 1.0f;  // a wrong code's shake

    int PassNum = 0;                     // characters of the code (UTF-16 units)
    Eng::Text* mTvTip = nullptr;         // the prompt
    Eng::InputField* mIpPass = nullptr;  // the hidden input
    Eng::Node* PanelPass = nullptr;      // the row of cells
    Eng::Button* mBtnClose = nullptr;    // closes without success
    std::vector<Eng::Text*> mCells;      // the cells' texts, left to right

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    // A change of the input.
    void OnPassChanged(const std::string& text);
    bool IsShaking() const;

private:
    UIPassPanelData& mData() { return mDataHolder.Get(); }

    PanelDataHolder<UIPassPanelData> mDataHolder;  // the opener's data
    Eng::TweenPtr mShake;                          // the running shake
};

}  // namespace Qel
