// UIDoorPanel: set-up, the door actions, the light and its blackouts, the ghost's
// approach, retreat and lunge, retry and close.
#include "src/games/door/UIDoorPanel.h"

#include <cstdio>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"
#include "engine/gfx/AlphaMask.h"
#include "engine/media/AnimationState.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/QelUtils.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIHomePanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/games/door/DoorNormal.h"
#include "src/games/door/UIDeadPanel.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/media/QelAudio.h"
#include "src/res/media/QelAudioUtils.h"

namespace Qel {

namespace {
// Runs the corridor as a loop between light and dark. The flashlight toggle holds the light's
// state, OpenFlashLight fades the overlay to match, and the consequences start when that fade
// ends: light arms the next blackout and halts the ghost, darkness starts or resumes its approach.
// The approach is plain data in mSeqMonster that Update advances, so pausing or speeding it up
// means changing a field, while fades, timers and the death sequence are tweens kept for
// ReleaseAll to kill. Delayed callbacks reach the panel through Eng::Ref and test it first,
// because they can fire after it has gone.
constexpr const char* TAG = "UIDoorPanel";
constexpr float GHOST_FADE = 0.1f;
constexpr float RETREAT_WAIT = 1.0f;
constexpr float MIX = 0.2f;
constexpr float FLICKER_GAP = 0.05f;
constexpr float DEATH_MOVE = 0.1f;
constexpr float DEATH_WAIT = 1.0f;
const Eng::Vec3 DEATH_POS{0, -1850, 0};
constexpr float DEATH_SCALE = 1.2f;

// A number as the player's log shows it: no trailing zeros.
std::string Num(float v) {
    char buf[32];
    // "%.6g" drops trailing zeros, so 3.0f prints as "3" and 2.5f as "2.5".
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}
const char* Bool(bool b) {
    return b ? "True" : "False";
}

// t is not clamped here; Update passes at most 1, so the ghost cannot overshoot its end point.
Eng::Vec2 Lerp(Eng::Vec2 a, Eng::Vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
}  // namespace

// [SECTION] Set-up

void UIDoorPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    mAniPanel = node()->Find("mAniPanel");
    PanelContent = node()->Find("PanelContent");
    mBtnBack = node()->Find<Eng::Button>("mBtnBack");
    mLightBack = node()->Find<Eng::AlphaMask>("mLightBack");
    mLightCircle = node()->Find<Eng::Image>("mLightCircle");
    mTgFlashLight = node()->Find<Eng::Toggle>("mTgFlashLight");
    mMonster = node()->Find<Eng::SkeletonGraphic>("mMonster");

    Eng::Ref<UIDoorPanel> self(this);
    if (mTgFlashLight)
        mTgFlashLight->onValueChanged.AddListener([self](bool on) {
            if (UIDoorPanel* p = self.Get()) p->OpenFlashLight(on);
        });
    if (mLightCircle) {
        Eng::UIRoot* root = Eng::UIRoot::Current();
        // Without a current UI root the reference size is used. The vignette is made 10% larger
        // than the screen, so a root 1000 units wide gives it a width of 1100.
        const float w = root ? root->Width() : Eng::UIRoot::REFERENCE_WIDTH;
        const float h = root ? root->Height() : Eng::UIRoot::REFERENCE_HEIGHT;
        mLightCircle->node()->Transform().SetSizeDelta({1.1f * w, 1.1f * h});
    }
    // Only x is kept, and Retry writes it back to both x and y, so the scene has to start with a
    // uniform scale.
    if (mAniPanel) mPanelInitScale = mAniPanel->Transform().LocalScale().x;
    QelAudio::Instance().PlayDoorBgm();

