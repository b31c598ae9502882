// A stand-in for the HTTP transport: it keeps the requests it is handed and records the
// cancel and clear calls, so tests can answer a request when and how they like.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/core/INetworkService.h"
#include "src/core/MsgNetHttp.h"

namespace QelTest {

class FakeNetworkService : public Qel::INetworkService {
public:
    void RequestHttp(std::shared_ptr<Qel::MsgNetHttp> msg) override { requests.push_back(std::move(msg)); }
    void CancelAllRequest(const std::string& reqKey) override { cancelled.push_back(reqKey); }
    void Clear(const std::string& reqKey) override { cleared.push_back(reqKey); }

    std::vector<std::shared_ptr<Qel::MsgNetHttp>> requests;  // in the order sent
    std::vector<std::string> cancelled;                      // keys passed to CancelAllRequest
    std::vector<std::string> cleared;                        // keys passed to Clear
};

}  // namespace QelTest
