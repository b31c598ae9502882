// UIBasePanel: registrations that end with the panel.
#include "src/core/UIBasePanel.h"

#include "src/core/MsgCenter.h"

namespace Qel {

// Registers the panel with the message centre and its own bus handles, and ends both on close and
// on destroy, with a last message clean-up in the destructor because the centre was given this
// pointer.
UIBasePanel::~UIBasePanel() {
    MsgCenter::Instance().UnRegisterAll(this);
}

void UIBasePanel::OnClose() {
    EndRegistrations();
}

void UIBasePanel::OnDestroy() {
    EndRegistrations();
}

// Runs twice for a panel that is closed and then destroyed, so both removals must accept having
// nothing left.
void UIBasePanel::EndRegistrations() {
    MsgCenter::Instance().UnRegisterAll(this);
    mBus.RemoveAll();
}

void UIBasePanel::RegisterMsg(int eventId) {
    MsgCenter::Instance().RegisterMsg(this, eventId);
}

void UIBasePanel::RegisterMsg(std::initializer_list<int> eventIds) {
    MsgCenter::Instance().RegisterMsg(this, eventIds);
}

void UIBasePanel::UnRegisterMsg(int eventId) {
    MsgCenter::Instance().UnRegisterMsg(this, eventId);
}

int UIBasePanel::AddBusHandler(int eventId, EventBus::Handler handler) {
    return mBus.Add(eventId, std::move(handler), LifeToken());
}

}  // namespace Qel
