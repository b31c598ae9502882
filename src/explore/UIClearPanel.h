// UIClearPanel: the clear puzzle a panorama prop opens. The picture is shown blurred and
// gets one step sharper for each drag that rubs it left and right at least twice (200
// screen pixels of x each); once it is sharp, closing the screen reports success. The +
// and - buttons make it blurrier or sharper by one step.
#pragma once

#include <memory>

#include "engine/gfx/effects/BlurData.h"
#include "engine/scene/events/EventHandlers.h"
#include "src/core/PanelDataHolder.h"
#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIClearPanelData.h"

namespace Eng {
class Button;
class Node;
class RawImage;
class RenderTexture;
class Texture;
}  // namespace Eng

namespace Qel {

class ResLoader;

class UIClearPanel : public UIBasePanel,
                     public Eng::IPointerDownHandler,
                     public Eng::IBeginDragHandler,
                     public Eng::IDragHandler,
                     public Eng::IEndDragHandler {
public:
    static constexpr const char* Name = UIClearPanelData::PanelName;
    static constexpr float STROKE = 200;      // screen pixels of x that count as one rub
    static constexpr float FADE_IN = 1.0f;    // the picture's fade-in
    static constexpr float NO_MIN = 999999;   // mMinX before any position
    static constexpr float NO_MAX = -999999;  // mMaxX before any position

    Eng::BlurData mBlurData{3, 3, 1, 3};               // iterations, size, down-sampling, spread
    std::shared_ptr<Eng::Texture> mOriTexture;         // the sharp picture as loaded
    std::shared_ptr<Eng::RenderTexture> mCurrTexture;  // the blurred copy shown
    bool mDone = false;                                // the blur size reached 0 (never goes back)
    int mDragCount = 0;                                // rubs counted in the current drag
    float mMinX = NO_MIN;                              // smallest pointer x since the last rub
    float mMaxX = NO_MAX;                              // largest pointer x since the last rub

    Eng::RawImage* mIvPicture = nullptr;  // the picture
    Eng::Button* mBtnClose = nullptr;     // closes (reports success once sharp)
    Eng::Button* mBtnAdd = nullptr;       // blurrier
    Eng::Button* mBtnReduce = nullptr;    // sharper
    Eng::Node* mTvDone = nullptr;         // says the picture is sharp

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    // The press is the drag's first position (the drag itself begins past a threshold).
    void OnPointerDown(Eng::PointerEventData& e) override;
    void OnBeginDrag(Eng::PointerEventData& e) override;
    void OnDrag(Eng::PointerEventData& e) override;
    void OnEndDrag(Eng::PointerEventData& e) override;

    // One pointer x of a drag, in screen pixels.
    void TrackX(float x);
    void Blurrier();
    void Sharper();
    void OnCloseClick();

protected:
    void OnDestroy() override;

private:
    UIClearPanelData& mData() { return mDataHolder.Get(); }
    void ShowBlurred();
    void ReleaseAll();

    PanelDataHolder<UIClearPanelData> mDataHolder;  // the opener's data
    std::shared_ptr<ResLoader> mLoader;             // the panel's own loader
    bool mReported = false;                         // ActionDone ran
    float mPressX = 0;                              // screen x of the last press
};

}  // namespace Qel
