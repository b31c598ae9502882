// The phone screen's player: swipes the lock screen open, taps through the chat with the
// phone's next button (waiting while a message is typed), and during a call taps on the
// reading screen behind the phone, where the dialogue goes on.
#include "engine/scene/Node.h"
#include "engine/scene/Rect.h"
#include "src/autoplay/PanelPlayers.h"

namespace Qel {

namespace {

// Past the slider's right end, so the value reaches its maximum.
constexpr float SWIPE_OVERSHOOT = 40;
constexpr float SWIPE_SECONDS = 0.5f;

bool SwipeOpen(AutoplayInput& input, Eng::Node* lock) {
    Eng::Node* slider = FindDeep(lock, "mSlUnlock");
    Eng::Node* handle = FindDeep(slider, "Handle");
    if (!Shown(slider) || !Shown(handle)) return false;
    const Eng::Vec2 from = CenterOf(handle);
    const Eng::Rect area = slider->Transform().WorldRect();
    const Eng::Vec2 to{area.xMax() + SWIPE_OVERSHOOT, from.y};
    input.Drag({from, {(from.x + to.x) / 2, from.y}, to}, SWIPE_SECONDS);
    return true;
}

bool PlayPhone(AutoplayInput& input, Eng::Node* root) {
    if (input.Busy()) return false;
    if (Eng::Node* lock = FindDeep(root, "PanelLock"); Shown(lock)) return SwipeOpen(input, lock);
    if (Eng::Node* cont = FindDeep(root, "PanelWechatCont"); Shown(cont))
        return input.TapFirst(cont, {"mBtnNext"});
    if (Eng::Node* call = FindDeep(root, "PanelCall"); Shown(call) && root->Parent()) {
        for (Eng::Node* sibling : root->Parent()->Children())
            if (sibling->Name() == "UIReadPanel" && Shown(sibling))
                return input.TapFirst(sibling, {"mBtnNext"});
    }
    return false;
}

}  // namespace

void RegisterPhonePlayers() {
    RegisterPanelPlayer("UIPhonePanel", PlayPhone);
}

}  // namespace Qel
