// NetworkService: the in-flight table, the transfer of one request with its attempts and
// answer check, and the common parameters and header.
#include "src/net/NetworkService.h"

#include <cctype>
#include <ctime>
#include <utility>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Platform.h"
#include "engine/core/tween/Tween.h"
#include "engine/io/Crypto.h"
#include "engine/io/FormEncoder.h"
#include "engine/io/KeyValueStore.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IBridgeInfo.h"
#include "src/core/IDisposable.h"
#include "src/core/JLog.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/data/JResponse.h"
#include "src/data/RecordJson.h"
#include "src/net/Api.h"

namespace Qel {

namespace {

constexpr const char* TAG = "NetworkService";

// The logged-in player, or null.
std::shared_ptr<JUserInfo> LoggedInUser() {
    auto temp = GlobalGameData::TempData();
    if (!temp || !temp->IsLogin()) return nullptr;
    return temp->UserInfo;
}

bool IsBlankOrNull(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return true;
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1) == "null";
}

bool IsDeviceId(std::string_view id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

// [SECTION] One request's transfer

// The running transfer of one request: its attempts, the answer check between attempts
// and the final dispatch. The request and its transfer hold each other (MsgNetHttp::
// Disposable) until the request ends or is disposed; then the request lets go.
class HttpTransfer final : public IDisposable, public std::enable_shared_from_this<HttpTransfer> {
public:
    HttpTransfer(std::weak_ptr<NetworkService> service, std::shared_ptr<MsgNetHttp> msg)
        : mService(std::move(service)), mMsg(std::move(msg)) {}

    // Leaves the in-flight table and sends the first attempt.
    void Start() {
        if (mDisposed || !mMsg) return;
        if (auto service = mService.lock()) service->Forget(*mMsg);
        Attempt();
    }

    void Dispose() override {
        if (mDisposed) return;
        mDisposed = true;
        if (mHttpId != 0) Eng::HttpClient::Instance().Cancel(mHttpId);
        mHttpId = 0;
        if (mRetryTimer) mRetryTimer->Kill();
        mRetryTimer.reset();
        if (mMsg) {
            if (auto service = mService.lock()) service->Forget(*mMsg);
        }
        mMsg.reset();
    }

private:
    void Attempt() {
        auto service = mService.lock();
        if (!service || !mMsg) return;
        ++mAttempts;
        Eng::HttpRequest req;
        req.method = "POST";
        req.url = Api::ServerAddr + "?" + service->GetCommonPara(*mMsg);
        req.headers = service->GetHeader();
        if (mMsg->BusinessInfo) req.body = Eng::FormEncoder::Encode(*mMsg->BusinessInfo);
        req.timeoutSeconds = NetworkService::TIMEOUT_SECONDS;
        const auto user = LoggedInUser();
        mSentToken = user ? user->token : std::string();
        req.onDone = [self = shared_from_this()](Eng::HttpResponse& resp) { self->OnDone(resp); };
        mHttpId = Eng::HttpClient::Instance().Send(std::move(req));
    }

    void OnDone(Eng::HttpResponse& resp) {
        mHttpId = 0;
        if (mDisposed || !mMsg) return;
        if (!resp.ok()) {
            std::string error = resp.ErrorText();
            if (!resp.body.empty()) error += " " + resp.body;
            OnAttemptFailed(error);
            return;
        }
        if (mMsg->RetryNum > 0 && mMsg->CurrRetryNum < mMsg->RetryNum) {
            // The answer check: a rejected answer counts as a failed attempt. The answer
            // of the last allowed attempt always passes.
            ++mMsg->CurrRetryNum;
            int code = 0;
            std::string msg = MsgNetHttp::EMPTY_RESPONSE;
            if (!IsBlankOrNull(resp.body)) {
                auto parsed = RecordJson::FromJson<JResponse<>>(resp.body);
                if (!parsed.ok()) {
                    // Not JSON at all: another attempt would not make it JSON.
                    EndWithFailure(parsed.error());
                    return;
                }
                code = parsed.value().code;
                msg = parsed.value().msg;
            }
            // A throttled answer ends the request at once: retrying would only prolong
            // the wait the server asked for.
            if (code != Api::CODE_SUCCESS && code != Api::CODE_THROTTLED) {
                JLog::E("返回数据出现错误：" + msg + "，手动调用onError进行重试，次数：" +
                            std::to_string(mMsg->CurrRetryNum),
                        TAG);
                OnAttemptFailed("手动抛出错误：" + msg);
                return;
            }
        }
        Deliver(resp.body);
    }

    void OnAttemptFailed(const std::string& error) {
        if (mMsg->RetryNum > 0 && mAttempts < mMsg->RetryNum) {
            JLog::E("OnErrorRetry出现错误了，0.1秒后开始重试:" + error, TAG);
            std::weak_ptr<HttpTransfer> weak = weak_from_this();
            mRetryTimer = Eng::Tween::DelayedCall(NetworkService::RETRY_DELAY_SECONDS, [weak] {
                              if (auto self = weak.lock()) {
                                  self->mRetryTimer.reset();
                                  if (!self->mDisposed) self->Attempt();
                              }
                          })->SetUpdate(true);
            return;
        }
        EndWithFailure(error);
    }

    void EndWithFailure(const std::string& error) {
        auto msg = std::move(mMsg);
        if (auto service = mService.lock()) service->Forget(*msg);
        JLog::E("请求错误DoOnError返回:\n" + error, TAG);
        msg->Fail(NetworkService::TRANSPORT_FAIL_CODE, error);
        JLog::E("onError异常：" + error, TAG);
    }

    void Deliver(const std::string& text) {
        auto msg = std::move(mMsg);
        bool sessionGone = false;
        if (!IsBlankOrNull(text)) {
            auto parsed = RecordJson::FromJson<JResponse<>>(text);
            sessionGone = parsed.ok() && parsed.value().code == Api::CODE_LOGIN_AGAIN;
        }
        // The server no longer knows the session this request carried: forget the player
        // (unless a newer login replaced that session meanwhile) so the home screen logs in again.
        bool showLogin = false;
        if (sessionGone) {
            auto temp = GlobalGameData::TempData();
            const bool sameSession = !temp || !temp->UserInfo || temp->UserInfo->token == mSentToken;
            if (sameSession) {
                if (temp) temp->UserInfo.reset();
                showLogin = true;
            }
        }
        if (msg->ActionSuc) msg->ActionSuc(text);
        if (showLogin) MsgCenter::Instance().SendMsg(EventUI::UIShowLogin);
    }

    std::weak_ptr<NetworkService> mService;  // for the in-flight table
    std::shared_ptr<MsgNetHttp> mMsg;        // the request; null once it ended or was disposed
    Eng::TweenPtr mRetryTimer;               // the 0.1 s wait before the next attempt
    uint64_t mHttpId = 0;                    // the attempt in transfer; 0 when none
    int mAttempts = 0;                       // attempts sent so far
    std::string mSentToken;                  // session token the current attempt carried
    bool mDisposed = false;                  // Dispose was called
};

// [SECTION] The service

void NetworkService::RequestHttp(std::shared_ptr<MsgNetHttp> msg) {
    if (!msg) return;
    auto& table = mConnectingMap[msg->ReqKey];
    if (table.count(msg->Cmd)) return;  // the same command of the same owner is still waiting
    table[msg->Cmd] = msg;
    auto transfer = std::make_shared<HttpTransfer>(weak_from_this(), msg);
    msg->Disposable = transfer;
    // The transfer starts at the next frame, so that an owner hidden or closed in this
    // frame can still stop it.
    Eng::MainThreadQueue::Post([transfer] { transfer->Start(); });
}

void NetworkService::CancelAllRequest(const std::string& reqKey) {
    auto it = mConnectingMap.find(reqKey);
    if (it == mConnectingMap.end()) return;
    auto waiting = it->second;  // disposing removes entries
    for (auto& [cmd, msg] : waiting)
        if (msg && msg->Disposable) msg->Disposable->Dispose();
    // A disposed request will never start: its entry must not hold back the next request
    // for the same command.
    if (auto again = mConnectingMap.find(reqKey); again != mConnectingMap.end()) again->second.clear();
}

void NetworkService::Clear(const std::string& reqKey) {
    if (!mConnectingMap.count(reqKey)) return;
    CancelAllRequest(reqKey);
    mConnectingMap.erase(reqKey);
}

void NetworkService::Forget(const MsgNetHttp& msg) {
    auto it = mConnectingMap.find(msg.ReqKey);
    if (it == mConnectingMap.end()) return;
    auto entry = it->second.find(msg.Cmd);
    if (entry != it->second.end() && entry->second.get() == &msg) it->second.erase(entry);
}

int NetworkService::InFlightCount(const std::string& reqKey) const {
    auto it = mConnectingMap.find(reqKey);
    return it == mConnectingMap.end() ? 0 : static_cast<int>(it->second.size());
}

std::string NetworkService::GetCommonPara(const MsgNetHttp& msg) const {
    const auto user = LoggedInUser();
    std::string subChannel, versionCode;
    auto& container = MainContainer::Instance();
    if (container.Has<IBridgeInfo>()) {
        if (auto bridge = container.Get<IBridgeInfo>()) {
            subChannel = bridge->GetSubChannel();
            versionCode = bridge->GetVersionCode();
        }
    }
    std::string q;
    Eng::FormEncoder::Append(q, "cmd", std::to_string(msg.Cmd));
    Eng::FormEncoder::Append(q, "uid", user ? std::to_string(user->uid) : std::string());
    Eng::FormEncoder::Append(q, "nid", std::to_string(Constant::NOVELID));
    Eng::FormEncoder::Append(q, "lineid", std::to_string(Api::LineID));
    Eng::FormEncoder::Append(q, "pl", std::to_string(pl));
    Eng::FormEncoder::Append(q, "chl", Constant::CHL());
    Eng::FormEncoder::Append(q, "sc", subChannel);
    Eng::FormEncoder::Append(q, "vn", Eng::Platform::Get()->AppVersionName());
    Eng::FormEncoder::Append(q, "vc", versionCode);
    Eng::FormEncoder::Append(q, "time", std::to_string(static_cast<long long>(std::time(nullptr))));
    Eng::FormEncoder::Append(q, "demo", std::to_string(Constant::SteamDemo));
    Eng::FormEncoder::Append(q, "deb", std::to_string(Api::DebugMode));
    return q;
}

Eng::HttpHeaders NetworkService::GetHeader() const {
    Eng::HttpHeaders headers;
    headers.emplace_back("User-Agent", std::string(USER_AGENT_PREFIX) + DeviceId() + USER_AGENT_SUFFIX);
    if (auto user = LoggedInUser(); user && !user->token.empty())
        headers.emplace_back("Authorization", "Bearer " + user->token);
    return headers;
}

std::string NetworkService::DeviceId() const {
    if (!mDeviceId.empty()) return mDeviceId;
    auto& store = Eng::KeyValueStore::Instance();
    std::string id = store.GetString(DEVICE_ID_KEY);
    if (!IsDeviceId(id)) {
        id = Eng::Crypto::Hex(Eng::Crypto::RandomBytes(16));
        store.SetString(DEVICE_ID_KEY, id);
        if (auto saved = store.Save(); !saved) JLog::E("device id not stored: " + saved.error(), TAG);
    }
    mDeviceId = id;
    return id;
}

}  // namespace Qel
