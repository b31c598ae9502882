// UIBasePanel: the game's plain panel over the engine panel (Eng::UIPanel): it receives
// routed messages in ProcessMsg and registers bus handlers; both end when the panel
// closes (OnClose) or is destroyed. Every game panel derives from it or from one of the
// bases above it (UIAniPanel, UIIOCPanel, UIDragPanel, ...).
#pragma once

#include <initializer_list>
#include <memory>

#include "engine/scene/panels/UIPanel.h"
#include "src/core/BusHandles.h"
#include "src/core/EventBus.h"
#include "src/core/IMsgReceiver.h"

namespace Qel {

class UIBasePanel : public Eng::UIPanel, public IMsgReceiver {
public:
    ~UIBasePanel() override;

    // A routed message of an id this panel registered.
    void ProcessMsg(int eventId, MsgBase& msg) override {}

    // Overrides call the base: it ends the message registrations and bus handlers.
    void OnClose() override;

protected:
    // Message registrations through the message centre (ended on close or destroy).
    void RegisterMsg(int eventId);
    void RegisterMsg(std::initializer_list<int> eventIds);
    void UnRegisterMsg(int eventId);
    // Bus handlers (removed on close or destroy).
    int AddBusHandler(int eventId, EventBus::Handler handler);
    void RemoveBusHandler(int handle) { mBus.Remove(handle); }

    void OnDestroy() override;

private:
    void EndRegistrations();
    BusHandles mBus;  // this panel's bus handlers
};

}  // namespace Qel
