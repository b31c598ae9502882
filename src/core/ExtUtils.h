// ExtUtils: button helpers that route a button's clicks through an OnCoolDownAction,
// installing one around the button's own click event on first use.
#pragma once

#include <functional>

#include "src/core/OnCoolDownAction.h"

namespace Eng {
class Button;
}

class ExtUtils {
public:
    using Action = std::function<void()>;

    // The usual cool-down of the game's buttons, in seconds.
    static constexpr float DEFAULT_CD = 1.0f;

    // The button's OnCoolDownAction; when its click event is another kind, a new one is
    // made around it and installed in its place. Null for a null button.
    static OnCoolDownAction* GetAction(Eng::Button* btn);

    // The button's single cool-down action (replacing an earlier one).
    static int AddListenerWithCD(Eng::Button* btn, Action action, float time = DEFAULT_CD);
    static int SetNormalListener(Eng::Button* btn, Action action);
    static int AddNormalListener(Eng::Button* btn, Action action);
    static int SetOtherListener(Eng::Button* btn, Action action);
    static int AddOtherListener(Eng::Button* btn, Action action);
    // Clears the cool-down action, both lists and the listeners of the replaced event.
    static void RemoveAllListeners(Eng::Button* btn);
};
