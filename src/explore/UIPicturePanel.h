// UIPicturePanel: a picture item of the story shown full screen. The picture loads through
// the panel's own loader and fades in at its native size; the close button appears after
// 2 s (when the opener allows it) and completes the panel. A bad name or a failed load
// completes at once, so reading goes on.
#pragma once

#include <memory>
#include <string>

#include "src/core/PanelDataHolder.h"
#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIPicturePanelData.h"

namespace Eng {
class Button;
class RawImage;
}  // namespace Eng

namespace Qel {

class ResLoader;

class UIPicturePanel : public UIBasePanel {
public:
    static constexpr const char* Name = UIPicturePanelData::PanelName;
    static constexpr float CLOSE_DELAY = 2.0f;  // before the close button shows
    static constexpr float FADE_IN = 0.2f;      // the picture's fade-in
    static inline const std::string BAD_NAME = "图片链接错误:";
    static inline const std::string LOAD_FAILED = "图片加载失败:";

    Eng::Button* mBtnClose = nullptr;  // completes the panel
    Eng::RawImage* mIvPic = nullptr;   // the picture

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    void ShowPicture();
    // Tells the opener and closes.
    void ShowComplete();

    UIPicturePanelData& mData() { return mDataHolder.Get(); }

protected:
    void OnDestroy() override;

private:
    void ReleaseLoader();
    PanelDataHolder<UIPicturePanelData> mDataHolder;  // the opener's data
    std::shared_ptr<ResLoader> mLoader;               // the panel's own loader
    bool mCompleted = false;                          // ShowComplete ran
};

}  // namespace Qel