    mLoader = ResLoader::Allocate();
    const JContExtInfo* ext = mData().ContExtInfo.get();
    // Missing extra info counts as a normal door, and below as style 1.
    const eDoorType type = ext ? ext->doortype : eDoorType::Normal;
    if (type == eDoorType::Push || type == eDoorType::Double) {
        ShowToast(IN_DEVELOPMENT);
    } else {
        const int style = ext ? ext->doorstyle : 1;
        // Any style other than 2 or 3 falls back to the first scene.
        const std::string name = style == 3 ? DOOR_THREE : style == 2 ? DOOR_TWO : DOOR_ONE;
        // Shown once the frame's opening is over, like a queued load.
        QelUtils::DelayOneFrame(this, [self, name] {
            if (UIDoorPanel* p = self.Get(); p && !p->IsClosed()) p->ShowNormalDoor(name);
        });
    }
    RegisterMsg(EventUI::RetryGame);

    if (mMonster) {
        if (auto res = mLoader->LoadSync(GHOST_BUNDLE))
            if (auto bundle = res->AssetAs<Eng::SkeletonBundle>()) mMonster->SetBundle(bundle);
        // Taken before anything moves, scales or recolours the ghost, because Retry puts exactly
        // these values back. The z position is not kept; Update and Retry both write 0 for it.
        mMonsterInitPos = {mMonster->node()->Transform().LocalPosition().x,
                           mMonster->node()->Transform().LocalPosition().y};
        mMonsterInitScale = mMonster->node()->Transform().LocalScale();
        mMonsterInitColor = mMonster->color;
        PlayGhost(IDLE, true);
    }

    // The default of 1 makes a player with no stored value count as new. The guide therefore shows
    // once, and later openings get the short walking hint instead.
    if (SPUtils::GetInt(SP_FIRST_DOOR, 1) == 1) {
        ShowGuide(UIGuidePanelData::GUIDE_DOOR);
        SPUtils::SetInt(SP_FIRST_DOOR, 0);
    } else {
        ShowToast(WALK_TIP);
    }
}

void UIDoorPanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    UIAniPanel::OnOpen(data);
    if (!mBtnBack) return;
    Eng::Ref<UIDoorPanel> self(this);
    // Going back leads to the home panel and closes without sending UINextCont, so leaving is not
    // reported as reaching the door.
    ExtUtils::AddListenerWithCD(mBtnBack, [self] {
        UIDoorPanel* p = self.Get();
        if (!p || p->IsClosed()) return;
        ShowHomePanel();
        p->Close();
    });
}

// Builds the door scene under PanelContent and connects its callbacks to this panel. A template
// that fails to load is logged and leaves mDoorNormal and mCurrDoor unset. Each callback holds a
// Ref instead of a bare pointer, as the door may call after the panel is destroyed.
void UIDoorPanel::ShowNormalDoor(const std::string& templateName) {
    if (!PanelContent) return;
    auto made = Eng::TemplateLibrary::Instance().Instantiate(templateName, PanelContent);
    if (!made.ok()) {
        JLog::E("门加载失败：" + made.error(), TAG);
        return;
    }
    Eng::Node* door = made.value();
    mDoorNormal = door->GetComponent<DoorNormal>();
    // A template without the component gets one here, so the wiring below can rely on mDoorNormal
    // being set.
    if (!mDoorNormal) mDoorNormal = door->AddComponent<DoorNormal>();
    mCurrDoor = mDoorNormal;
    Eng::Ref<UIDoorPanel> self(this);
    mDoorNormal->isDeadShown = [] { return UIManager::IsOpen(UIDeadPanel::Name); };
    mCurrDoor->SetRunAction([self](bool start) {
        if (UIDoorPanel* p = self.Get()) p->OnRun(start);
    });
    // The first walk starts a blackout countdown; opening the panel does not, so a player who is
    // still reading the guide is not plunged into darkness by a timer.
    mCurrDoor->SetFirstRunAction([self] {
        UIDoorPanel* p = self.Get();
        if (!p) return;
        JLog::I("开始走动", TAG);
        p->StartBlackoutTimer();
    });
    mCurrDoor->SetOpenLightAction([self](bool on) {
        // Only a request to switch on is followed; a false from the door leaves the light as it
        // is.
        if (UIDoorPanel* p = self.Get(); p && on) p->ChangeLight(true);
    });
    mCurrDoor->SetOpenDoorAction([self] {
        UIDoorPanel* p = self.Get();
        if (!p || p->IsClosed()) return;
        QelAudioUtils::Instance().StopMusic();
        // Sent before Close, while the panel is still open.
        MsgCenter::Instance().SendMsg(EventUI::UINextCont);
        p->Close();
    });
    mCurrDoor->SetDragStartAction([self](Eng::Vec2 pos) {
        if (UIDoorPanel* p = self.Get()) p->mDragStartX = pos.x;
    });
    mCurrDoor->SetDragingAction([self](Eng::Vec2 pos) {
        UIDoorPanel* p = self.Get();
        if (!p || !p->mTgFlashLight) return;
        Eng::RectTransform& t = p->mTgFlashLight->node()->Transform();
        const Eng::Vec3 at = t.LocalPosition();
        // The toggle follows the finger at a tenth of its travel: a drag of 200 units to the right
        // shows it 20 units right of startPosX. Working from the rest position instead of the last
        // one keeps repeated drag events from adding up.
        t.SetLocalPosition({p->startPosX + (pos.x - p->mDragStartX) / 10, at.y, at.z});
    });
    mCurrDoor->SetDragEndAction([self](Eng::Vec2) {
        UIDoorPanel* p = self.Get();
        if (!p || !p->mTgFlashLight) return;
        Eng::RectTransform& t = p->mTgFlashLight->node()->Transform();
        const Eng::Vec3 at = t.LocalPosition();
        t.SetLocalPosition({p->startPosX, at.y, at.z});
    });
    // The rest position that dragging offsets from and that the end of a drag restores.
    if (mTgFlashLight) startPosX = mTgFlashLight->node()->Transform().LocalPosition().x;
}

