// DoorOpeningSequence: a skewed door swinging open. Its width is squeezed to `scaleX`
// while two corners of its free edge move by `offsetA` and `offsetB` with an overshoot,
// over `seconds`. The caller appends what follows and links the sequence to its owner.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/tween/Tween.h"
#include "engine/ui/images/CornerImage.h"

namespace Qel {

Eng::SequencePtr DoorOpeningSequence(Eng::CornerImage* door, float scaleX, float seconds,
                                     Eng::CornerImage::Corner cornerA, Eng::Vec2 offsetA,
                                     Eng::CornerImage::Corner cornerB, Eng::Vec2 offsetB);

}  // namespace Qel
