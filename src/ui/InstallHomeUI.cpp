// InstallHomeUI: the home screens' start-up.
#include "src/ui/InstallHomeUI.h"

#include "src/core/UIManager.h"
#include "src/ui/chapter/UIChapterDescPanel.h"
#include "src/ui/chapter/UIChapterListPanel.h"
#include "src/ui/home/UIHomePanel.h"
#include "src/ui/jump/UIJumpReadPanel.h"
#include "src/ui/note/UINotePanel.h"

namespace Qel {

// Registers each home-side panel with UIManager by its class; nothing is opened here and no state
// is kept, so a panel added to this group needs its own Register line.
void InstallHomeUI() {
    UIManager::Register<UIHomePanel>();
    UIManager::Register<UIChapterListPanel>();
    UIManager::Register<UIChapterDescPanel>();
    UIManager::Register<UIJumpReadPanel>();
    UIManager::Register<UINotePanel>();
}

}  // namespace Qel
