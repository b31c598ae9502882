// PaneReadEffect: the seven transitions and the push directions.
#include "src/reading/PaneReadEffect.h"

#include "engine/scene/Node.h"
#include "engine/ui/images/Image.h"
#include "src/reading/ReadTweens.h"

namespace Qel {

namespace {
// Plays one screen transition at a time with two coloured images. ShowEffect stores the message
// and activates the panel, then Play resets the images and builds a tween sequence for the
// message's type. The sequence calls Next to let reading go on and Hide to switch the panel off.
// Cases with nothing to play call both at once, so the reader is not held up.
constexpr Eng::Color WHITE{1, 1, 1, 1};
constexpr Eng::Color BLACK{0, 0, 0, 1};
}  // namespace

void PaneReadEffect::FindParts() {
    if (!mIVBack) mIVBack = node()->Find<Eng::Image>("mIVBack");
    if (!mIVFront) mIVFront = node()->Find<Eng::Image>("mIVFront");
}

void PaneReadEffect::ShowEffect(const MsgUIEffect& msg) {
    mMsg = msg;
    node()->SetActive(true);
    Play();
}

// Runs a copy of the action, because the action may call ShowEffect, which overwrites mMsg while
// the function is still running.
void PaneReadEffect::Next() {
    if (auto action = mMsg.CanNextAction) action();
}

void PaneReadEffect::Hide() {
    node()->SetActive(false);
}

void PaneReadEffect::Play() {
    FindParts();
    // Ends the previous transition first, so that its pending Next and Hide cannot act on the new
    // one.
    Eng::TweenManager::Kill(TWEEN_ID);
    if (!mIVBack || !mIVFront) {
        Next();
        Hide();
        return;
    }
    const Eng::Vec2 size = node()->Transform().Size();
    const float W = size.x, H = size.y;
    Eng::Node* back = mIVBack->node();
    Eng::Node* front = mIVFront->node();
    back->Transform().SetAnchoredPosition(Eng::Vec2{0, 0});
    front->Transform().SetAnchoredPosition(Eng::Vec2{0, 0});
    // The front image takes part in the two-bar transitions alone, so it is cleared here in case
    // the last run left it coloured.
    mIVFront->SetColor(Eng::Color{0, 0, 0, 0});

    // The callbacks hold a Ref and look the panel up when they run, so they do nothing once it has
    // been destroyed.
    Eng::Ref<PaneReadEffect> self(this);
    auto next = [self] {
        if (auto* p = self.Get()) p->Next();
    };
    auto hide = [self] {
        if (auto* p = self.Get()) p->Hide();
    };
    auto seq = Eng::Tween::Sequence();
    seq->SetId(TWEEN_ID)->SetLink(node()->LifeToken());
    using namespace ReadTweens;
    switch (mMsg.Type) {
        case eOverType::TYPE_WHITE_SLOW:
        case eOverType::TYPE_BLACK_SLOW: {
            const Eng::Color c = mMsg.Type == eOverType::TYPE_WHITE_SLOW ? WHITE : BLACK;
            // Starts from the same colour at alpha 0, so the fade changes opacity and not hue. The
            // cover is complete at 1.5 s, when next runs; it clears from 1.8 s to 3.3 s.
            mIVBack->SetColor(c.WithAlpha(0));
            seq->Append(ColorTo(mIVBack, c, MOVE))
                ->AppendCallback(next)
                ->AppendInterval(HOLD)
                ->Append(ColorTo(mIVBack, c.WithAlpha(0), MOVE))
                ->AppendCallback(hide);
            break;
        }
        case eOverType::TYPE_WHITE_FAST:
        case eOverType::TYPE_BLACK_FAST: {
            const Eng::Color c = mMsg.Type == eOverType::TYPE_WHITE_FAST ? WHITE : BLACK;
            mIVBack->SetColor(c);
            // The screen is already covered by the line above, so reading goes on without waiting
            // for a tween.
            Next();
            seq->AppendInterval(HOLD)->Append(ColorTo(mIVBack, c.WithAlpha(0), MOVE))->AppendCallback(hide);
            break;
        }
        case eOverType::TYPE_WHITE_PUSH:
        case eOverType::TYPE_BLACK_PUSH: {
            mIVBack->SetColor(mMsg.Type == eOverType::TYPE_WHITE_PUSH ? WHITE : BLACK);
            // The image enters from one side and leaves by the opposite one, a full panel size
            // away each time. With W = 1000 the default runs x from -1000 through 0 to 1000, and
            // Right runs it from 1000 to -1000.
            Eng::Vec2 from{-W, 0}, to{W, 0};
            switch (mMsg.TypeTo) {
                case eOverTo::Right:
                    from = {W, 0}, to = {-W, 0};
                    break;
                case eOverTo::Down:
                    from = {0, -H}, to = {0, H};
                    break;
                case eOverTo::Up:
                    from = {0, H}, to = {0, -H};
                    break;
                default:
                    break;
            }
            back->Transform().SetAnchoredPosition(from);
            seq->Append(MoveTo(back, Eng::Vec2{0, 0}, MOVE))
                ->AppendCallback(next)
                ->AppendInterval(HOLD)
                ->Append(MoveTo(back, to, MOVE))
                ->AppendCallback(hide);
            break;
        }
        case eOverType::TypeOpenUP:
            if (mMsg.TypeTo == eOverTo::UpDownMerge) {
                mIVBack->SetColor(BLACK);
                mIVFront->SetColor(BLACK);
                // The bars start a full height away and stop half a height from the centre: with H
                // = 1000 the back goes from 1000 to 500 and the front from -1000 to -500. They
                // then fade where they are instead of moving apart.
                back->Transform().SetAnchoredPosition(Eng::Vec2{0, H});
                front->Transform().SetAnchoredPosition(Eng::Vec2{0, -H});
                seq->Append(MoveTo(back, Eng::Vec2{0, H / 2}, MOVE))
                    ->Join(MoveTo(front, Eng::Vec2{0, -H / 2}, MOVE))
                    ->AppendCallback(next)
                    ->AppendInterval(HOLD)
                    ->Append(ColorTo(mIVBack, BLACK.WithAlpha(0), MOVE))
                    ->Join(ColorTo(mIVFront, BLACK.WithAlpha(0), MOVE))
                    ->AppendCallback(hide);
            } else if (mMsg.TypeTo == eOverTo::UpDownExpand) {
                mIVBack->SetColor(BLACK);
                mIVFront->SetColor(BLACK);
                back->Transform().SetAnchoredPosition(Eng::Vec2{0, H / 2});
                front->Transform().SetAnchoredPosition(Eng::Vec2{0, -H / 2});
                // The bars start in the closed position, so Next can run before they part.
                Next();
                seq->AppendInterval(HOLD)
                    ->Append(MoveTo(back, Eng::Vec2{0, H}, MOVE))
                    ->Join(MoveTo(front, Eng::Vec2{0, -H}, MOVE))
                    ->AppendCallback(hide);
            } else {
                mIVBack->SetColor(Eng::Color{0, 0, 0, 0});
                // Drops the empty sequence made above, since this direction has nothing to
                // animate.
                seq->Kill();
                Next();
                Hide();
            }
            break;
        default:
            mIVBack->SetColor(Eng::Color{0, 0, 0, 0});
            seq->Kill();
            Next();
            Hide();
            break;
    }
}

}  // namespace Qel
