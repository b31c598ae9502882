// Eng::CircleMask: a soft mask in the shape of a disc (round avatars, the
// flashlight circle); the mask texture is generated, no picture needed.
#pragma once

#include "engine/gfx/AlphaMask.h"

namespace Eng {

class CircleMask : public AlphaMask {
public:
    // True: the disc fades from the centre to its rim instead of a crisp edge.
    bool soft = false;
    void SetSoft(bool s);

protected:
    void Awake() override;
};

}  // namespace Eng
