// UIManager: forwarding to the current engine panel manager.
#include "src/core/UIManager.h"

#include <string>

#include "src/core/JLog.h"

namespace Qel {

// Forwards static panel calls to whichever engine panel manager is current, keeping no state of
// its own. Opening and the calls by name go through Manager(), which logs when none is running,
// and then do nothing. Calls by pointer prefer the panel's own manager, and the queries skip the
// log.
Eng::PanelManager* UIManager::Manager() {
    Eng::PanelManager* m = Eng::PanelManager::Current();
    if (!m) JLog::E("no panel manager is running", "UIManager");
    return m;
}

Eng::UIPanel* UIManager::Open(std::string_view name, std::shared_ptr<Eng::UIPanelData> data,
                              Eng::UILayer layer, bool singleInstance) {
    Eng::PanelManager* m = Manager();
    return m ? m->Open(name, std::move(data), layer, singleInstance) : nullptr;
}

void UIManager::Show(std::string_view name) {
    if (auto* m = Manager()) m->Show(name);
}
void UIManager::Hide(std::string_view name) {
    if (auto* m = Manager()) m->Hide(name);
}
void UIManager::Close(std::string_view name) {
    if (auto* m = Manager()) m->Close(name);
}
void UIManager::Show(Eng::UIPanel* panel) {
    if (!panel) return;
    // The panel's own manager comes first, so the current one is asked for, and its absence
    // logged, only when the panel has none.
    if (auto* m = panel->Manager() ? panel->Manager() : Manager()) m->Show(panel);
}
void UIManager::Hide(Eng::UIPanel* panel) {
    if (!panel) return;
    if (auto* m = panel->Manager() ? panel->Manager() : Manager()) m->Hide(panel);
}
void UIManager::Close(Eng::UIPanel* panel) {
    if (!panel) return;
    if (auto* m = panel->Manager() ? panel->Manager() : Manager()) m->Close(panel);
}

Eng::UIPanel* UIManager::GetPanel(std::string_view name) {
    // Reads Current() directly, so asking for a panel while no manager runs gives null without a
    // log entry.
    Eng::PanelManager* m = Eng::PanelManager::Current();
    return m ? m->GetPanel(name) : nullptr;
}

Eng::UIPanel* UIManager::TopPanel(Eng::UILayer layer) {
    Eng::PanelManager* m = Eng::PanelManager::Current();
    return m ? m->TopPanel(layer) : nullptr;
}

bool UIManager::IsTop(std::string_view name, Eng::UILayer layer) {
    Eng::UIPanel* top = TopPanel(layer);
    // Compares names, not instances: with two panels of one name open, it is true whichever of
    // them is on top.
    return top && top->PanelName() == name;
}

}  // namespace Qel
