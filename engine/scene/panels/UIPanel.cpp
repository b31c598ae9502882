// UIPanel shortcuts into its manager.
#include "engine/scene/panels/UIPanel.h"

#include "engine/scene/panels/PanelManager.h"

namespace Eng {

void UIPanel::Show() {
    if (mManager) mManager->Show(this);
}

void UIPanel::Hide() {
    if (mManager) mManager->Hide(this);
}

void UIPanel::Close() {
    if (mManager) mManager->Close(this);
}

}  // namespace Eng