// [SECTION] Walking

void UIDoorPanel::OnRun(bool start) {
    // A start plays one footstep and flips the foot for the next. In the dark it also triples the
    // approach speed, so a ghost that needs 20 seconds arrives after about 6.7 seconds of unbroken
    // walking. Stopping brings the speed back to 1.
    if (start) {
        QelAudio::Instance().PlayResSound(mIsLeft ? QelAudio::StepRight : QelAudio::StepLeft);
        mIsLeft = !mIsLeft;
        if (!IsLightOn() && mSeqMonster.exists) mSeqMonster.speed = DARK_WALK_SPEED;
    } else if (mSeqMonster.exists) {
        mSeqMonster.speed = 1;
    }
    // The ghost's animation runs at the approach's speed, so its legs match how fast it moves;
    // without an approach it plays at normal speed.
    if (mMonster && mMonster->State())
        mMonster->State()->timeScale = mSeqMonster.exists ? mSeqMonster.speed : 1;
}

// [SECTION] Light

bool UIDoorPanel::IsLightOn() const {
    return mTgFlashLight && mTgFlashLight->IsOn();
}

void UIDoorPanel::ChangeLight(bool isOpen) {
    JLog::I(std::string("切换灯为：") + Bool(isOpen) + "，当前：" + Bool(IsLightOn()), TAG);
    // Goes through the toggle, not the overlay, so that its listener runs OpenFlashLight and the
    // two stay in step. Asking for the state it already has does nothing.
    if (mTgFlashLight && mTgFlashLight->IsOn() != isOpen) mTgFlashLight->SetIsOn(isOpen);
}

