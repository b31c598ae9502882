// PanelWBEffect: the white and black text screens.
#include "src/reading/PanelWBEffect.h"

#include "engine/scene/Node.h"
#include "engine/ui/images/Image.h"
#include "src/reading/TypewriterText.h"

namespace Qel {

// Switches a full-screen image and its text by an item's background name, and types text on that
// screen on request. ShowEffect picks between showing, keeping and hiding; ShowText switches the
// screen on by itself, whatever the background. Both showing paths run FindParts first and reuse
// the pointers it cached, while Showing and ShowDone only read them, so before a first lookup
// nothing counts as typing.
void PanelWBEffect::FindParts() {
    if (!mIvBack) mIvBack = node()->GetComponent<Eng::Image>();
    if (!mTvEffect) mTvEffect = node()->Find<TypewriterText>("mTvEffect");
}

void PanelWBEffect::Show(bool white) {
    FindParts();
    node()->SetActive(true);
    if (mIvBack) mIvBack->SetColor(white ? Eng::Color{1, 1, 1, 1} : Eng::Color{0, 0, 0, 1});
    if (mTvEffect) {
        mTvEffect->SetColor(white ? Eng::Color{0, 0, 0, 1} : Eng::Color{1, 1, 1, 1});
        // The old line ends without its callbacks: its item is over.
        if (mTvEffect->IsPlaying()) mTvEffect->ShowFinish();
        mTvEffect->SetText("");
    }
}

void PanelWBEffect::ShowEffect(std::shared_ptr<JConInfo> item) {
    // A null item or one without bginfo gives an empty name, which ends in the hiding branch.
    const std::string bg = item && item->bginfo ? item->bginfo->bgfile : "";
    if (bg == "white")
        Show(true);
    else if (bg == "black")
        Show(false);
    else if (bg != "follow")
        HideEffect();
}

TypewriterText* PanelWBEffect::ShowText(const std::string& richText, float duration) {
    FindParts();
    node()->SetActive(true);
    if (!mTvEffect) return nullptr;
    mTvEffect->StartSmoothText(richText, duration);
    return mTvEffect;
}

bool PanelWBEffect::IsDisplay() const {
    return node()->ActiveSelf();
}

bool PanelWBEffect::Showing() const {
    return mTvEffect && mTvEffect->IsPlaying();
}

void PanelWBEffect::ShowDone() {
    if (mTvEffect && mTvEffect->IsPlaying()) mTvEffect->StopSmoothText();
}

void PanelWBEffect::HideEffect() {
    node()->SetActive(false);
}

}  // namespace Qel
