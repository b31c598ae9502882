// UIChapterDescPanel: a chapter's description on a blurred copy of the screen. The close
// button answers only from one second after the blurred copy arrived, so the tap that
// opened the panel cannot close it at once.
#pragma once

#include <memory>

#include "src/core/PanelDataHolder.h"
#include "src/core/blur/UIBlurPanel.h"
#include "src/core/panels/UIChapterListPanelData.h"

namespace Eng {
class Button;
class Text;
}  // namespace Eng

namespace Qel {

class UIChapterDescPanel : public UIBlurPanel {
public:
    static constexpr const char* Name = UIChapterDescPanelData::PanelName;
    static constexpr float CLOSE_GUARD = 1.0f;  // seconds before the close button answers

    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }

    Eng::Text* mTvDesc = nullptr;      // the chapter's intro
    Eng::Button* mBtnClose = nullptr;  // closes the panel once bound

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;
    void SetBlurImage(std::shared_ptr<Eng::RenderTexture> rt) override;

    bool CloseBound() const { return mCloseBound; }

private:
    PanelDataHolder<UIChapterDescPanelData> mDataHolder;  // the panel's data
    bool mCloseBound = false;                             // the guard second is over
};

}  // namespace Qel
