// PanoramaCameraController: turns (360-degree scenes) or pans (flat scenes) the camera of
// a panorama from the polled pointer state of the event system, once per frame after the
// other updates: one moving touch or the held mouse button changes the wanted angles or
// position, and the shown ones follow them with damper smoothing. Pitch is clamped to
// angleRange, yaw is free, the pan to mRangPosX and mRangPosY.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace Qel {

class PanoramaCameraController : public Eng::Component {
public:
    struct Range {
        float min = 0;  // lower limit
        float max = 0;  // upper limit
        float Clamp(float v) const { return v < min ? min : (v > max ? max : v); }
    };
    struct MouseSettings {
        int mouseButtonID = 0;         // the button that drags
        float pointerSensitivity = 3;  // degrees (or units) per mouse axis step
    };
    // Touch drags scale the movement in pixels by this and the frame time.
    static constexpr float TOUCH_RATE = 5.0f;
    // Mouse axis steps per pixel of movement.
    static constexpr float MOUSE_AXIS_PER_PIXEL = 0.1f;

    bool canRotation_X = true;    // false: the yaw target is held at 0
    bool canRotation_Y = true;    // false: the pitch target is held at 0
    bool isMove = false;          // pan mode (flat scenes) instead of rotation
    int moveReverse = -1;         // sign of every drag delta (-1: the picture follows the finger)
    MouseSettings mouseSettings;  // mouse dragging
    Range angleRange{-30, 30};    // pitch limits, degrees
    Range mRangPosX;              // pan limits on x, set per flat scene
    Range mRangPosY;              // pan limits on y, set per flat scene
    float damper = 4;             // smoothing rate
    Eng::Vec2 CurrentAngles;      // shown rotation (x pitch, y yaw), degrees
    Eng::Vec2 targetAngles;       // wanted rotation
    Eng::Vec3 CurrentPosition;    // shown position (pan mode)
    Eng::Vec3 targetPosition;     // wanted position

    // Whether input is applied this frame (the derived camera adds its own switch).
    virtual bool CanMove() const { return true; }
    // One frame of input and smoothing with the frame time `dt`; LateUpdate calls it with
    // the event system's polled state.
    void ApplyInput(int touchCount, bool mouseHeld, Eng::Vec2 screenDelta, float dt);
    // Puts the shown and wanted values on the node's current placement.
    void SyncToNode();

protected:
    void Start() override;
    void LateUpdate() override;
};

}  // namespace Qel
