// Eng::SpriteRenderer: a textured rectangle in a 3D viewport (panorama props),
// centred on its node in the node's local x-y plane. Sprites draw after lower
// sorting orders and, within one order, far to near.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Rect.h"

namespace Eng {

class Texture;

class SpriteRenderer : public Component {
public:
    std::shared_ptr<Texture> texture;  // null: white
    Color color{1, 1, 1, 1};           // tint, alpha fades the sprite
    Vec2 size{1, 1};                   // width and height in world units
    int sortingOrder = 0;              // drawing order, lower first
    bool flipX = false;                // mirror the picture horizontally
    Rect uvRect{0, 0, 1, 1};           // part of the texture shown (a sprite-sheet frame), 0..1
};

}  // namespace Eng
