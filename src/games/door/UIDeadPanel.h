// UIDeadPanel: the death screen of the door walk and the escape run. Its bar fills over
// 4 s; after 1 s the retry button fades in, and its click sends RetryGame (3026) and
// closes the panel. Each opening counts a death in the stored "dead" counter; the 50th
// asks the platform for the "QteDeadNum" achievement.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/tween/Tweener.h"
#include "src/core/UIIOCPanel.h"

namespace Eng {
class Button;
class Node;
class Slider;
class Text;
}  // namespace Eng

namespace Qel {

class UIDeadPanel : public UIIOCPanel {
public:
    static constexpr const char* Name = "UIDeadPanel";
    static inline const std::string SP_DEAD = "dead";         // stored death counter
    static inline const std::string DEAD_ACH = "QteDeadNum";  // the achievement of the 50th death
    static constexpr int ACH_DEATHS_BEFORE = 49;              // deaths counted before that one
    static constexpr float BUTTON_DELAY = 1.0f;               // before the retry text fades in
    static constexpr float BUTTON_FADE = 1.0f;                // its fade-in

    Eng::Button* mBtnChapter = nullptr;  // the retry button
    Eng::Text* mTvRetry = nullptr;       // its label
    Eng::Slider* Slider = nullptr;       // the bar that fills
    Eng::Node* mEffect = nullptr;        // optional effect, destroyed when the panel hides

    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }
    // The fade-in takes AniInTime + 0.1 s: 0.2 s in all.
    float AniInTime() const override { return 0.1f; }

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;
    void OnHide() override;

    // Opens the death panel anew on the common layer (closing an open one first).
    static void ShowDead();

protected:
    void OnDestroy() override;

private:
    void KillTweens();
    std::vector<Eng::TweenPtr> mTweens;  // the running animations
};

}  // namespace Qel
