// UIRunGamePanel: the stages' hand-overs, the ghost's moves, the overlay's pulse and the
// flicker, the cabinet ending and the panel's clips.
#include "src/games/run/UIRunGamePanel.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/media/Audio.h"
#include "engine/media/AudioClip.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UITransitionPanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/games/door/UIDeadPanel.h"
#include "src/games/run/GameRunOne.h"
#include "src/games/run/GameRunTwo.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/media/QelAudio.h"
#include "src/res/media/QelAudioUtils.h"

namespace Qel {

namespace {
// Hosts two game stages and owns what they share: the ghost, the overlay, the flicker and the
// sounds. OnInit finds the widgets and attaches the stage components; StartGame then begins stage
// one, both on opening and on RetryGame. FinishGameOne swaps the stages behind a curtain, ShowBack
// reveals the cabinet button, and its click passes through stage two to OpenDoor, where the
// ghost's position decides between death and escape. Delayed callbacks hold an Eng::Ref and test
// it before use, because the panel may be gone by then. ReleaseAll is the shared clean-up of
// closing and destruction.
constexpr const char* TAG = "UIRunGamePanel";
const char* const FLICKER_COLORS[] = {"#444444", "#777777", "#FFB4B4", "#B37272"};
constexpr int ROAM_POSITIONS = 10;
constexpr float GHOST_SCALE_NEAR = 1.8f;

// The ghost's node as a tween target.
Eng::TweenPtr MoveTo(Eng::Ref<Eng::Node> n, Eng::Vec2 to, float t) {
    // Getter and setter both test the reference, so the tween may outlive its node.
    return Eng::Tween::To([n] { return n ? n->Transform().AnchoredPosition() : Eng::Vec2{}; },
                          [n](Eng::Vec2 v) {
                              if (n) n->Transform().SetAnchoredPosition(v);
                          },
                          to, t);
}
Eng::TweenPtr ScaleTo(Eng::Ref<Eng::Node> n, float s, float t) {
    return Eng::Tween::To(
        [n] {
            return n ? n->Transform().LocalScale() : Eng::Vec3{1, 1, 1};
        },
        [n](Eng::Vec3 v) {
            if (n) n->Transform().SetLocalScale(v);
        },
        Eng::Vec3{s, s, 1}, t);
}
// Tweens alpha alone and reads the colour afresh at each step, so the red, green and blue set by
// the flicker survive a fade.
Eng::TweenPtr FadeGraphic(Eng::Ref<Eng::Graphic> g, float a, float t) {
    return Eng::Tween::To([g] { return g ? g->color.a : 0.0f; },
                          [g](float v) {
                              if (g) g->SetColor(g->color.WithAlpha(v));
                          },
                          a, t);
}
}  // namespace

// Returns a reference in both cases, which is why the fallback is a member and not a local.
const JContExtInfo& UIRunGamePanel::RunInfo() {
    const auto& info = mData().conExtInfo;
    return info ? *info : mDefaultInfo;
}

// [SECTION] Set-up

void UIRunGamePanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    // Has to come before any RunInfo call, which reads the opener's data through this holder.
    mDataHolder.Set(data);
    mLoader = ResLoader::Allocate();
    mIvBack = node()->Find<Eng::Image>("mIvBack");
    mIvFront = node()->Find<Eng::Image>("mIvFront");
    mBtnBack = node()->Find<Eng::Button>("mBtnBack");
    mGhost = node()->Find<Eng::SkeletonGraphic>("mGhost");
    // Either stage stays null when its node is absent, so the other methods test the pointers
    // before use.
    if (Eng::Node* one = node()->Find("GameRunOne")) mGameRunOne = one->AddComponent<GameRunOne>();
    if (Eng::Node* two = node()->Find("GameRunTwo")) mGameRunTwo = two->AddComponent<GameRunTwo>();
    if (mGhost)
        if (auto res = mLoader->LoadSync("Spine/ghost"))
            if (auto bundle = res->AssetAs<Eng::SkeletonBundle>()) {
                mGhost->SetBundle(bundle);
                mGhost->SetAnimation("idle1", true);
            }
    RegisterMsg(EventUI::RetryGame);
    Eng::Ref<UIRunGamePanel> self(this);
    if (mBtnBack)
        ExtUtils::AddListenerWithCD(mBtnBack, [self] {
            UIRunGamePanel* p = self.Get();
            if (!p || p->IsClosed() || !p->mGameRunTwo) return;
            // Hidden before the door starts to open, so that a second press cannot start it again.
            p->mBtnBack->node()->SetActive(false);
            p->mGameRunTwo->OpenDoor([self] {
                // This runs when stage two reports back, possibly after the panel has closed, so
                // the reference is tested anew.
                if (UIRunGamePanel* q = self.Get(); q && !q->IsClosed()) q->OpenDoor();
            });
        });
    const std::string back = RunInfo().imgback;
    if (!back.empty() && mIvBack) {
        mLoader->Add2Load(Texture2DRes::Tag + back, [self](bool ok, Res& res) {
            UIRunGamePanel* p = self.Get();
            // The texture arrives later, so the panel, the result and the image are all checked;
            // on failure the image keeps what it had.
            if (!p || p->IsClosed() || !ok || !p->mIvBack) return;
            if (auto tex = res.AssetAs<Eng::Texture>()) {
                p->mIvBack->texture = tex;
                // White shows the texture untinted until the flicker next sets a colour.
                p->mIvBack->SetColor(Eng::Color{1, 1, 1, 1});
            }
        });
        mLoader->LoadAsync();
    }
}

void UIRunGamePanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    UIAniPanel::OnOpen(data);
    StartGame();
    StartFlicker();
}

void UIRunGamePanel::StartFlicker() {
    // The reference is passed as an argument and not captured: a coroutine copies its parameters
    // into its own frame, while the lambda object is destroyed at the end of this statement.
    Routines().Start([](Eng::Ref<UIRunGamePanel> self) -> Eng::Routine {
        while (true) {
            co_await Eng::Wait(Eng::Random::Range(0.1f, 0.2f));
            UIRunGamePanel* p = self.Get();
            // Tested after each wait, which is what ends the endless loop once the panel is gone.
            if (!p) co_return;
            const Eng::Color c =
                Eng::Color::ParseOr(FLICKER_COLORS[Eng::Random::Range(0, 3)], Eng::Color{1, 1, 1, 1});
            if (p->mIvBack) p->mIvBack->SetColor(c);
            // Takes over the tint but keeps the ghost's own alpha; otherwise each flicker would
            // undo a fade in progress.
            if (p->mGhost) p->mGhost->SetColor(Eng::Color{c.r, c.g, c.b, p->mGhost->color.a});
        }
    }(Eng::Ref<UIRunGamePanel>(this)));
}

void UIRunGamePanel::ProcessMsg(int eventId, MsgBase& msg) {
    if (eventId == EventUI::RetryGame) StartGame();
}

// Serves both the first start and a retry, so it puts back whatever a previous run may have left:
// the overlay, the cabinet button and stage two.
void UIRunGamePanel::StartGame() {
    ShowFront(true, 0.25f);
    if (mBtnBack) {
        if (auto* g = mBtnBack->node()->GetComponent<Eng::Image>()) g->SetColor(g->color.WithAlpha(0));
        mBtnBack->node()->SetActive(false);
    }
    if (mGameRunTwo) mGameRunTwo->HideGame();
    if (mGameRunOne) {
        mGameRunOne->node()->SetActive(false);  // shown once the ghost is in place
        mGameRunOne->ShowGame(this, RunInfo());
    }
}

// [SECTION] Overlay and ghost

void UIRunGamePanel::ShowFront(bool show, float speed) {
    // Stopped before anything else, even when hiding, because a pulse still running would
    // overwrite the alpha set below.
    if (mFrontSeq) mFrontSeq->Kill();
    mFrontSeq.reset();
    if (!mIvFront) return;
    Eng::Ref<Eng::Graphic> front(mIvFront);
    if (!show) {
        mIvFront->SetColor(mIvFront->color.WithAlpha(0));
        return;
    }
    // The speed argument is a duration, so a larger value pulses more slowly: 0.25 gives 0.25 up,
    // 0.375 at full and 0.25 down to alpha 0.3, or 0.875 a cycle.
    auto seq = Eng::Tween::Sequence();
    seq->Append(FadeGraphic(front, 1, speed));
    seq->AppendInterval(1.5f * speed);
    seq->Append(FadeGraphic(front, 0.3f, speed));
    seq->SetLoops(-1);
    seq->SetLink(LifeToken());
    mFrontSeq = seq;
}

