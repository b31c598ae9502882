// Component lifecycle state machine: Awake once, OnEnable/OnDisable pairs as the
// component goes live, Start queued for the next update pass, routines stopped
// when the node leaves the active hierarchy.
#include "engine/scene/Component.h"

#include "engine/core/Routine.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTreeAccess.h"

namespace Eng {

Component::Component() = default;

Component::~Component() {
    // A component deleted with its node without going dead first (process end)
    // must not stay in the live list.
    if (mUpdateSlot >= 0) SceneTreeAccess::RemoveLive(this);
}

RectTransform& Component::Transform() const {
    return mNode->Transform();
}

RoutineRunner& Component::Routines() {
    if (!mRoutines) mRoutines = std::make_unique<RoutineRunner>();
    return *mRoutines;
}

void Component::SetEnabled(bool enabled) {
    if (mEnabled == enabled) return;
    mEnabled = enabled;
    if (!mAwoken || mDestroyed || !mNode || !mNode->ActiveInHierarchy()) return;
    if (enabled && !mLive)
        GoLive();
    else if (!enabled && mLive)
        GoDead();
}

void Component::Destroy() {
    if (mDestroyPending || mDestroyed) return;
    mDestroyPending = true;
    SceneTreeAccess::QueueDestroy(this);
}

void Component::Activate() {
    if (mDestroyed) return;
    if (!mAwoken) {
        mAwoken = true;
        SceneTreeAccess::CallAwake(this);
    }
    // Awake may have deactivated the node or disabled the component.
    if (mEnabled && !mLive && !mDestroyed && mNode->ActiveInHierarchy()) GoLive();
}

void Component::Deactivate() {
    if (mLive) GoDead();
    StopRoutines();
}

void Component::StopRoutines() {
    if (mRoutines) mRoutines->StopAll();
}

void Component::GoLive() {
    mLive = true;
    SceneTreeAccess::AddLive(this);
    if (!mStarted) SceneTreeAccess::QueueStart(this);
    SceneTreeAccess::CallOnEnable(this);
}

void Component::GoDead() {
    mLive = false;
    SceneTreeAccess::RemoveLive(this);
    SceneTreeAccess::CallOnDisable(this);
}

}  // namespace Eng
