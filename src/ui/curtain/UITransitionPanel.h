// UITransitionPanel: the transition curtain: a full-screen black or white image that
// fades in over 1 s, runs the opener's DoneAction once it is opaque, and fades out over
// 1 s, either by itself after a 0.2 s hold or (MsgHide) on HideTransition (3024). Every
// tween carries the panel object's name as its id, so a new one kills the old.
#pragma once

#include <memory>

#include "src/core/PanelDataHolder.h"
#include "src/core/UIBasePanel.h"
#include "src/core/panels/UITransitionPanelData.h"

namespace Eng {
class Image;
}

namespace Qel {

class UITransitionPanel : public UIBasePanel {
public:
    static constexpr const char* Name = UITransitionPanelData::PanelName;
    static constexpr float FADE_TIME = 1.0f;  // each fade
    static constexpr float HOLD_TIME = 0.2f;  // opaque between the fades when fading out by itself
    static inline const std::string LOG_START = "开始显示转场";
    static inline const std::string LOG_HIDDEN = "隐藏转场完毕";

    Eng::Image* Panel = nullptr;  // the curtain image

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    // Runs the curtain with the data it is opened with (again when opened while open).
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void ProcessMsg(int eventId, MsgBase& msg) override;
    void OnClose() override;

    UITransitionPanelData& mData() { return mDataHolder.Get(); }
    // The curtain's id for its tweens (the panel object's name).
    const std::string& TweenIdName() const;

private:
    void Run();
    void FadeOutAndClose();
    void RunDoneAction();
    PanelDataHolder<UITransitionPanelData> mDataHolder;  // the curtain's data
    bool mDoneRan = false;                               // DoneAction of this run was called
};

}  // namespace Qel
