// MsgNetHttp: one command request to the game server under construction: the command,
// its business fields in insertion order, the success/failure/finish callbacks and the
// retry count. Builders chain; Send hands the request to an INetworkService. A request
// bound to an owner (BindMono) drops every callback once the owner is gone.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/Ref.h"
#include "src/core/IDisposable.h"
#include "src/core/MsgBase.h"
#include "src/core/NetEvent.h"
#include "src/data/JResponse.h"
#include "src/data/RecordJson.h"

namespace Eng {
class Component;
}

namespace Qel {

class INetworkService;

class MsgNetHttp final : public MsgBase, public std::enable_shared_from_this<MsgNetHttp> {
public:
    using SucAction = std::function<void(const std::string& text)>;
    using FailAction = std::function<void(int code, const std::string& msg)>;
    using FinishAction = std::function<void()>;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // Requests live in shared ownership (the service and the transfer keep them).
    static std::shared_ptr<MsgNetHttp> Create(int cmd) { return std::make_shared<MsgNetHttp>(cmd); }
    explicit MsgNetHttp(int cmd) : MsgBase(NetEvent::RequestHttp), Cmd(cmd) {}
    MsgNetHttp(const MsgNetHttp&) = delete;
    MsgNetHttp& operator=(const MsgNetHttp&) = delete;

    std::string ReqKey = "qel";               // owner under which the request is tracked
    int Cmd;                                  // command number
    SucAction ActionSuc;                      // gets the raw answer text after a successful transfer
    FailAction ActionFail;                    // gets failures
    FinishAction ActionFinish;                // after success, or after a failure set through SetActionFail
    std::shared_ptr<IDisposable> Disposable;  // the running transfer; disposing cancels it
    int RetryNum = 0;                         // attempts in all; 0 = one attempt, no retry logic
    int CurrRetryNum = 1;                     // attempts rejected for a server-side error code
    Eng::Ref<Eng::Component> mMono;           // the owner when bound
    bool IsBindMono = false;                  // callbacks dropped once the owner is gone
    std::optional<Fields> BusinessInfo;       // business fields in insertion order; absent until the first

    // Appends a business field; a key given twice keeps its first place and the new value.
    MsgNetHttp& AddBussionInfo(std::string key, std::string_view value);
    // A null text is stored as "".
    MsgNetHttp& AddBussionInfo(std::string key, const char* value);
    MsgNetHttp& AddBussionInfo(std::string key, const std::string& value) {
        return AddBussionInfo(std::move(key), std::string_view(value));
    }
    // Numbers in decimal (floating values without trailing zeros); bools as "True"/"False".
    template <class T>
    requires std::is_arithmetic_v<T> MsgNetHttp& AddBussionInfo(std::string key, T value) {
        return AddBussionInfo(std::move(key), std::string_view(NumberText(value)));
    }
    // The record's JSON (keys in declaration order), encrypted with the data key, as the
    // field `key` ("data" unless another is named).
    template <class T>
    MsgNetHttp& AddEncrypData(const T& record, std::string key = "data") {
        return AddEncrypJson(std::move(key), RecordJson::ToJson(record));
    }
    MsgNetHttp& AddEncrypJson(std::string key, std::string_view json);
    // The stored value, or null.
    const std::string* GetBussionInfo(std::string_view key) const;

    // Success dispatcher for answer data of type T (T = void: the data is not read; the
    // action gets null). The action gets the data, null when absent and not required.
    template <class T>
    MsgNetHttp& SetActionSuc(std::function<void(std::shared_ptr<T>)> action, bool dataNotNull = true);
    MsgNetHttp& SetActionFail(std::function<void(int code, const std::string& msg)> action);
    MsgNetHttp& SetActionFinish(FinishAction action);
    MsgNetHttp& SetAutoRetry(int retryNum);
    // Tracks the request under the owner's object name and drops its callbacks once the
    // owner is destroyed (or, for a panel, closed).
    MsgNetHttp& BindMono(Eng::Component* owner);
    // Hands the request to service.RequestHttp.
    void Send(INetworkService& service);

    // True when bound and the owner is gone (deleted, queued for destruction, closed).
    bool IsOwnerGone() const;
    // Runs the failure path callbacks as the transport does: ActionFail when installed.
    void Fail(int code, const std::string& msg) const {
        if (ActionFail) ActionFail(code, msg);
    }

    // The message of an answer that parses to nothing.
    static constexpr const char* EMPTY_RESPONSE = "response is empty";

private:
    static std::string NumberText(bool v) { return v ? "True" : "False"; }
    template <class T>
    static std::string NumberText(T v) {
        if constexpr (std::is_floating_point_v<T>)
            return FloatText(static_cast<double>(v));
        else
            return std::to_string(v);
    }
    static std::string FloatText(double v);
    static bool IsEmptyAnswer(std::string_view text);
};

template <class T>
MsgNetHttp& MsgNetHttp::SetActionSuc(std::function<void(std::shared_ptr<T>)> action, bool dataNotNull) {
    // The dispatcher lives inside this request and only runs while the request is alive,
    // so it reaches the request through `this`.
    ActionSuc = [this, action = std::move(action), dataNotNull](const std::string& text) {
        if (IsOwnerGone()) return;
        if (IsEmptyAnswer(text)) {
            Fail(0, EMPTY_RESPONSE);
            return;
        }
        std::shared_ptr<T> data;
        int code = 0;
        std::string msg;
        if constexpr (std::is_void_v<T>) {
            auto parsed = RecordJson::FromJson<JResponse<>>(text);
            if (!parsed.ok()) {
                Fail(0, parsed.error());
                return;
            }
            code = parsed.value().code;
            msg = parsed.value().msg;
        } else {
            auto parsed = RecordJson::FromJson<JResponse<T>>(text);
            if (!parsed.ok()) {
                Fail(0, parsed.error());
                return;
            }
            code = parsed.value().code;
            msg = parsed.value().msg;
            data = parsed.value().data;
        }
        if (code != 1 || (dataNotNull && !data)) {
            Fail(code, msg);
            return;
        }
        if (action) action(data);
        if (ActionFinish) ActionFinish();
    };
    return *this;
}

}  // namespace Qel
