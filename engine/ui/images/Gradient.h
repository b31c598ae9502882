// Eng::Gradient: tints the vertices of the graphic on its node from one colour to
// another across the mesh (vertical: bottom to top; horizontal: left to right).
#pragma once

#include "engine/core/Math.h"
#include "engine/gfx/3d/MeshData.h"
#include "engine/scene/Component.h"

namespace Eng {

class Gradient : public Component, public IMeshModifier {
public:
    enum class Direction { Vertical, Horizontal };

    Direction direction = Direction::Vertical;
    Color from{1, 1, 1, 1};  // bottom (vertical) or left (horizontal)
    Color to{1, 1, 1, 0};    // top or right

    // Call after changing a field so the graphic is rebuilt.
    void SetDirty();
    void ModifyMesh(MeshData& mesh) override;

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
};

}  // namespace Eng
