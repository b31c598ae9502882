// Eng::LayoutElement: overrides the sizes a node reports to layout groups, or
// takes it out of its parent's layout.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/layout/LayoutInterfaces.h"

namespace Eng {

class LayoutElement : public Component, public ILayoutElement {
public:
    bool ignoreLayout = false;  // the parent group neither places nor counts the node
    float minWidth = -1;        // -1: not set (the next element on the node speaks)
    float minHeight = -1;
    float preferredWidth = -1;
    float preferredHeight = -1;
    float flexibleWidth = -1;
    float flexibleHeight = -1;
    int layoutPriority = 1;  // above the default of graphics

    float MinWidth() const override { return minWidth; }
    float PreferredWidth() const override { return preferredWidth; }
    float FlexibleWidth() const override { return flexibleWidth; }
    float MinHeight() const override { return minHeight; }
    float PreferredHeight() const override { return preferredHeight; }
    float FlexibleHeight() const override { return flexibleHeight; }
    int LayoutPriority() const override { return layoutPriority; }

    // Call after changing a field so the layout runs again.
    void SetDirty();

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
};

}  // namespace Eng
