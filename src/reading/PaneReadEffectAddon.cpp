// PaneReadEffectAddon: the flashes and the eye opening.
#include "src/reading/PaneReadEffectAddon.h"

#include "engine/scene/Node.h"
#include "engine/ui/UITextures.h"
#include "engine/ui/images/Image.h"
#include "src/core/JLog.h"
#include "src/reading/ReadTweens.h"

namespace Qel {

namespace {
// Plays an add-on effect on a single image, either a plain colour flash or a mask that scales up
// like an opening eye. ShowEffect stores the message and activates the panel, and Play starts the
// tweens under TWEEN_ID. The message's action lets reading go on: at once for a flash, partway
// through for the eye. Hiding the panel leads to OnDisable, which stops the tweens and releases
// the mask.
constexpr Eng::Color CLEAR_WHITE{1, 1, 1, 0};
}  // namespace

void PaneReadEffectAddon::FindParts() {
    if (!mIVBack) mIVBack = node()->Find<Eng::Image>("mIVBack");
}

bool PaneReadEffectAddon::HasWinkSprite() const {
    return mIVBack && mIVBack->texture != nullptr;
}

void PaneReadEffectAddon::ShowEffect(const MsgUIEffect& msg) {
    mMsg = msg;
    node()->SetActive(true);
    Play();
}

void PaneReadEffectAddon::Hide() {
    node()->SetActive(false);
}

void PaneReadEffectAddon::OnDisable() {
    // The mask is only needed while the eye opens.
    if (mIVBack) {
        Eng::TweenManager::Kill(TWEEN_ID);
        mIVBack->texture.reset();
    }
}

void PaneReadEffectAddon::Play() {
    FindParts();
    Eng::TweenManager::Kill(TWEEN_ID);
    // The tweens below capture this copy, so they keep their own action even if mMsg is replaced.
    auto next = mMsg.CanNextAction;
    if (!mIVBack) {
        if (next) next();
        Hide();
        return;
    }
    Eng::Node* back = mIVBack->node();
    // The eye ends at a scale of 2.5 by 7, so each run has to begin from 1 again.
    back->Transform().SetLocalScale(Eng::Vec3{1, 1, 1});
    Eng::Ref<PaneReadEffectAddon> self(this);
    auto hide = [self] {
        if (auto* p = self.Get()) p->Hide();
    };
    using namespace ReadTweens;
    switch (mMsg.AddOnType) {
        case eAddonType::TYPE_WHITE_SHAKE:
        case eAddonType::TYPE_BLACK_SHAKE: {
            // Without a texture the image is a plain colour; a leftover mask would shape the
            // flash.
            mIVBack->texture.reset();
            const Eng::Color c = mMsg.AddOnType == eAddonType::TYPE_WHITE_SHAKE ? Eng::Color{1, 1, 1, 1}
                                                                                : Eng::Color{0, 0, 0, 1};
            mIVBack->SetColor(c);
            if (next) next();
            Eng::Ref<Eng::Image> image(mIVBack);
            // The colour is set once before the loops, so it shows for the first 0.2 s; the three
            // loops of 0.2 s put the hide at 0.6 s.
            Eng::Tween::Sequence()
                ->AppendInterval(FLASH_STEP)
                ->AppendCallback([image, c] {
                    if (image) image->SetColor(c.WithAlpha(0));
                })
                ->SetLoops(3)
                ->OnComplete(hide)
                ->SetId(TWEEN_ID)
                ->SetLink(node()->LifeToken());
            break;
        }
        case eAddonType::TYPE_OPEN_EYE: {
            mIVBack->texture = Eng::UITextures::Load(std::string(WINK_PIC) + ".png");
            // A missing mask is only logged: the sequence still runs, so reading goes on at the
            // usual time.
            if (!mIVBack->texture) JLog::E(std::string("眼罩图片缺失:") + WINK_PIC, Name);
            mIVBack->SetColor(CLEAR_WHITE);
            // Runs beside the sequence under the same id, so one Kill stops both.
            ColorTo(mIVBack, Eng::Color{1, 1, 1, 1}, 0.2f)->SetId(TWEEN_ID);
            Eng::Ref<Eng::Image> image(mIVBack);
            auto seq = Eng::Tween::Sequence();
            // The first two scale steps open and close again, ending at 2.5 s and 4.4 s. The last
            // opening runs from 4.6 s to 5.6 s, so EYE_GO_ON at 4.5 s falls in the pause before
            // it, and the fade begins at 5.5 s while the mask is still growing.
            seq->AppendInterval(0.5f)
                ->Append(ScaleTo(back, Eng::Vec3{1.1f, 1.4f, 1}, 1.0f)->SetLoops(2, Eng::LoopType::Yoyo))
                ->AppendInterval(0.3f)
                ->Append(ScaleTo(back, Eng::Vec3{1.2f, 2.1f, 1}, 0.8f)->SetLoops(2, Eng::LoopType::Yoyo))
                ->AppendInterval(0.2f)
                ->Append(ScaleTo(back, Eng::Vec3{2.5f, 7.0f, 1}, 1.0f))
                ->InsertCallback(EYE_GO_ON,
                                 [next] {
                                     if (next) next();
                                 })
                ->Insert(EYE_FADE_AT, ColorTo(mIVBack, CLEAR_WHITE, EYE_FADE))
                ->AppendCallback([self] {
                    PaneReadEffectAddon* p = self.Get();
                    if (!p) return;
                    Eng::TweenManager::Kill(TWEEN_ID);
                    p->Hide();
                    if (p->mIVBack) p->mIVBack->texture.reset();
                })
                ->SetId(TWEEN_ID)
                ->SetLink(node()->LifeToken());
            break;
        }
        default:
            if (next) next();
            Hide();
            break;
    }
}

}  // namespace Qel
