// Eng::RawImage: a texture drawn over the node's rect with a uv rect (video frames,
// render targets, blurred backdrops, loaded pictures).
#pragma once

#include "engine/gfx/Graphic.h"

namespace Eng {

class RawImage : public Graphic {
public:
    Rect uvRect{0, 0, 1, 1};  // part of the texture shown; may exceed 0..1 with a repeating texture

    void SetUvRect(Rect r) {
        uvRect = r;
        SetVerticesDirty();
    }
    // Sizes the node to the texture's pixels (one pixel per UI unit).
    void SetNativeSize();
    void PopulateMesh(MeshData& mesh) override;
};

}  // namespace Eng