void UIDoorPanel::OpenFlashLight(bool isOn) {
    QelAudio::Instance().PlayResSound(isOn ? QelAudio::LightOn : QelAudio::LightOff);
    // Two fades must not write the overlay's alpha at once. The new one starts from the current
    // alpha, so switching halfway through a fade does not make the light jump.
    if (mLightTween) mLightTween->Kill();
    Eng::Ref<UIDoorPanel> self(this);
    Eng::Ref<Eng::AlphaMask> mask(mLightBack);
    mLightTween = Eng::Tween::To([mask] { return mask ? mask->alpha : 0.0f; },
                                 [mask](float a) {
                                     if (mask) mask->alpha = a;
                                 },
                                 isOn ? 1.0f : 0.0f, LIGHT_FADE)
                      ->SetLink(LifeToken())
                      ->OnComplete([self, isOn] {
                          UIDoorPanel* p = self.Get();
                          if (!p || p->IsClosed()) return;
                          if (isOn) {
                              JLog::I("开灯了，鬼消失", TAG);
                              // Each completed switch-on arms the next blackout, which keeps the
                              // cycle going after the first walk.
                              p->StartBlackoutTimer();
                              p->GhostRetreat();
                          } else {
                              JLog::I("关灯了，出现鬼", TAG);
                              // A paused approach resumes at once. A new one waits a frame and
                              // checks the light again, so that no ghost sets out if the light
                              // came back in between.
                              if (p->mSeqMonster.exists) {
                                  p->StartApproach();
                              } else {
                                  QelUtils::DelayOneFrame(p, [self] {
                                      UIDoorPanel* q = self.Get();
                                      if (q && !q->IsClosed() && !q->IsLightOn()) q->StartApproach();
                                  });
                              }
                          }
                      });
}

// Waits a random time, flickers, then switches the flashlight off. With t = 3 the overlay goes
// dark at 3.00, lit at 3.05, dark at 3.10 and lit at 3.15 seconds, and the toggle turns off at
// that same moment. The flicker touches only the alpha, so IsLightOn stays true until the end.
void UIDoorPanel::StartBlackoutTimer() {
    const float t = Eng::Random::Range(BLACKOUT_MIN, BLACKOUT_MAX);
    JLog::I("将随机：" + Num(t) + "s之后关灯", TAG);
    Eng::Ref<Eng::AlphaMask> mask(mLightBack);
    auto set = [mask](float a) {
        return [mask, a] {
            if (mask) mask->alpha = a;
        };
    };
    Eng::Ref<UIDoorPanel> self(this);
    auto seq = Eng::Tween::Sequence();
    seq->AppendInterval(t);
    seq->AppendCallback(set(0));
    seq->AppendInterval(FLICKER_GAP);
    seq->AppendCallback(set(1));
    seq->AppendInterval(FLICKER_GAP);
    seq->AppendCallback(set(0));
    seq->AppendInterval(FLICKER_GAP);
    // Ends on lit so that the real fade of OpenFlashLight runs down from 1.
    seq->AppendCallback(set(1));
    seq->AppendCallback([self] {
        if (UIDoorPanel* p = self.Get(); p && !p->IsClosed()) p->ChangeLight(false);
    });
    seq->SetLink(LifeToken());
    Track(seq);
}

// [SECTION] Ghost

void UIDoorPanel::PlayGhost(const std::string& anim, bool loop) {
    if (!mMonster || !mMonster->IsValid()) return;
    // The blend time belongs to a pair of animations, so it is set before the switch, and skipped
    // when nothing is playing yet.
    if (!mMonster->CurrentAnimationName().empty())
        mMonster->SetMix(mMonster->CurrentAnimationName(), anim, MIX);
    mMonster->SetAnimation(anim, loop);
}

// Fades only the alpha and leaves the colour alone. The tween is linked to the ghost's lifetime,
// and the Ref covers a ghost that goes first.
void UIDoorPanel::SetGhostAlpha(float a, float duration) {
    if (!mMonster) return;
    Eng::Ref<Eng::SkeletonGraphic> ghost(mMonster);
    Track(Eng::Tween::To([ghost] { return ghost ? ghost->color.a : 0.0f; },
                         [ghost](float v) {
                             if (ghost) ghost->SetColor(ghost->color.WithAlpha(v));
                         },
                         a, duration)
              ->SetLink(mMonster->LifeToken()));
}

// Starts a new approach or resumes a paused one. The start position and scale are recorded only
// for a new one; a resumed one keeps them along with its elapsed time, so the ghost goes on from
// where it stopped. Nothing starts during the death sequence.
void UIDoorPanel::StartApproach() {
    if (mDying || !mMonster) return;
    if (!mSeqMonster.exists) {
        mSeqMonster = Approach{};
        mSeqMonster.exists = true;
        const Eng::Vec3 at = mMonster->node()->Transform().LocalPosition();
        mSeqMonster.fromPos = {at.x, at.y};
        mSeqMonster.fromScale = mMonster->node()->Transform().LocalScale();
        JLog::I("播放怪物动画OnStart", TAG);
    }
    mSeqMonster.paused = false;
    JLog::I("播放怪物动画", TAG);
    PlayGhost(RUN, true);
    SetGhostAlpha(1, GHOST_FADE);
}

