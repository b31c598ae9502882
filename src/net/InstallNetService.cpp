// InstallNetService: the HTTP service's start-up points.
#include "src/net/InstallNetService.h"

#include <memory>

#include "src/core/INetworkService.h"
#include "src/core/MainContainer.h"
#include "src/core/StartupHooks.h"
#include "src/net/Api.h"
#include "src/net/NetworkService.h"

namespace Qel {

// Connects the start-up hooks to Api's static addresses and hands the container a registration
// that creates the NetworkService.
void InstallNetService() {
    auto& hooks = StartupHooks::Get();
    // HttpTransfer reads ServerAddr for each attempt, so a change also reaches the retries of a
    // request already under way.
    hooks.SetServerAddr = [](const std::string& addr) { Api::ServerAddr = addr; };
    hooks.OutServerAddr = [] { return Api::OUT_SERVER; };
    // The service must be owned by a shared_ptr: RequestHttp passes weak_from_this() to the
    // transfer, which sends nothing once that pointer is empty.
    MainContainer::AddRegistration(
        [](MainContainer& c) { c.RegisterInstance<INetworkService>(std::make_shared<NetworkService>()); });
}

}  // namespace Qel
