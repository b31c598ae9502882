// UIElementExt: the base of sub-panels inside a panel. It resolves the network and
// local-file services when its object is created and drops them before it is destroyed;
// its requests are tagged with the element's object name (not bound to it). It receives
// routed messages and bus events like a panel; registrations end when it is destroyed.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include "engine/scene/Component.h"
#include "src/core/BusHandles.h"
#include "src/core/EventBus.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/INetworkService.h"
#include "src/core/IResLocalFiles.h"
#include "src/core/MsgNetHttp.h"

namespace Qel {

class UIElementExt : public Eng::Component, public IMsgReceiver {
public:
    using Builder = std::function<void(MsgNetHttp&)>;
    ~UIElementExt() override;

    std::shared_ptr<INetworkService> NetworkService;    // resolved at creation
    std::shared_ptr<IResLocalFiles> LocalFilesService;  // resolved at creation

    // Makes the request, lets `builder` fill it, sets its key to this element's object
    // name and sends it.
    std::shared_ptr<MsgNetHttp> Request(int cmd, const Builder& builder);
    void RequestSingleFile(MsgResSingleFileInfo info);
    void RequestMultiFile(MsgResMuitiFilesInfo info);

    void ProcessMsg(int eventId, MsgBase& msg) override {}

    void InjectServices();

protected:
    void Awake() override;
    void OnDestroy() override;

    void RegisterMsg(int eventId);
    void RegisterMsg(std::initializer_list<int> eventIds);
    void UnRegisterMsg(int eventId);
    int AddBusHandler(int eventId, EventBus::Handler handler);
    void RemoveBusHandler(int handle) { mBus.Remove(handle); }

private:
    BusHandles mBus;  // this element's bus handlers
};

}  // namespace Qel