void UIRunGamePanel::ShowGhostMove(float scale, float x, float y, bool fade, std::function<void()> done) {
    // Both sequences write the ghost's position and alpha, so neither may run beside the new one.
    if (mGhostSeq) mGhostSeq->Kill();
    if (mGhostRandomSeq) mGhostRandomSeq->Kill();
    if (!mGhost) {
        // Without a ghost the callback still runs, at once, so a caller waiting for the move can
        // go on.
        if (done) done();
        return;
    }
    Eng::Node* g = mGhost->node();
    // Must be read before the node is activated on the next line.
    const bool wasInactive = !g->ActiveSelf();
    g->SetActive(true);
    Eng::Ref<Eng::Node> n(g);
    Eng::Ref<Eng::Graphic> ghost(mGhost);
    auto seq = Eng::Tween::Sequence();
    // A ghost that was inactive has nothing to fade out, so a faded move takes 0.2 instead of 0.5
    // + 0.2. Without fading, both steps have zero length and the ghost jumps.
    if (!(wasInactive && fade)) seq->Append(FadeGraphic(ghost, 0, fade ? 0.5f : 0.0f));
    // Placed between the two fades so that position and scale change while alpha is 0.
    seq->AppendCallback([n, scale, x, y] {
        if (!n) return;
        n->Transform().SetAnchoredPosition({x, y});
        n->Transform().SetLocalScale({scale, scale, 1});
    });
    seq->Append(FadeGraphic(ghost, 1, fade ? 0.2f : 0.0f));
    seq->AppendCallback([done] {
        if (done) done();
    });
    seq->SetLink(LifeToken());
    mGhostSeq = seq;
}

void UIRunGamePanel::ShowGhostRandomMove() {
    if (mGhostRandomSeq) mGhostRandomSeq->Kill();
    if (!mGhost) return;
    Eng::Node* g = mGhost->node();
    g->SetActive(true);
    g->Transform().SetLocalScale({GHOST_SCALE_NEAR, GHOST_SCALE_NEAR, 1});
    const Eng::Vec2 size = node()->Transform().Size();
    Eng::Ref<Eng::Node> n(g);
    Eng::Ref<Eng::Graphic> ghost(mGhost);
    auto seq = Eng::Tween::Sequence();
    for (int i = 0; i < ROAM_POSITIONS; ++i) {
        // The positions are drawn once and repeated on each loop. For a panel of 1000 by 2000, x
        // lies between -1000 and 1000 and y between -2000 and -400; OpenDoor counts x beyond 500
        // on either side as out of view.
        const Eng::Vec2 at{Eng::Random::Range(-size.x, size.x), Eng::Random::Range(-size.y, -size.y / 5)};
        seq->Append(FadeGraphic(ghost, 0, 0.2f));
        seq->AppendCallback([n, at] {
            if (n) n->Transform().SetAnchoredPosition(at);
        });
        seq->Append(FadeGraphic(ghost, 1, 0.1f));
        // Each stop takes 0.2 + 0.1 + 2.0 = 2.3, so a loop of ten takes 23.
        seq->AppendInterval(2.0f);
    }
    seq->SetLoops(-1);
    seq->SetLink(LifeToken());
    mGhostRandomSeq = seq;
}

void UIRunGamePanel::ShowGhostCome(std::function<void()> done) {
    if (!mGhost) {
        if (done) done();
        return;
    }
    Eng::Ref<Eng::Node> n(mGhost->node());
    auto seq = Eng::Tween::Sequence();
    seq->Append(MoveTo(n, {0, -1000}, 0.2f));
    // Join runs the scaling alongside the move, so both finish at 0.2; after the pause, done is
    // called at 1.2.
    seq->Join(ScaleTo(n, GHOST_SCALE_NEAR, 0.2f));
    seq->AppendInterval(1.0f);
    seq->AppendCallback([done] {
        if (done) done();
    });
    seq->SetLink(LifeToken());
    if (mGhostSeq) mGhostSeq->Kill();
    mGhostSeq = seq;
}

void UIRunGamePanel::HideGhost() {
    if (mGhostSeq) mGhostSeq->Kill();
    if (mGhostRandomSeq) mGhostRandomSeq->Kill();
    // The node stays active at alpha 0, so a later faded ShowGhostMove still goes through its
    // fade-out step.
    if (mGhost) FadeGraphic(Eng::Ref<Eng::Graphic>(mGhost), 0, 0.2f)->SetLink(LifeToken());
}

// [SECTION] Stages and the ending

void UIRunGamePanel::FinishGameOne() {
    PlayResSound(S_EnterCabinet);
    Eng::Ref<UIRunGamePanel> self(this);
    // The swap of stages sits in one callback because it has two ways to run: handed to the
    // transition, or called directly below when no transition panel is open.
    auto whenBlack = [self] {
        UIRunGamePanel* p = self.Get();
        if (!p || p->IsClosed()) return;
        if (p->mGameRunOne) p->mGameRunOne->HideGame();
        p->ShowFront(true, 0.25f);
        if (p->mGameRunTwo) p->mGameRunTwo->ShowGame(p, p->RunInfo());
    };
    ShowTransition(whenBlack, eTranType::Black, false);
    // Without a curtain there is nothing to wait for.
    if (!UIManager::IsOpen(UITransitionPanelData::PanelName)) whenBlack();
}

