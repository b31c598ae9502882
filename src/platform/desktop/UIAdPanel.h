// Platform::UIAdPanel: the desktop's rewarded video: a full-screen panel on the popup
// layer that plays for the ad's length with a progress bar, a tappable bar and a close
// button that works at any time. Watching to the end earns the reward; closing earlier
// does not. Every step is reported to the ad, which notifies its listener.
#pragma once

#include <memory>

#include "src/core/UIBasePanel.h"

namespace Eng {
class Button;
class Image;
class Text;
}  // namespace Eng

namespace Platform {

class DesktopRewardVideoAd;

class UIAdPanelData : public Eng::UIPanelData {
public:
    std::shared_ptr<DesktopRewardVideoAd> Ad;  // the ad being shown
};

class UIAdPanel : public Qel::UIBasePanel {
public:
    static constexpr const char* Name = "UIAdPanel";

    Eng::Text* TvCountdown = nullptr;   // seconds left, then "reward earned"
    Eng::Image* ImgProgress = nullptr;  // played part
    Eng::Button* BtnBar = nullptr;      // the ad's bar ("了解详情")
    Eng::Button* BtnClose = nullptr;    // ends the ad

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;
    void OnClose() override;

    // Game seconds played so far.
    float Elapsed() const { return mElapsed; }
    bool Completed() const { return mCompleted; }
    // What the close button does.
    void CloseAd();

protected:
    void Update() override;

private:
    void ShowProgress();
    std::shared_ptr<DesktopRewardVideoAd> mAd;  // reported to
    float mElapsed = 0;                         // seconds played
    bool mShownOnce = false;                    // OnAdShow sent
    bool mCompleted = false;                    // watched to the end
    bool mBroken = false;                       // playback failed
    bool mClosedReported = false;               // OnAdClose sent
};

}  // namespace Platform
