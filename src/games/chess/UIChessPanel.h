// UIChessPanel: the picture sequence of a Chess prop. The pictures are stacked and shown
// one after another, each with its own sound; "next" cross-fades to the following one
// (1 s cool-down), the close button shows after the last, and ActionDone runs whenever
// the screen closes. Builds on the image-loading base (UILoadPanel).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/core/PanelDataHolder.h"
#include "src/core/panels/UIChessPanelData.h"
#include "src/core/shell/UILoadPanel.h"

namespace Eng {
class Button;
class Node;
class RawImage;
}  // namespace Eng

namespace Qel {

class UIChessPanel : public UILoadPanel {
public:
    static constexpr const char* Name = UIChessPanelData::PanelName;
    static constexpr float FADE = 0.5f;     // the cross-fade between pictures
    static constexpr float NEXT_CD = 1.0f;  // the next button's cool-down

    int mCurrIndex = 0;                 // the next picture to show
    Eng::Node* PanelContent = nullptr;  // the stacked pictures
    Eng::Button* mBtnNext = nullptr;    // shows the next picture
    Eng::Button* mBtnClose = nullptr;   // closes the screen

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    void ShowNextPicture();
    // The pictures made from the loaded textures, in order.
    const std::vector<Eng::RawImage*>& Pictures() const { return mPictures; }

    UIChessPanelData& mData() { return mDataHolder.Get(); }

private:
    void OnPictures(const Textures& textures);
    void FadeTo(Eng::RawImage* picture, float alpha, std::function<void()> done);
    PanelDataHolder<UIChessPanelData> mDataHolder;  // the opener's data
    std::vector<Eng::RawImage*> mPictures;          // children of PanelContent, in order
    bool mDoneCalled = false;                       // ActionDone ran
};

}  // namespace Qel