void UIDoorPanel::KillApproach() {
    if (!mSeqMonster.exists) return;
    // A fresh Approach has exists false, which stops Update from moving the ghost and makes the
    // next StartApproach begin from zero.
    mSeqMonster = Approach{};
    JLog::I("鬼移动的动画被kill", TAG);
}

void UIDoorPanel::Update() {
    UIAniPanel::Update();
    if (!mSeqMonster.exists || mSeqMonster.paused || !mMonster) return;
    // Speed scales the time that passes, not the position, so a change of pace never makes the
    // ghost jump.
    mSeqMonster.elapsed += Eng::Time::deltaTime() * mSeqMonster.speed;
    const float t = mSeqMonster.elapsed >= APPROACH_TIME ? 1.0f : mSeqMonster.elapsed / APPROACH_TIME;
    const Eng::Vec2 at = Lerp(mSeqMonster.fromPos, GHOST_NEAR, t);
    const Eng::Vec3 s0 = mSeqMonster.fromScale;
    // Interpolated from the recorded start instead of the last frame. After 5 of 20 seconds t is
    // 0.25, and a start scale of 1 gives 1 + (0.5 - 1) * 0.25 = 0.875.
    const float s = s0.x + (GHOST_NEAR_SCALE - s0.x) * t;
    mMonster->node()->Transform().SetLocalPosition({at.x, at.y, 0});
    mMonster->node()->Transform().SetLocalScale({s, s0.y + (GHOST_NEAR_SCALE - s0.y) * t, s0.z});
    if (t >= 1.0f) {
        JLog::I(GHOST_ARRIVED, TAG);
        // Cleared before ShowDeath, or the next Update would fight the death tweens over the
        // ghost's position and scale.
        mSeqMonster = Approach{};
        ShowDeath();
    }
}

void UIDoorPanel::GhostRetreat() {
    // With no approach under way there is nothing to drive back, so switching on the light makes
    // no roar.
    if (!mSeqMonster.exists || mDying) return;
    QelAudio::Instance().PlayResSound(QelAudio::MonsterRoar);
    PlayGhost(IDLE_FACE, true);
    // Paused, not killed: elapsed is kept, and the next darkness continues from this distance. The
    // ghost faces the player for a second before it fades.
    mSeqMonster.paused = true;
    Eng::Ref<UIDoorPanel> self(this);
    Track(Eng::Tween::DelayedCall(RETREAT_WAIT, [self] {
              UIDoorPanel* p = self.Get();
              // Dark again meanwhile: the ghost is coming, not leaving.
              if (!p || (p->mSeqMonster.exists && !p->mSeqMonster.paused)) return;
              p->SetGhostAlpha(0, GHOST_FADE);
          })->SetLink(LifeToken()));
}

