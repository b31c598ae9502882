// INetworkService: the HTTP command transport as panels and helpers see it. Requests are
// tracked per request key (the owner's name) so a hidden or closed panel can cancel its own.
#pragma once

#include <memory>
#include <string>

namespace Qel {

class MsgNetHttp;

class INetworkService {
public:
    virtual ~INetworkService() = default;
    // Registers and starts the request.
    virtual void RequestHttp(std::shared_ptr<MsgNetHttp> msg) = 0;
    // Disposes the transfer of every request in the key's in-flight table; nothing when
    // the key has none.
    virtual void CancelAllRequest(const std::string& reqKey) = 0;
    // CancelAllRequest(reqKey), then forgets the key's table.
    virtual void Clear(const std::string& reqKey) = 0;
};

}  // namespace Qel
