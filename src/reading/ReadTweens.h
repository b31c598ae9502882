// ReadTweens: the tweens the reading screen's effects are built from (a graphic's colour,
// a node's anchored position or local scale). Each is linked to the node's life, so a
// tween never reaches a destroyed object.
#pragma once

#include "engine/core/tween/Tween.h"
#include "engine/gfx/Graphic.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"

namespace Qel::ReadTweens {

inline Eng::TweenPtr ColorTo(Eng::Graphic* g, Eng::Color to, float duration) {
    Eng::Ref<Eng::Graphic> r(g);
    return Eng::Tween::To([r] { return r ? r->color : Eng::Color{}; },
                          [r](Eng::Color c) {
                              if (r) r->SetColor(c);
                          },
                          to, duration)
        ->SetLink(g->node()->LifeToken());
}

inline Eng::TweenPtr MoveTo(Eng::Node* n, Eng::Vec2 to, float duration) {
    Eng::Ref<Eng::Node> r(n);
    return Eng::Tween::To([r] { return r ? r->Transform().AnchoredPosition() : Eng::Vec2{}; },
                          [r](Eng::Vec2 v) {
                              if (r) r->Transform().SetAnchoredPosition(v);
                          },
                          to, duration)
        ->SetLink(n->LifeToken());
}

inline Eng::TweenPtr ScaleTo(Eng::Node* n, Eng::Vec3 to, float duration) {
    Eng::Ref<Eng::Node> r(n);
    return Eng::Tween::To(
               [r] {
                   return r ? r->Transform().LocalScale() : Eng::Vec3{1, 1, 1};
               },
               [r](Eng::Vec3 v) {
                   if (r) r->Transform().SetLocalScale(v);
               },
               to, duration)
        ->SetLink(n->LifeToken());
}

// Local position (x, y, z) of a node.
inline Eng::TweenPtr LocalMoveTo(Eng::Node* n, Eng::Vec3 to, float duration) {
    Eng::Ref<Eng::Node> r(n);
    return Eng::Tween::To([r] { return r ? r->Transform().LocalPosition() : Eng::Vec3{}; },
                          [r](Eng::Vec3 v) {
                              if (r) r->Transform().SetLocalPosition(v);
                          },
                          to, duration)
        ->SetLink(n->LifeToken());
}

}  // namespace Qel::ReadTweens
