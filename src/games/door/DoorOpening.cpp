// DoorOpeningSequence: the door's squeeze and corner tween, shared by the corridor's door
// and the escape run's cabinet.
#include "src/games/door/DoorOpening.h"

#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"

namespace Qel {

// Builds one sequence from two tweens that run side by side, one for the width and one for the
// corners, and returns it for the caller to extend, as DoorNormal does with a wait and a callback.
// Both setters check a Ref to the door, so they do nothing once it is gone.
Eng::SequencePtr DoorOpeningSequence(Eng::CornerImage* doorImage, float scaleX, float seconds,
                                     Eng::CornerImage::Corner cornerA, Eng::Vec2 offsetA,
                                     Eng::CornerImage::Corner cornerB, Eng::Vec2 offsetB) {
    Eng::Ref<Eng::CornerImage> door(doorImage);
    auto seq = Eng::Tween::Sequence();
    seq->Append(Eng::Tween::To([door] { return door ? door->node()->Transform().LocalScale().x : 1.0f; },
                               [door](float x) {
                                   if (!door) return;
                                   Eng::Vec3 s = door->node()->Transform().LocalScale();
                                   door->node()->Transform().SetLocalScale({x, s.y, s.z});
                               },
                               scaleX, seconds));
    // OutBack carries t past 1 before it settles: with an offset of 20, a t of 1.1 puts the corner
    // at 22, then it returns to 20.
    seq->Join(Eng::Tween::Virtual(0, 1, seconds, [=](float t) {
                  if (!door) return;
                  door->SetCornerOffset(cornerA, {offsetA.x * t, offsetA.y * t});
                  door->SetCornerOffset(cornerB, {offsetB.x * t, offsetB.y * t});
              })->SetEase(Eng::Ease::OutBack));
    return seq;
}

}  // namespace Qel
