// ServiceCalls: the request entry points shared by the panel, element and view-controller
// bases: build a request, send it through the network service or fail it clearly, and
// forward local-file requests.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "src/core/INetworkService.h"
#include "src/core/IResLocalFiles.h"
#include "src/core/MsgNetHttp.h"

namespace Qel {

class ServiceCalls {
public:
    // Sends `msg` through `service`, or fails it (logged) when there is no service.
    static void Send(const std::shared_ptr<MsgNetHttp>& msg, INetworkService* service);
    static void SingleFile(IResLocalFiles* service, MsgResSingleFileInfo info);
    static void MultiFile(IResLocalFiles* service, MsgResMuitiFilesInfo info);

    static constexpr const char* NO_NETWORK = "INetworkService is not available yet";
    static constexpr const char* NO_LOCAL_FILES = "IResLocalFiles is not available yet";
};

}  // namespace Qel
