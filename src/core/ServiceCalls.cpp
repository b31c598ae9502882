// ServiceCalls: sending with a clear failure while a service is missing.
#include "src/core/ServiceCalls.h"

#include "src/core/JLog.h"

namespace Qel {

void ServiceCalls::Send(const std::shared_ptr<MsgNetHttp>& msg, INetworkService* service) {
    if (!msg) return;
    if (!service) {
        JLog::E(std::string(NO_NETWORK) + ", cmd " + std::to_string(msg->Cmd), "Request");
        // Failing the message itself lets its sender learn the outcome, where a bare return would
        // leave the request unanswered.
        msg->Fail(0, NO_NETWORK);
        return;
    }
    msg->Send(*service);
}

void ServiceCalls::SingleFile(IResLocalFiles* service, MsgResSingleFileInfo info) {
    // Unlike Send, a missing service is only logged here and the request is dropped.
    if (!service) {
        JLog::E(std::string(NO_LOCAL_FILES) + ", file " + info.ReqInfo.second, "Request");
        return;
    }
    // The info is moved away here, so the log above has to read it first.
    service->GetSingleLocalFile(std::move(info));
}

void ServiceCalls::MultiFile(IResLocalFiles* service, MsgResMuitiFilesInfo info) {
    if (!service) {
        JLog::E(NO_LOCAL_FILES, "Request");
        return;
    }
    service->GetMultiLocalFiles(std::move(info));
}

}  // namespace Qel
