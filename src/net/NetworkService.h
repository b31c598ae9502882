// NetworkService: the game server's HTTP transport over Eng::HttpClient. Each request is a
// POST to Api::ServerAddr with the twelve common parameters in the query string, the
// business fields as a form body, the User-Agent header (and, for a logged-in player, the
// session's Bearer token), 15 s per attempt, and the retry rules of MsgNetHttp::RetryNum.
//
// Lifetime: one instance for the run, registered as INetworkService in MainContainer.
// Threads: main thread only; answers arrive from HttpClient::Poll in a later frame.
//
// A request sits in the in-flight table (mConnectingMap) from RequestHttp until its
// transfer starts at the next frame; a second request with the same key and command is
// dropped meanwhile, and CancelAllRequest/Clear stop requests that have not started yet.
// A request already in transfer runs to its end; a bound one whose owner is gone then
// calls nothing.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/io/Http.h"
#include "src/core/INetworkService.h"
#include "src/core/MsgNetHttp.h"

namespace Qel {

class NetworkService final : public INetworkService, public std::enable_shared_from_this<NetworkService> {
public:
    static constexpr int pl = 1;                        // platform code of every request
    static constexpr double TIMEOUT_SECONDS = 15;       // per attempt
    static constexpr float RETRY_DELAY_SECONDS = 0.1f;  // between attempts (real time)
    // Key-value store key of this installation's random identifier.
    static constexpr const char* DEVICE_ID_KEY = "device_id";
    static constexpr const char* USER_AGENT_PREFIX = "QelVantro 0.1;";
    static constexpr const char* USER_AGENT_SUFFIX = ";;;;;;;;";
    // The code of failures the server did not answer: transport errors, error statuses
    // and answers that are not JSON.
    static constexpr int TRANSPORT_FAIL_CODE = 0;

    void RequestHttp(std::shared_ptr<MsgNetHttp> msg) override;
    void CancelAllRequest(const std::string& reqKey) override;
    void Clear(const std::string& reqKey) override;

    // The query string: cmd, uid, nid, lineid, pl, chl, sc, vn, vc, time, demo, deb in this
    // order, each value percent-encoded.
    std::string GetCommonPara(const MsgNetHttp& msg) const;
    // "User-Agent", and "Authorization: Bearer <token>" while a player is logged in.
    Eng::HttpHeaders GetHeader() const;
    // This installation's identifier: 32 lower-case hexadecimal digits (128 random bits)
    // made on first use and kept in the key-value store under DEVICE_ID_KEY.
    std::string DeviceId() const;

    // The requests waiting to start under `reqKey` (tests).
    int InFlightCount(const std::string& reqKey) const;

private:
    friend class HttpTransfer;
    // Takes `msg` out of the in-flight table when it is the entry of its key and command.
    void Forget(const MsgNetHttp& msg);

    // Request key -> command -> the request waiting to start.
    std::map<std::string, std::map<int, std::shared_ptr<MsgNetHttp>>> mConnectingMap;
    mutable std::string mDeviceId;  // cached DeviceId()
};

}  // namespace Qel
