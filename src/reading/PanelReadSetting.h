// PanelReadSetting: the corner element of the reading screen with the pause-menu button
// and the developer jump button (a long press asks the reading panel for the jump
// screen). It also hands the pause menu the current content item through mFuncConInfo.
#pragma once

#include <functional>
#include <memory>

#include "src/core/UIElementExt.h"

namespace Eng {
class Button;
class Image;
class LongPress;
}  // namespace Eng

namespace Qel {

struct JConInfo;

class PanelReadSetting : public UIElementExt {
public:
    using FuncConInfo = std::function<std::shared_ptr<JConInfo>()>;

    static constexpr float OPEN_CD = 0.5f;  // click cool-down of the pause-menu button

    Eng::Button* mBtnOpen = nullptr;        // opens the pause menu
    Eng::Button* mBtnTest = nullptr;        // the developer jump button (OpenJump)
    std::function<void(bool)> mActionOpen;  // told false before the pause menu opens
    FuncConInfo mFuncConInfo;               // the current content item (the pause menu reads it)

    void SetFuncConInfo(FuncConInfo func) { mFuncConInfo = std::move(func); }
    void SetOpenListener(std::function<void(bool)> func) { mActionOpen = std::move(func); }
    // A long press of the jump button runs `action` (the reading panel's OnHoldTest).
    void SetHoldListener(std::function<void()> action);
    // Shows or hides the jump button.
    void ShowJumpButton(bool show);

    // The pause-menu button's action (what a click runs after its cool-down).
    void OnOpenClick();

protected:
    void Awake() override;

private:
    void FadeOpenButton(float alpha, float duration);
    Eng::Image* mOpenImage = nullptr;   // the pause-menu button's picture
    std::function<void()> mHoldAction;  // see SetHoldListener
};

}  // namespace Qel
