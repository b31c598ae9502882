// Eng::Image: a textured (or plain-colour) graphic drawn simple, nine-sliced or
// filled (horizontal, vertical, radial 90/180/360 with a fill amount).
#pragma once

#include "engine/gfx/Graphic.h"
#include "engine/scene/layout/LayoutInterfaces.h"
#include "engine/ui/images/ImageGeometry.h"

namespace Eng {

class Image : public Graphic, public ILayoutElement {
public:
    enum class Type { Simple, Sliced, Filled };

    Type type = Type::Simple;                       // how the rect is covered
    Rect uvRect{0, 0, 1, 1};                        // part of the texture shown (0..1)
    Borders border;                                 // nine-slice borders in texture pixels
    float pixelsPerUnit = 1.0f;                     // texture pixels per UI unit (borders, native size)
    bool fillCenter = true;                         // sliced: draw the middle
    FillMethod fillMethod = FillMethod::Radial360;  // filled: how it grows
    FillOrigin fillOrigin = FillOrigin::Bottom;     // filled: where it starts
    float fillAmount = 1.0f;                        // filled: 0..1
    bool fillClockwise = true;                      // filled radial: sweep direction
    bool preserveAspect = false;                    // simple/filled: letterbox the texture's aspect

    void SetFillAmount(float amount);
    // Sizes the node to the shown part of the texture (pixels / pixelsPerUnit).
    void SetNativeSize();

    void PopulateMesh(MeshData& mesh) override;

    float PreferredWidth() const override;
    float PreferredHeight() const override;

private:
    // The drawn rect: the node's rect, letterboxed when preserveAspect asks.
    Rect DrawRect() const;
    // Pixel size of the shown part of the texture (0 without a texture).
    Vec2 NativePixels() const;
};

}  // namespace Eng
