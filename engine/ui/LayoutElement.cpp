// Layout element overrides.
#include "engine/ui/LayoutElement.h"

#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/Node.h"

namespace Eng {

void LayoutElement::SetDirty() {
    if (node()) LayoutRebuilder::MarkLayoutForRebuild(node());
}

}  // namespace Eng
