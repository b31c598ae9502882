// WoodRoleAnimator: the singing doll of the wooden-man game. Its one bool parameter
// "turn_head" plays the sprite sheet's head turn forwards (true: it faces the player) or
// back to the first frame (false), a frame at a time.
#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace Eng {
class SpriteSheetAnimation;
}

namespace Qel {

class WoodRoleAnimator : public Eng::Component {
public:
    static inline const std::string TURN_HEAD = "turn_head";
    float framesPerSecond = 16;  // speed of the turn

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const { return name == TURN_HEAD && mTurnHead; }
    // The doll faces the player (the turn has reached its last frame).
    bool Facing() const;

protected:
    void Update() override;

private:
    Eng::SpriteSheetAnimation* Sheet() const;
    bool mTurnHead = false;  // the parameter
    float mCarry = 0;        // time towards the next frame
    bool mShown = false;     // the first frame has been put on the image
};

}  // namespace Qel
