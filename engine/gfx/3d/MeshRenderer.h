// Eng::MeshRenderer: draws a Mesh with a texture in a 3D viewport (the panorama
// sphere). Placement comes from the node as for Camera3D.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace Eng {

class Mesh;
class Texture;

class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;        // null draws nothing
    std::shared_ptr<Texture> texture;  // null: white
    Color color{1, 1, 1, 1};           // tint
    int sortingOrder = 0;              // lower draws first
};

}  // namespace Eng
