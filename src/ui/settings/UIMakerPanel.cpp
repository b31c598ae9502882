// UIMakerPanel: the back button; the page itself is its layout.
#include "src/ui/settings/UIMakerPanel.h"

#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/selectables/Button.h"

namespace Qel {

void UIMakerPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mBtnBack = node()->Find<Eng::Button>("mBtnBack");
    Eng::Ref<UIMakerPanel> self(this);
    if (mBtnBack)
        mBtnBack->onClick->AddListener([self] {
            if (UIMakerPanel* p = self.Get()) p->Close();
        });
}

}  // namespace Qel