void UIRunGamePanel::ShowGameOver() {
    UIDeadPanel::ShowDead();
}

void UIRunGamePanel::OpenDoor() {
    // Only the horizontal distance from the centre counts: at a width of 1000, x = 300 is caught
    // and x = -700 escapes. A missing or inactive ghost never catches.
    const float x = mGhost ? mGhost->node()->Transform().AnchoredPosition().x : 1e9f;
    if (mGhost && mGhost->node()->ActiveInHierarchy() && std::fabs(x) < node()->Transform().Size().x / 2) {
        JLog::E(CAUGHT, TAG);
        ShowGameOver();
        // Returns without closing, so the panel is still there to receive RetryGame.
        return;
    }
    JLog::I(ESCAPED, TAG);
    MsgCenter::Instance().SendMsg(EventUI::UINextCont);
    Close();
}

void UIRunGamePanel::ShowBack() {
    if (!mBtnBack) return;
    mBtnBack->node()->SetActive(true);
    // Not pressable until the fade below has completed.
    mBtnBack->interactable = false;
    auto* image = mBtnBack->node()->GetComponent<Eng::Image>();
    if (image) image->SetColor(image->color.WithAlpha(0));
    Eng::Ref<Eng::Button> button(mBtnBack);
    // Without an image a plain delay of the same length takes the fade's place, so the button
    // becomes pressable either way.
    auto fade =
        image ? FadeGraphic(Eng::Ref<Eng::Graphic>(image), 1, 1.0f) : Eng::Tween::DelayedCall(1.0f, [] {});
    fade->SetLink(LifeToken())->OnComplete([button] {
        if (button) button->interactable = true;
    });
}

// [SECTION] Audio

std::shared_ptr<Eng::AudioClip> UIRunGamePanel::Clip(
    std::map<std::string, std::shared_ptr<Eng::AudioClip>>& map, const std::string& folder,
    const std::string& name) {
    if (auto it = map.find(name); it != map.end()) return it->second;
    std::shared_ptr<Eng::AudioClip> clip;
    // A clip that is not built in is skipped.
    if (mLoader && Eng::Audio::IsOpen())
        if (auto res = mLoader->LoadSync(folder + name)) clip = res->AssetAs<Eng::AudioClip>();
    // A null result is stored too, so a name that could not be loaded is not tried again until the
    // maps are cleared.
    map[name] = clip;
    return clip;
}

std::shared_ptr<Eng::AudioClip> UIRunGamePanel::SoundClip(const std::string& name) {
    return Clip(mSoundMap, "Sound/", name);
}

void UIRunGamePanel::PlayResSound(const std::string& name) {
    if (auto clip = SoundClip(name)) Eng::Audio::PlaySound(clip);
}

void UIRunGamePanel::PlayResVoice(const std::string& name) {
    if (auto clip = Clip(mVoiceMap, "Voice/", name)) Eng::Audio::PlayVoice(clip);
}

void UIRunGamePanel::PlayResBgm(const std::string& name) {
    if (auto clip = Clip(mMusicMap, "Music/", name)) QelAudioUtils::Instance().PlayMusic(clip, true);
}

// [SECTION] Hiding and closing

void UIRunGamePanel::OnHide() {
    // Hiding stops the movement and the music but keeps the loader and the clips, which ReleaseAll
    // gives up.
    if (mFrontSeq) mFrontSeq->Kill();
    if (mGhostSeq) mGhostSeq->Kill();
    if (mGhostRandomSeq) mGhostRandomSeq->Kill();
    QelAudioUtils::Instance().StopMusic();
    UIAniPanel::OnHide();
}

void UIRunGamePanel::ReleaseAll() {
    // Both OnClose and OnDestroy come here, and the loader must be handed back only once.
    if (mReleased) return;
    mReleased = true;
    for (auto* t : {&mFrontSeq, &mGhostSeq, &mGhostRandomSeq})
        if (*t) (*t)->Kill();
    // Stopped before the sound map is cleared, since the heart sound plays from a clip kept there.
    if (mGameRunTwo) mGameRunTwo->StopHeartJump();
    mVoiceMap.clear();
    mSoundMap.clear();
    mMusicMap.clear();
    // Comes after the maps are cleared, so the panel's references to the clips are gone before
    // their loader is recycled.
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
}

void UIRunGamePanel::OnClose() {
    QelAudioUtils::Instance().StopMusic();
    ReleaseAll();
    EventBus::Instance().Send(EventUI::ResumeWeather);
    UIAniPanel::OnClose();
}

void UIRunGamePanel::OnDestroy() {
    // Covers destruction without a close; after a normal close this returns at once.
    ReleaseAll();
    UIAniPanel::OnDestroy();
}

}  // namespace Qel
