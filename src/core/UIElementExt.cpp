// UIElementExt: service resolution, key-tagged requests and registrations.
#include "src/core/UIElementExt.h"

#include "engine/scene/Node.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/ServiceCalls.h"

namespace Qel {

// Gives an element its services, its outgoing requests and its incoming messages. Awake resolves
// the services, and each request method resolves again if the one it needs is still null.
// OnDestroy drops the services and ends both kinds of registration; the destructor repeats only
// the message centre part, since the centre was given this pointer.
UIElementExt::~UIElementExt() {
    MsgCenter::Instance().UnRegisterAll(this);
}

void UIElementExt::Awake() {
    InjectServices();
}

void UIElementExt::InjectServices() {
    MainContainer& c = MainContainer::Instance();
    auto net = c.Resolve<INetworkService>();
    // A failed lookup stores null, even over a service found earlier; the request methods take
    // null as the sign to look again.
    NetworkService = net.ok() ? net.value() : nullptr;
    auto files = c.Resolve<IResLocalFiles>();
    LocalFilesService = files.ok() ? files.value() : nullptr;
}

void UIElementExt::OnDestroy() {
    NetworkService.reset();
    LocalFilesService.reset();
    MsgCenter::Instance().UnRegisterAll(this);
    mBus.RemoveAll();
}

std::shared_ptr<MsgNetHttp> UIElementExt::Request(int cmd, const Builder& builder) {
    if (!NetworkService) InjectServices();
    auto msg = MsgNetHttp::Create(cmd);
    if (builder) builder(*msg);
    // Set after the builder has run, so a key written by the builder is replaced by the object
    // name.
    msg->ReqKey = node()->Name();
    // The pointer is still null here when the second lookup found nothing, and ServiceCalls
    // receives it that way.
    ServiceCalls::Send(msg, NetworkService.get());
    return msg;
}

void UIElementExt::RequestSingleFile(MsgResSingleFileInfo info) {
    if (!LocalFilesService) InjectServices();
    ServiceCalls::SingleFile(LocalFilesService.get(), std::move(info));
}

void UIElementExt::RequestMultiFile(MsgResMuitiFilesInfo info) {
    if (!LocalFilesService) InjectServices();
    ServiceCalls::MultiFile(LocalFilesService.get(), std::move(info));
}

void UIElementExt::RegisterMsg(int eventId) {
    MsgCenter::Instance().RegisterMsg(this, eventId);
}

void UIElementExt::RegisterMsg(std::initializer_list<int> eventIds) {
    MsgCenter::Instance().RegisterMsg(this, eventIds);
}

void UIElementExt::UnRegisterMsg(int eventId) {
    MsgCenter::Instance().UnRegisterMsg(this, eventId);
}

int UIElementExt::AddBusHandler(int eventId, EventBus::Handler handler) {
    return mBus.Add(eventId, std::move(handler), LifeToken());
}

}  // namespace Qel
