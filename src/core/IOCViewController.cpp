// IOCViewController: injection and unbound requests.
#include "src/core/IOCViewController.h"

#include "src/core/MainContainer.h"
#include "src/core/ServiceCalls.h"

namespace Qel {

void IOCViewController::Awake() {
    InjectServices();
}

void IOCViewController::InjectServices() {
    auto net = MainContainer::Instance().Resolve<INetworkService>();
    // A failed lookup leaves null instead of stopping the object's creation; Request tries again
    // later.
    NetworkService = net.ok() ? net.value() : nullptr;
}

std::shared_ptr<MsgNetHttp> IOCViewController::Request(int cmd, const Builder& builder) {
    // Picks up a service that was registered only after Awake ran.
    if (!NetworkService) InjectServices();
    auto msg = MsgNetHttp::Create(cmd);
    // The builder fills in the message before it is sent.
    if (builder) builder(*msg);
    ServiceCalls::Send(msg, NetworkService.get());
    return msg;
}

}  // namespace Qel
