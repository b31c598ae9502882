// InstallNetService: start-up wiring of the HTTP service: registers one NetworkService as
// INetworkService, and fills the start-up points that set the server address and read the
// production address in force (Api::OUT_SERVER).
#pragma once

namespace Qel {

// Call once before GameEntry runs.
void InstallNetService();

}  // namespace Qel
