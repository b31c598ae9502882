// IDoor: what the door panel wires on a door scene: the actions the scene calls as the
// player walks, swings the finger and reaches the door.
#pragma once

#include <functional>

#include "engine/core/Math.h"

namespace Qel {

class IDoor {
public:
    virtual ~IDoor() = default;
    // Called once the door is open.
    virtual void SetOpenDoorAction(std::function<void()> action) = 0;
    // Called at the first step.
    virtual void SetFirstRunAction(std::function<void()> action) = 0;
    // A step starts (true) or ends (false).
    virtual void SetRunAction(std::function<void(bool)> action) = 0;
    // The finger swing asks for light (true).
    virtual void SetOpenLightAction(std::function<void(bool)> action) = 0;
    // Pointer positions in the door's local UI coordinates.
    virtual void SetDragStartAction(std::function<void(Eng::Vec2)> action) = 0;
    virtual void SetDragEndAction(std::function<void(Eng::Vec2)> action) = 0;
    virtual void SetDragingAction(std::function<void(Eng::Vec2)> action) = 0;
};

}  // namespace Qel
