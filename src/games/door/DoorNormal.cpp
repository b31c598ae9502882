// DoorNormal: walking by upward drags, the finger swing, the door's opening.
#include "src/games/door/DoorNormal.h"

#include <functional>

#include "engine/core/Random.h"
#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/ui/images/CornerImage.h"
#include "src/core/JLog.h"
#include "src/games/door/DoorOpening.h"

namespace Qel {

namespace {
// Turns the polled pointer into walking, light requests and the door's opening. Update derives
// begin, drag and end events; OnDrag passes the movement to CountSwing, then asks RunToDoor for a
// step or, once the scene has grown past mMaxScale, calls FinishRunTo. The scene's own scale is
// the only record of how far the walk has come. mStepRunning admits one step at a time, and
// mFinishing bars further steps once the door starts to open. Results leave through the actions
// set by the owner, and an unset action is skipped.
constexpr const char* TAG = "DoorNormal";
// The head-bob: two small rotation shakes with a pause between them.
constexpr float BOB_TIME = 0.2f;
constexpr float BOB_PAUSE = 0.1f;
constexpr float BOB_STRENGTH = 0.3f;
// The door's opening.
constexpr float OPEN_TIME = 1.0f;
constexpr float OPEN_SCALE_X = 0.03f;
constexpr float OPEN_BOTTOM_RIGHT_Y = 20.0f;
constexpr float OPEN_TOP_RIGHT_Y = -25.0f;
constexpr float OPEN_WAIT = 0.5f;
}  // namespace

void DoorNormal::Awake() {
    const size_t hash = std::hash<const void*>{}(this);
    mSeqShakeId = 1 + hash;
    mSeqScaleId = 2 + hash;
    if (!mIvDoor) mIvDoor = node()->Find("mIvDoor") ? node()->Find<Eng::CornerImage>("mIvDoor") : nullptr;
}

void DoorNormal::Start() {
    Eng::UIRoot* root = Eng::UIRoot::Current();
    mScreenHeight = root ? root->Width() : Eng::UIRoot::REFERENCE_WIDTH;
}

Eng::Node* DoorNormal::Scene() const {
    Eng::Node* parent = node()->Parent();
    // Falls back to the parent if there is no grandparent, and is null without a parent, so
    // callers check the result.
    return parent && parent->Parent() ? parent->Parent() : parent;
}

void DoorNormal::Update() {
    Eng::EventSystem* events = Eng::EventSystem::Current();
    if (!events) return;
    const auto& p = events->Polled();
    const Eng::Vec2 local = node()->Transform().InverseTransformPoint(p.position);
    const bool held = p.mouseHeld || p.touchCount > 0;
    if (p.pressedThisFrame && !mDragging) {
        mDragging = true;
        OnBeginDrag(local);
    } else if (mDragging && (p.delta.x != 0 || p.delta.y != 0)) {
        // Steps come only with movement: a finger held still walks nowhere.
        OnDrag(local);
    }
    // Tested after the press, so a press and release within one frame still gives a begin and an
    // end.
    if (mDragging && !held) {
        mDragging = false;
        OnEndDrag(local);
    }
}

void DoorNormal::OnBeginDrag(Eng::Vec2 local) {
    mBeginPos = local;
    mMinX = 999999;
    mMaxX = -999999;
    if (mDragStartAction) mDragStartAction(local);
}

void DoorNormal::OnDrag(Eng::Vec2 local) {
    CountSwing(local.x);
    if (mDragingAction) mDragingAction(local);
    Eng::Node* scene = Scene();
    if (!scene) return;
    const float scale = scene->Transform().LocalScale().x;
    // From a scale of 1, 26 steps of 0.03 give 1.78 and the 27th gives 1.81, so the door opens on
    // a drag movement during or after the 27th step.
    if (scale > mMaxScale) {
        FinishRunTo();
    } else if (local.y - mBeginPos.y > (mMaxScale - 1) * mScreenHeight / 20) {
        // The finger must be more than (1.8 - 1) / 20, or 4%, of mScreenHeight above the drag's
        // start: 40 units for a value of 1000. The start point stays put, so a finger kept above
        // it asks for another step with every movement.
        RunToDoor(scale + RunScaleStep);
    }
}

void DoorNormal::OnEndDrag(Eng::Vec2 local) {
    if (mDragEndAction) mDragEndAction(local);
}

// A swing is a span of x in either direction: moving from 100 to 300 counts one, and the span then
// starts afresh at the next x. A new drag resets the span but not mDragCount, so swings add up
// over several drags.
void DoorNormal::CountSwing(float x) {
    if (x < mMinX) mMinX = x;
    if (x > mMaxX) mMaxX = x;
    if (mMaxX - mMinX < SWING_WIDTH) return;
    ++mDragCount;
    mMinX = 999999;
    mMaxX = -999999;
    // The count rises by one from 0 and is reset on a match, so it cannot jump over the target.
    if (mDragCount != mTargetDragCount) return;
    JLog::I(SWING_ENOUGH + std::to_string(mTargetDragCount) + "次了，开灯", TAG);
    mTargetDragCount = Eng::Random::Range(3, 5);
    mDragCount = 0;
    if (mOpenLightAction) mOpenLightAction(true);
}

void DoorNormal::StartHeadBob() {
    // Ends the former loop and sets the rotation to zero, so that the new shake starts upright.
    StopHeadBob();
    Eng::Node* scene = Scene();
    if (!scene) return;
    Eng::Ref<Eng::Node> ref(scene);
    auto get = [ref] { return ref ? ref->Transform().LocalRotation() : Eng::Vec3{}; };
    auto set = [ref](Eng::Vec3 r) {
        if (ref) ref->Transform().SetLocalRotation(r);
    };
    auto seq = Eng::Tween::Sequence();
    seq->Append(Eng::Tween::Shake(get, set, BOB_TIME, BOB_STRENGTH, 1, 270));
    seq->AppendInterval(BOB_PAUSE);
    seq->Append(Eng::Tween::Shake(get, set, BOB_TIME, BOB_STRENGTH, 1, 90));
    // Loops until StopHeadBob kills it. One pass takes 0.2 + 0.1 + 0.2 = 0.5 s, the same as
    // STEP_TIME.
    seq->SetLoops(-1, Eng::LoopType::Yoyo);
    seq->SetId(static_cast<int>(mSeqShakeId));
    seq->SetLink(scene->LifeToken());
    mSeqShake = seq;
}

void DoorNormal::StopHeadBob() {
    if (mSeqShake) mSeqShake->Kill();
    mSeqShake.reset();
    if (Eng::Node* scene = Scene()) scene->Transform().SetLocalRotation({0, 0, 0});
}

void DoorNormal::RunToDoor(float scale) {
    // Drag movements arrive far more often than steps end; requests made during a step are
    // dropped, not queued.
    if (mStepRunning || mFinishing) return;
    if (isDeadShown && isDeadShown()) return;
    Eng::Node* scene = Scene();
    if (!scene) return;
    mStepRunning = true;
    StartHeadBob();
    if (mRunAction) mRunAction(true);
    Eng::Ref<DoorNormal> self(this);
    Eng::Ref<Eng::Node> ref(scene);
    mSeqScale = Eng::Tween::To(
                    [ref] {
                        return ref ? ref->Transform().LocalScale() : Eng::Vec3{1, 1, 1};
                    },
                    [ref](Eng::Vec3 s) {
                        if (ref) ref->Transform().SetLocalScale(s);
                    },
                    Eng::Vec3{scale, scale, 1}, STEP_TIME)
                    ->SetId(static_cast<int>(mSeqScaleId))
                    ->SetLink(LifeToken())
                    ->OnComplete([self] {
                        DoorNormal* d = self.Get();
                        if (!d) return;
                        d->StopHeadBob();
                        // Cleared before mRunAction(false), so the callback already sees
                        // IsStepRunning() as false.
                        d->mStepRunning = false;
                        if (d->mRunAction) d->mRunAction(false);
                    });
    if (mStartRun) {
        mStartRun = false;
        if (mFirstRunAction) mFirstRunAction();
    }
}

void DoorNormal::FinishRunTo() {
    // OnDrag comes here on each movement past the maximum scale; the flag lets just the first one
    // through.
    if (mRunFinish) return;
    mRunFinish = true;
    mFinishing = true;
    Eng::Ref<DoorNormal> self(this);
    auto opened = [self] {
        if (DoorNormal* d = self.Get(); d && d->mOpenDoorAction) d->mOpenDoorAction();
    };
    if (!mIvDoor) {
        // Without a door picture there is nothing to animate, so the action runs at once instead
        // of after 1.0 + 0.5 = 1.5 s.
        opened();
        return;
    }
    auto seq = DoorOpeningSequence(mIvDoor, OPEN_SCALE_X, OPEN_TIME, Eng::CornerImage::Corner::BottomRight,
                                   {0, OPEN_BOTTOM_RIGHT_Y}, Eng::CornerImage::Corner::TopRight,
                                   {0, OPEN_TOP_RIGHT_Y});
    seq->AppendInterval(OPEN_WAIT);
    seq->AppendCallback(opened);
    seq->SetLink(LifeToken());
    mSeqOpen = seq;
}

void DoorNormal::OnDestroy() {
    for (auto* t : {&mSeqShake, &mSeqScale, &mSeqOpen})
        if (*t) (*t)->Kill();
}

}  // namespace Qel
