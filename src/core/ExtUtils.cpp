// ExtUtils: installing and filling a button's OnCoolDownAction.
#include "src/core/ExtUtils.h"

#include "engine/ui/selectables/Button.h"

namespace {

// Hands `action` to the button's cool-down action through one of its list setters; 0 for a
// null button.
int Route(Eng::Button* btn, int (OnCoolDownAction::*to)(ExtUtils::Action), ExtUtils::Action action) {
    // All setters reach the button through GetAction, so the first use of any of them swaps the
    // click event for the wrapper and later uses find that same wrapper. The member pointer picks
    // which list receives the action.
    auto* a = ExtUtils::GetAction(btn);
    return a ? (a->*to)(std::move(action)) : 0;
}

}  // namespace

OnCoolDownAction* ExtUtils::GetAction(Eng::Button* btn) {
    if (!btn) return nullptr;
    // Without this check a second call would wrap the wrapper, and the actions set earlier would
    // sit one level down, out of reach of the setters.
    if (auto* existing = dynamic_cast<OnCoolDownAction*>(btn->onClick.get())) return existing;
    // The old event is handed over before onClick is replaced.
    auto wrapper = std::make_shared<OnCoolDownAction>(btn->onClick);
    OnCoolDownAction* raw = wrapper.get();
    btn->onClick = std::move(wrapper);
    // The button owns the wrapper now; the raw pointer is good only while onClick still holds it.
    return raw;
}

int ExtUtils::AddListenerWithCD(Eng::Button* btn, Action action, float time) {
    auto* a = GetAction(btn);
    return a ? a->SetCDListener(std::move(action), time) : 0;
}

int ExtUtils::SetNormalListener(Eng::Button* btn, Action action) {
    return Route(btn, &OnCoolDownAction::SetNormalListener, std::move(action));
}

int ExtUtils::AddNormalListener(Eng::Button* btn, Action action) {
    return Route(btn, &OnCoolDownAction::AddNormalListener, std::move(action));
}

int ExtUtils::SetOtherListener(Eng::Button* btn, Action action) {
    return Route(btn, &OnCoolDownAction::SetOtherListener, std::move(action));
}

int ExtUtils::AddOtherListener(Eng::Button* btn, Action action) {
    return Route(btn, &OnCoolDownAction::AddOtherListener, std::move(action));
}

void ExtUtils::RemoveAllListeners(Eng::Button* btn) {
    // On a button not yet wrapped, this installs the wrapper first and then clears it.
    if (auto* a = GetAction(btn)) a->RemoveAllActions();
}
