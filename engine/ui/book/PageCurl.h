// Eng::PageCurl: the drawn sheet of a page being turned: either the part of its
// front still flat or the folded part showing its back, on the page texture.
// The book drives it; it can also be used alone for a dog-eared corner.
#pragma once

#include "engine/gfx/Graphic.h"
#include "engine/ui/book/PageCurlGeometry.h"

namespace Eng {

class PageCurl : public Graphic {
public:
    enum class Part { Flat, Turned };

    Part part = Part::Turned;  // which side of the fold this graphic draws
    Rect page{0, 0, 0, 0};     // the turning page in this node's space
    bool spineOnLeft = true;   // the spine is the page's left edge
    Vec2 corner{0, 0};         // where the free bottom corner is

    void Set(const Rect& pageRect, bool spineLeft, Vec2 cornerAt);
    void PopulateMesh(MeshData& mesh) override;
};

}  // namespace Eng
