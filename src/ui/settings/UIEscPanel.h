// UIEscPanel: the pause menu sliding in over the reading screen (and, on the desktop,
// over a panorama scene): settings, home, chapter list and notebook. Going home from a
// panorama asks "是否返回主界面？" first and clears the scene's panels and the panorama.
#pragma once

#include <memory>

#include "engine/core/tween/Tweener.h"
#include "src/core/PanelDataHolder.h"
#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIEscPanelData.h"

namespace Eng {
class Button;
class CanvasGroup;
class Node;
}  // namespace Eng

namespace Qel {

class UIEscPanel : public UIBasePanel {
public:
    static constexpr const char* Name = UIEscPanelData::PanelName;
    static constexpr float SLIDE_TIME = 0.2f;  // in and out
    static constexpr float SHOWN_X = -80;      // the menu body's anchored x when shown
    static constexpr float CLOSE_CD = 0.5f;    // the close button's cool-down
    static constexpr const char* HOME_ASK = "是否返回主界面？";
    static constexpr const char* GO_HOME_EVENT = "#goBackHome";
    static constexpr const char* READ_PANEL = "UIReadPanel";
    // Panels of a panorama scene that going home closes.
    static constexpr const char* PANORAMA_PANELS[] = {"UIJigsawPanel", "UIClearPanel", "UIPassPanel",
                                                      "UIPropPanel",   "UINotePanel",  "UIChessPanel"};

    Eng::Node* PanelCont = nullptr;      // the sliding menu body
    Eng::Button* mBtnClose = nullptr;    // the area around the menu: hides it
    Eng::Button* mBtnBack = nullptr;     // hides the menu
    Eng::Button* mBtnSetting = nullptr;  // opens the settings
    Eng::Button* mBtnHome = nullptr;     // goes home
    Eng::Button* mBtnChapter = nullptr;  // opens the chapter list
    Eng::Button* mBtnNode = nullptr;     // opens the chapter list too
    Eng::Button* mBtnNote = nullptr;     // opens the notebook

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    // Slides the menu out and closes the panel at the end.
    void HideMenu();
    // Leaves the story for the home screen.
    void GoHome();

    UIEscPanelData& mData() { return mDataHolder.Get(); }

private:
    void ShowMenu();
    void BindButtons();
    Eng::TweenPtr Slide(float x, float alpha);
    PanelDataHolder<UIEscPanelData> mDataHolder;  // the opener's data
    Eng::CanvasGroup* mGroup = nullptr;           // the menu body's fade
    Eng::TweenPtr mSlide;                         // the running slide
};

}  // namespace Qel
