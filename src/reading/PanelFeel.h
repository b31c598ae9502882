// PanelFeel: a placeholder view of the reading panel that hides itself when created.
#pragma once

#include "engine/scene/Component.h"

namespace Qel {

class PanelFeel : public Eng::Component {
protected:
    void Awake() override;
};

}  // namespace Qel
