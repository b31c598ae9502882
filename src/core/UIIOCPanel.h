// UIIOCPanel: an animated panel with the network and local-file services injected from
// MainContainer when its object is created. Its requests are bound to it: hiding the
// panel cancels its pending requests, closing clears them, and a request whose panel is
// gone calls none of its callbacks.
#pragma once

#include <functional>
#include <memory>

#include "src/core/INetworkService.h"
#include "src/core/IResLocalFiles.h"
#include "src/core/MsgNetHttp.h"
#include "src/core/UIAniPanel.h"

namespace Qel {

class UIIOCPanel : public UIAniPanel {
public:
    using Builder = std::function<void(MsgNetHttp&)>;

    std::shared_ptr<INetworkService> NetworkService;    // injected; null while none is registered
    std::shared_ptr<IResLocalFiles> LocalFilesService;  // injected; null while none is registered

    // Makes the request for `cmd`, lets `builder` add fields and callbacks, binds it to
    // this panel and sends it. Without a network service the request fails at once
    // through its failure dispatcher with "INetworkService is not available yet".
    std::shared_ptr<MsgNetHttp> Request(int cmd, const Builder& builder);
    void RequestSingleFile(MsgResSingleFileInfo info);
    void RequestMultiFile(MsgResMuitiFilesInfo info);

    void OnHide() override;
    void OnClose() override;

    // Resolves the services again (tests, or a service registered after creation).
    void InjectServices();

protected:
    void Awake() override;
};

}  // namespace Qel
