// UIPropPanel: a prop's large picture, name and text on a blurred backdrop. Opened to
// archive the prop (CanCollect), it asks the server to collect it (2160) behind the input
// mask, then tells the opener (CollectAction) and shows the "unlocked" tip. The close button
// works from 1 s after the backdrop arrived.
#pragma once

#include <memory>
#include <string>

#include "src/core/PanelDataHolder.h"
#include "src/core/blur/UIBlurPanel.h"
#include "src/core/panels/UIPropPanelData.h"

namespace Eng {
class Button;
class Node;
class RawImage;
class Text;
}  // namespace Eng

namespace Qel {

class ResLoader;

class UIPropPanel : public UIBlurPanel {
public:
    static constexpr const char* Name = UIPropPanelData::PanelName;
    static constexpr float CLOSE_GUARD = 1.0f;     // after the backdrop, before closing works
    static constexpr float PICTURE_FADE = 0.2f;    // the picture's fade-in
    static constexpr float TIP_MOVE = 0.3f;        // the unlock tip slides in and out
    static constexpr float TIP_STAY = 2.0f;        // and stays in between
    static constexpr float TIP_SHOWN_Y = -100.0f;  // its anchored y while shown
    static constexpr float TIP_HIDDEN_Y = 111.0f;  // and while hidden
    static constexpr int COLLECT_RETRIES = 3;      // automatic attempts of the collect request

    Eng::Button* mBtnClose = nullptr;     // closes the panel
    Eng::RawImage* mIvPic = nullptr;      // the large picture
    Eng::Text* mTvName = nullptr;         // the prop's name
    Eng::Text* mTvIntro = nullptr;        // its text
    Eng::Node* PanelUnlock = nullptr;     // the unlock tip's frame
    Eng::Node* PanelUnlockTip = nullptr;  // the sliding tip
    Eng::Text* mTvUnlock = nullptr;       // the tip's text

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;
    void OnClose() override;
    void SetBlurImage(std::shared_ptr<Eng::RenderTexture> rt) override;

    void ShowInfo(const std::shared_ptr<JPanoramaPropInfo>& propInfo);
    void ShowCollectSucTip();

    UIPropPanelData& mData() { return mDataHolder.Get(); }

protected:
    // The detail panel shares the view and never collects.
    virtual bool MayCollect() const { return true; }
    void OnDestroy() override;

private:
    void Collect();
    PanelDataHolder<UIPropPanelData> mDataHolder;  // the opener's data
    std::shared_ptr<ResLoader> mLoader;            // the panel's own loader
    bool mCloseBound = false;                      // the close button works
};

}  // namespace Qel
