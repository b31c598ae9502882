// Layout hooks: components that report a size (ILayoutElement) and components that
// size and place their node's children or the node itself (ILayoutController).
// LayoutRebuilder runs them once per frame for nodes marked dirty.
#pragma once

namespace Eng {

// Reports minimum, preferred and flexible sizes; inputs are calculated children
// first so a parent can sum its children.
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float MinWidth() const { return 0; }
    virtual float PreferredWidth() const { return 0; }
    virtual float FlexibleWidth() const { return -1; }  // -1: not set
    virtual float MinHeight() const { return 0; }
    virtual float PreferredHeight() const { return 0; }
    virtual float FlexibleHeight() const { return -1; }
    // Of several elements on one node the highest priority speaks.
    virtual int LayoutPriority() const { return 1; }
};

// Sets sizes and positions, parents before children, horizontal before vertical.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// A controller that drives its children (layout groups); marking a child dirty
// climbs to the outermost group of a chain of groups.
class ILayoutGroup : public ILayoutController {};

}  // namespace Eng
