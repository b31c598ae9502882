// DoorNormal: the corridor scene of a Normal door. It follows the polled pointer: a drag
// upwards walks (one 0.5 s step of +0.03 scene scale at a time, with a head-bob shake,
// up to 1.8), a drag swinging left and right asks for light, and past the last step the
// door swings open. The moving part is the grandparent of the door's node (the panel's
// scene).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/tween/Tweener.h"
#include "engine/scene/Component.h"
#include "src/games/door/IDoor.h"

namespace Eng {
class CornerImage;
class Node;
}  // namespace Eng

namespace Qel {

class DoorNormal : public Eng::Component, public IDoor {
public:
    static constexpr float mMaxScale = 1.8f;      // the scene scale at which the door opens
    static constexpr float RunScaleStep = 0.03f;  // scene scale gained by one step
    static constexpr float STEP_TIME = 0.5f;      // seconds of one step
    static constexpr float SWING_WIDTH = 200.0f;  // x span of one finger swing, UI units
    static inline const std::string SWING_ENOUGH = "左右滑动够";

    Eng::CornerImage* mIvDoor = nullptr;  // the door picture; null in a scene without a door
    bool mRunFinish = false;              // the walk reached the door (never reset)
    Eng::Vec2 mBeginPos;                  // pointer at the drag start, local units
    float mScreenHeight = 0;              // the UI root's width (the step threshold's base)
    bool mStartRun = true;                // no step taken yet
    int mDragCount = 0;                   // swings counted towards the next light
    int mTargetDragCount = 5;             // swings the next light needs
    float mMinX = 999999;                 // smallest pointer x of the current swing
    float mMaxX = -999999;                // largest pointer x of the current swing

    // Whether a death panel is open (no steps then); the panel sets it.
    std::function<bool()> isDeadShown;

    void SetOpenDoorAction(std::function<void()> action) override { mOpenDoorAction = std::move(action); }
    void SetFirstRunAction(std::function<void()> action) override { mFirstRunAction = std::move(action); }
    void SetRunAction(std::function<void(bool)> action) override { mRunAction = std::move(action); }
    void SetOpenLightAction(std::function<void(bool)> action) override {
        mOpenLightAction = std::move(action);
    }
    void SetDragStartAction(std::function<void(Eng::Vec2)> action) override {
        mDragStartAction = std::move(action);
    }
    void SetDragEndAction(std::function<void(Eng::Vec2)> action) override {
        mDragEndAction = std::move(action);
    }
    void SetDragingAction(std::function<void(Eng::Vec2)> action) override {
        mDragingAction = std::move(action);
    }

    // The scene that grows while walking (the door node's grandparent).
    Eng::Node* Scene() const;
    // The drag events, in local units (Update feeds them from the polled pointer).
    void OnBeginDrag(Eng::Vec2 local);
    void OnDrag(Eng::Vec2 local);
    void OnEndDrag(Eng::Vec2 local);
    // One step towards `scale`; nothing while a step runs or the death panel is open.
    void RunToDoor(float scale);
    // Opens the door once, then calls the open-door action.
    void FinishRunTo();
    bool IsStepRunning() const { return mStepRunning; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CountSwing(float x);
    void StartHeadBob();
    void StopHeadBob();

    std::function<void()> mOpenDoorAction;
    std::function<void()> mFirstRunAction;
    std::function<void(bool)> mRunAction;
    std::function<void(bool)> mOpenLightAction;
    std::function<void(Eng::Vec2)> mDragStartAction;
    std::function<void(Eng::Vec2)> mDragEndAction;
    std::function<void(Eng::Vec2)> mDragingAction;
    bool mDragging = false;     // a press is being followed
    bool mStepRunning = false;  // a step's scale tween runs
    bool mFinishing = false;    // FinishRunTo ran
    Eng::TweenPtr mSeqShake;    // the head-bob loop
    Eng::TweenPtr mSeqScale;    // the step
    Eng::TweenPtr mSeqOpen;     // the door's opening
    size_t mSeqShakeId = 0;     // 1 + this component's hash
    size_t mSeqScaleId = 0;     // 2 + this component's hash
};

}  // namespace Qel
