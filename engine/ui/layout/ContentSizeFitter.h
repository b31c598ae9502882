// Eng::ContentSizeFitter: sizes its own node to the minimum or preferred size its
// layout elements report (a text's size, a layout group's total).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/layout/LayoutInterfaces.h"

namespace Eng {

class ContentSizeFitter : public Component, public ILayoutController {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    FitMode horizontalFit = FitMode::Unconstrained;  // width rule
    FitMode verticalFit = FitMode::Unconstrained;    // height rule

    void SetDirty();
    // Sizes the node along one axis now (0 width, 1 height).
    void ApplyAxis(int axis);

    void SetLayoutHorizontal() override { ApplyAxis(0); }
    void SetLayoutVertical() override { ApplyAxis(1); }

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }
};

}  // namespace Eng
