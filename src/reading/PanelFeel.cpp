// PanelFeel: hides itself when created.
#include "src/reading/PanelFeel.h"

#include "engine/scene/Node.h"

namespace Qel {

void PanelFeel::Awake() {
    node()->SetActive(false);
}

}  // namespace Qel
