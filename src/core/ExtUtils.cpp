// ExtUtils: installing and filling a button's OnCoolDownAction.
#include "src/core/ExtUtils.h"

#include "engine/ui/Button.h"

OnCoolDownAction* ExtUtils::GetAction(Eng::Button* btn) {
    if (!btn) return nullptr;
    if (auto* existing = dynamic_cast<OnCoolDownAction*>(btn->onClick.get())) return existing;
    auto wrapper = std::make_shared<OnCoolDownAction>(btn->onClick);
    OnCoolDownAction* raw = wrapper.get();
    btn->onClick = std::move(wrapper);
    return raw;
}

int ExtUtils::AddListenerWithCD(Eng::Button* btn, Action action, float time) {
    auto* a = GetAction(btn);
    return a ? a->SetCDListener(std::move(action), time) : 0;
}

int ExtUtils::SetNormalListener(Eng::Button* btn, Action action) {
    auto* a = GetAction(btn);
    return a ? a->SetNormalListener(std::move(action)) : 0;
}

int ExtUtils::AddNormalListener(Eng::Button* btn, Action action) {
    auto* a = GetAction(btn);
    return a ? a->AddNormalListener(std::move(action)) : 0;
}

int ExtUtils::SetOtherListener(Eng::Button* btn, Action action) {
    auto* a = GetAction(btn);
    return a ? a->SetOtherListener(std::move(action)) : 0;
}

int ExtUtils::AddOtherListener(Eng::Button* btn, Action action) {
    auto* a = GetAction(btn);
    return a ? a->AddOtherListener(std::move(action)) : 0;
}

void ExtUtils::RemoveAllListeners(Eng::Button* btn) {
    if (auto* a = GetAction(btn)) a->RemoveAllActions();
}
