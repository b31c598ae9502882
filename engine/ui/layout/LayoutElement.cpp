// Layout element overrides.
#include "engine/ui/layout/LayoutElement.h"

#include "engine/scene/Node.h"
#include "engine/scene/layout/LayoutRebuilder.h"

namespace Eng {

// Requests a layout rebuild for the node, and does nothing without one.
void LayoutElement::SetDirty() {
    if (node()) LayoutRebuilder::MarkLayoutForRebuild(node());
}

}  // namespace Eng
