// PanelWBEffect: the plain white or black screen of the reading panel that text can be
// typed on, as the walk calls it. It looks at every text item outside chat chapters; while
// it is displayed, lines whose background is "black", "white" or "follow" are typed on its
// own text instead of the text box.
#pragma once

#include <memory>
#include <string>

#include "src/core/UIElementExt.h"
#include "src/data/JConInfo.h"

namespace Qel {

class TypewriterText;

class PanelWBEffect : public UIElementExt {
public:
    static constexpr const char* Name = "PanelWBEffect";  // component and view name
    // Looks at the item's background and shows or hides the screen.
    virtual void ShowEffect(std::shared_ptr<JConInfo> item) {}
    // Shows the screen and starts typing `richText` over `duration`; the text component
    // (null while the screen has none).
    virtual TypewriterText* ShowText(const std::string& richText, float duration) { return nullptr; }
    // The screen is shown.
    virtual bool IsDisplay() const { return false; }
    // Its text is typing.
    virtual bool Showing() const { return false; }
    // Finishes the typing at once.
    virtual void ShowDone() {}
    // Hides the screen.
    virtual void HideEffect() {}
};

}  // namespace Qel
