// Eng::CornerImage: an image whose four corners can be moved off the rect, so a
// door can swing open in perspective. Offsets are in UI units; inner vertices of
// sliced or filled meshes move in proportion (bilinear).
#pragma once

#include "engine/ui/images/Image.h"

namespace Eng {

class CornerImage : public Image {
public:
    enum class Corner { TopLeft, TopRight, BottomRight, BottomLeft };

    Vec2 topLeft{0, 0};      // offset of the top-left corner
    Vec2 topRight{0, 0};     // offset of the top-right corner
    Vec2 bottomRight{0, 0};  // offset of the bottom-right corner
    Vec2 bottomLeft{0, 0};   // offset of the bottom-left corner

    Vec2 CornerOffset(Corner c) const;
    void SetCornerOffset(Corner c, Vec2 offset);

    void PopulateMesh(MeshData& mesh) override;
};

}  // namespace Eng
