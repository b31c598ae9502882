// PanelWBEffect: the plain white or black screen of the reading panel that text can be
// typed on. It looks at every text item outside chat chapters: "white" shows it white
// with black text, "black" black with white text (both clear the old text), "follow"
// keeps it as it is, anything else hides it. While it is displayed, lines whose
// background is "black", "white" or "follow" are typed on its own text.
#pragma once

#include <memory>
#include <string>

#include "src/core/UIElementExt.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Image;
}

namespace Qel {

class TypewriterText;

class PanelWBEffect : public UIElementExt {
public:
    static constexpr const char* Name = "PanelWBEffect";  // component and view name

    // Looks at the item's background and shows or hides the screen.
    virtual void ShowEffect(std::shared_ptr<JConInfo> item);
    // Shows the screen and starts typing `richText` over `duration`; the text component
    // (null while the screen has none).
    virtual TypewriterText* ShowText(const std::string& richText, float duration);
    // The screen is shown.
    virtual bool IsDisplay() const;
    // Its text is typing.
    virtual bool Showing() const;
    // Finishes the typing at once.
    virtual void ShowDone();
    // Hides the screen.
    virtual void HideEffect();

    Eng::Image* mIvBack = nullptr;        // the screen
    TypewriterText* mTvEffect = nullptr;  // its text

private:
    void FindParts();
    void Show(bool white);
};

}  // namespace Qel
