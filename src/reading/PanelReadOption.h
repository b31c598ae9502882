// PanelReadOption: the choice of a content item: one "itemreadoption" button per option,
// an optional countdown that commits the first option when it runs out, the commit to the
// server (CommitOption, through this element's request) and the result handed back to the
// reading panel as the message CommitOptionResult. A failed commit shows the error toast
// and keeps the options.
#pragma once

#include <memory>
#include <string>

#include "src/core/MsgUIOption.h"
#include "src/core/UIElementExt.h"

namespace Eng {
class Button;
class CanvasGroup;
class Image;
class Node;
}  // namespace Eng

namespace Qel {

struct JOption;
struct JOptionResult;
class ResLoader;

class PanelReadOption : public UIElementExt {
public:
    static inline const std::string OPTION_TEMPLATE = "itemreadoption";
    static inline const std::string COUNTDOWN_LOG = "倒计时到了，自动选择第一个选项";
    static constexpr float CLICK_CD = 1.0f;    // cool-down of each option button
    static constexpr float ENTRY_TIME = 0.2f;  // slide and fade in of the buttons
    static constexpr float ENTRY_Y = -50;      // the buttons start this far below

    Eng::Node* PanelOption = nullptr;       // the container of the option buttons
    Eng::Node* PanelCountDown = nullptr;    // the countdown view
    Eng::Image* mIvProgress = nullptr;      // fill amount shows the countdown
    Eng::CanvasGroup* mCgOption = nullptr;  // the element's group, found (or added) at creation
    std::shared_ptr<MsgUIOption> mMsg;      // the item with the choice and its chapter

    // Shows the choice of option->Con (resLoader: the reading panel's loader).
    void ShowOption(std::shared_ptr<MsgUIOption> option, ResLoader* resLoader);
    // Sends the choice `opid` of the shown item (a tap or the countdown).
    void CommitOption(const JOption& option);

    // Tween ids: the entry sequence and the countdown.
    int SequenceId() const;
    int CountDownId() const;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    void FindParts();
    void KillTweens();
    void RemoveButtons();
};

}  // namespace Qel
