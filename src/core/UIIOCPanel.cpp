// UIIOCPanel: service injection and panel-bound requests.
#include "src/core/UIIOCPanel.h"

#include "engine/scene/Node.h"
#include "src/core/MainContainer.h"
#include "src/core/ServiceCalls.h"

namespace Qel {

// Injects the services on waking and ties network requests to the panel's life. Request fills a
// message, binds it to this panel and sends it through ServiceCalls; hiding and closing then
// address the service by the node's name. File requests take the same late lookup but are not
// bound.
void UIIOCPanel::Awake() {
    UIAniPanel::Awake();
    InjectServices();
}

void UIIOCPanel::InjectServices() {
    MainContainer& c = MainContainer::Instance();
    auto net = c.Resolve<INetworkService>();
    NetworkService = net.ok() ? net.value() : nullptr;
    auto files = c.Resolve<IResLocalFiles>();
    LocalFilesService = files.ok() ? files.value() : nullptr;
}

std::shared_ptr<MsgNetHttp> UIIOCPanel::Request(int cmd, const Builder& builder) {
    // Covers a service registered after Awake; once one is held, it is kept without a new lookup.
    if (!NetworkService) InjectServices();
    auto msg = MsgNetHttp::Create(cmd);
    if (builder) builder(*msg);
    // Binding follows the builder and precedes Send, so the message is already tied to the panel
    // when it goes out.
    msg->BindMono(this);
    ServiceCalls::Send(msg, NetworkService.get());
    return msg;
}

void UIIOCPanel::RequestSingleFile(MsgResSingleFileInfo info) {
    if (!LocalFilesService) InjectServices();
    ServiceCalls::SingleFile(LocalFilesService.get(), std::move(info));
}

void UIIOCPanel::RequestMultiFile(MsgResMuitiFilesInfo info) {
    if (!LocalFilesService) InjectServices();
    ServiceCalls::MultiFile(LocalFilesService.get(), std::move(info));
}

void UIIOCPanel::OnHide() {
    UIAniPanel::OnHide();
    if (NetworkService) NetworkService->CancelAllRequest(node()->Name());
}

void UIIOCPanel::OnClose() {
    if (NetworkService) NetworkService->Clear(node()->Name());
    UIAniPanel::OnClose();
}

}  // namespace Qel
