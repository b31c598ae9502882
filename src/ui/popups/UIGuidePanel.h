// UIGuidePanel: a first-time instruction picture. The picture is loaded at once through
// the guide's own loader (released when the guide closes) and shown at its native size;
// it fades in over 1 s, and only CountDownCloseTime seconds after that does a tap on the
// backdrop close the guide. A missing picture closes the guide at once with an error.
#pragma once

#include <memory>

#include "src/core/PanelDataHolder.h"
#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIGuidePanelData.h"

namespace Eng {
class Button;
class RawImage;
}  // namespace Eng

namespace Qel {

class ResLoader;

class UIGuidePanel : public UIBasePanel {
public:
    static constexpr const char* Name = UIGuidePanelData::PanelName;
    static constexpr float FADE_TIME = 1.0f;  // the picture's fade-in
    static inline const std::string MISSING_PICTURE = "获取引导图错误：图片为空";

    float CountDownCloseTime = 3;       // seconds after the fade before a tap closes the guide
    Eng::RawImage* mIvGuide = nullptr;  // the picture
    Eng::Button* mIvBack = nullptr;     // the full-screen backdrop

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    UIGuidePanelData& mData() { return mDataHolder.Get(); }
    // True once a tap on the backdrop closes the guide.
    bool CanClose() const { return mCanClose; }

protected:
    void OnDestroy() override;

private:
    void ReleaseLoader();
    PanelDataHolder<UIGuidePanelData> mDataHolder;  // the guide's data
    std::shared_ptr<ResLoader> mLoader;             // the guide's own loader
    bool mCanClose = false;                         // the backdrop is bound
};

}  // namespace Qel