void UIDoorPanel::ShowDeath() {
    if (!mMonster) return;
    // Blocks StartApproach and GhostRetreat until the sequence ends, so a light change meanwhile
    // cannot disturb the ghost's last move.
    mDying = true;
    PlayGhost(IDLE, true);
    Eng::Ref<Eng::Node> ghost(mMonster->node());
    Track(Eng::Tween::To([ghost] { return ghost ? ghost->Transform().LocalPosition() : Eng::Vec3{}; },
                         [ghost](Eng::Vec3 v) {
                             if (ghost) ghost->Transform().SetLocalPosition(v);
                         },
                         DEATH_POS, DEATH_MOVE)
              ->SetLink(ghost->LifeToken()));
    Track(Eng::Tween::To(
              [ghost] {
                  return ghost ? ghost->Transform().LocalScale() : Eng::Vec3{1, 1, 1};
              },
              [ghost](Eng::Vec3 v) {
                  if (ghost) ghost->Transform().SetLocalScale(v);
              },
              Eng::Vec3{DEATH_SCALE, DEATH_SCALE, 1}, DEATH_MOVE)
              ->SetLink(ghost->LifeToken()));
    QelAudio::Instance().PlayResSound(QelAudio::MonsterForward);
    // The vignette's own alpha is read before the flicker changes it, so that the sequence can
    // restore it at the end.
    const float a = mLightCircle ? mLightCircle->color.a : 1.0f;
    Eng::Ref<Eng::Image> circle(mLightCircle);
    auto black = [circle](float alpha) {
        return [circle, alpha] {
            if (circle) circle->SetColor(Eng::Color{0, 0, 0, alpha});
        };
    };
    Eng::Ref<UIDoorPanel> self(this);
    auto seq = Eng::Tween::Sequence();
    const float alphas[] = {0, a, 0, a, 0};
    for (float v : alphas) {
        seq->AppendCallback(black(v));
        seq->AppendInterval(FLICKER_GAP);
    }
    // The loop already waited FLICKER_GAP after its last step, so it is subtracted here. The
    // vignette clears for the last time at 0.20 seconds and returns at 1.20, which is exactly
    // DEATH_WAIT.
    seq->AppendInterval(DEATH_WAIT - FLICKER_GAP);
    seq->AppendCallback(black(a));
    seq->AppendCallback([self] {
        UIDoorPanel* p = self.Get();
        if (!p || p->IsClosed()) return;
        // Reset before the death panel opens, because a retry from there must be able to start a
        // new approach.
        p->mDying = false;
        UIDeadPanel::ShowDead();
    });
    seq->SetLink(LifeToken());
    Track(seq);
}

void UIDoorPanel::Retry() {
    // Comes first, since a live approach would overwrite the restored position and scale in the
    // next Update.
    KillApproach();
    if (mAniPanel) mAniPanel->Transform().SetLocalScale({mPanelInitScale, mPanelInitScale, 1});
    if (mMonster) {
        mMonster->node()->Transform().SetLocalScale(mMonsterInitScale);
        mMonster->node()->Transform().SetLocalPosition({mMonsterInitPos.x, mMonsterInitPos.y, 0});
        mMonster->SetColor(mMonsterInitColor);
        PlayGhost(IDLE, true);
    }
    // If the flashlight is off, this leads through OpenFlashLight to a new blackout countdown.
    ChangeLight(true);
}

void UIDoorPanel::ProcessMsg(int eventId, MsgBase& msg) {
    if (eventId == EventUI::RetryGame) Retry();
}

// [SECTION] Closing

void UIDoorPanel::Track(Eng::TweenPtr t) {
    // Finished ones are dropped now and then, so the list stays short.
    if (mTweens.size() > 32)
        std::erase_if(mTweens, [](const Eng::TweenPtr& p) { return !p || !p->IsActive(); });
    // Tweens are kept here so that ReleaseAll can stop them. The pruning above starts beyond 32
    // entries and drops null and finished ones.
    mTweens.push_back(std::move(t));
}

void UIDoorPanel::ReleaseAll() {
    // Both OnClose and OnDestroy come here, so the flag makes the second call do nothing and the
    // loader is recycled once.
    if (mReleased) return;
    mReleased = true;
    for (auto& t : mTweens)
        if (t) t->Kill();
    mTweens.clear();
    // The light fade is not in mTweens and needs its own kill.
    if (mLightTween) mLightTween->Kill();
    for (const std::string& s : {BatFLySound, SpiderSound, QelAudio::MonsterForward, QelAudio::MonsterRoar,
                                 QelAudio::LightOn, QelAudio::LightOff})
        QelAudio::Instance().ReleaseResSound(s);
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
}

void UIDoorPanel::OnClose() {
    EventBus::Instance().Send(EventUI::ResumeWeather);
    ReleaseAll();
    UIAniPanel::OnClose();
}

void UIDoorPanel::OnDestroy() {
    // Covers a panel destroyed without having been closed; after a normal close this has no
    // effect.
    ReleaseAll();
    UIAniPanel::OnDestroy();
}

}  // namespace Qel
