// PanoramaCameraController: drag input to angles or position, then the smoothing step.
#include "src/explore/panorama/PanoramaCameraController.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/scene/events/EventSystem.h"

namespace Qel {

// Mouse settings and damper are set here and replace whatever they held before. The sync then
// makes the first frame start with no distance to ease over.
void PanoramaCameraController::Start() {
    mouseSettings = MouseSettings{0, 3};
    damper = 4;
    SyncToNode();
}

// Shown and wanted values become equal, so the next smoothing step has nothing to cover.
// SetSceneMode relies on this after it resets the camera, because ApplyInput writes its own shown
// values over the node's placement.
void PanoramaCameraController::SyncToNode() {
    const Eng::Vec3 r = node()->Transform().LocalRotation();
    CurrentAngles = targetAngles = Eng::Vec2{r.x, r.y};
    CurrentPosition = targetPosition = node()->Transform().LocalPosition();
}

void PanoramaCameraController::LateUpdate() {
    Eng::EventSystem* events = Eng::EventSystem::Current();
    // Returning here skips the smoothing as well as the input, so a distance still left to the
    // target is held until movement is allowed again.
    if (!events || !CanMove()) return;
    // A drag that started on a selected UI object (a toolbar toggle) is not for the camera.
    if (events->Selected() && events->IsPointerOverUI()) return;
    const auto& polled = events->Polled();
    ApplyInput(polled.touchCount, polled.mouseHeld, polled.screenDelta, Eng::Time::deltaTime());
}

void PanoramaCameraController::ApplyInput(int touchCount, bool mouseHeld, Eng::Vec2 screenDelta, float dt) {
    // Screen pixels run downwards; the rules read y upwards.
    const Eng::Vec2 d{screenDelta.x, -screenDelta.y};
    const bool moved = d.x != 0 || d.y != 0;
    const float rev = static_cast<float>(moveReverse);
    if (touchCount == 1) {
        if (moved) {
            if (isMove) {
                targetPosition.x = mRangPosX.Clamp(targetPosition.x + d.x * dt * TOUCH_RATE * rev);
                targetPosition.y = mRangPosY.Clamp(targetPosition.y + d.y * dt * TOUCH_RATE * rev);
            } else {
                targetAngles.x = angleRange.Clamp(targetAngles.x + d.y * dt * -TOUCH_RATE * rev);
                // Touch scales with the frame time, the mouse does not: 10 pixels to the right at
                // dt 0.02 turn the yaw target by 10 * 0.02 * 5 * -1 = -1 degree, while the mouse
                // gives 10 * 0.1 * 3 * -1 = -3.
                targetAngles.y += d.x * dt * TOUCH_RATE * rev;
            }
        }
    } else if (touchCount == 0 && mouseHeld && mouseSettings.mouseButtonID == 0) {
        const float mx = d.x * MOUSE_AXIS_PER_PIXEL, my = d.y * MOUSE_AXIS_PER_PIXEL;
        const float s = mouseSettings.pointerSensitivity;
        if (isMove) {
            targetPosition.x = mRangPosX.Clamp(targetPosition.x + mx * s * rev);
            targetPosition.y = mRangPosY.Clamp(targetPosition.y + my * s * rev);
        } else {
            targetAngles.y += mx * s * rev;
            targetAngles.x = angleRange.Clamp(targetAngles.x - my * s * rev);
        }
    }
    // At damper 4 and dt 0.02 one step covers 0.08 of the distance. From dt 0.25 up the clamp
    // lands on the target instead of overshooting it.
    const float t = std::clamp(damper * dt, 0.0f, 1.0f);
    Eng::RectTransform& tr = node()->Transform();
    if (isMove) {
        CurrentPosition = Eng::Vec3{CurrentPosition.x + (targetPosition.x - CurrentPosition.x) * t,
                                    CurrentPosition.y + (targetPosition.y - CurrentPosition.y) * t,
                                    CurrentPosition.z + (targetPosition.z - CurrentPosition.z) * t};
        tr.SetLocalPosition(CurrentPosition);
    } else {
        CurrentAngles = Eng::Vec2{CurrentAngles.x + (targetAngles.x - CurrentAngles.x) * t,
                                  CurrentAngles.y + (targetAngles.y - CurrentAngles.y) * t};
        // canRotation_X governs yaw, which is stored in y, and canRotation_Y governs pitch, stored
        // in x.
        if (!canRotation_X) targetAngles.y = 0;
        if (!canRotation_Y) targetAngles.x = 0;
        tr.SetLocalRotation(Eng::Vec3{CurrentAngles.x, CurrentAngles.y, 0});
    }
}

}  // namespace Qel
