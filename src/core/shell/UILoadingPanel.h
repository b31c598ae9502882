// UILoadingPanel: the one text overlay of the run ("加载中..." by default) shown while a
// platform login runs. It is made on first use from the template of its name on the
// popup layer, hides itself when created, and is shown and hidden by moving it: to
// (0, 0) to show, far out of sight to hide.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace Eng {
class Text;
}

namespace Qel {

class UILoadingPanel : public Eng::Component {
public:
    static constexpr const char* Name = "UILoadingPanel";  // its template
    static inline const std::string DEFAULT_TEXT = "加载中...";
    static constexpr Eng::Vec2 HIDDEN_POSITION{-99999.0f, -99999.0f};  // out of sight

    // Sets the text (the default when empty) and moves the overlay to (0, 0).
    static void Show(const std::string& text = "");
    // Clears the text and moves the overlay out of sight.
    static void Hide();
    // The overlay of the run, or null when it has not been made (or its UI root is gone).
    static UILoadingPanel* Current();

    Eng::Text* mTvText = nullptr;  // the text

protected:
    void Awake() override;

private:
    // The overlay, made when missing; null without a panel manager.
    static UILoadingPanel* Instance();
    void SetText(const std::string& text);
};

}  // namespace Qel
