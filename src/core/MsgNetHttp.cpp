// MsgNetHttp: field storage, the failure dispatcher and owner binding.
#include "src/core/MsgNetHttp.h"

#include <charconv>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/panels/UIPanel.h"
#include "src/core/INetworkService.h"
#include "src/core/JLog.h"
#include "src/data/AesEncryptUtil.h"

namespace Qel {

// Builds one request's business fields and wraps its callbacks. Fields stay in a list searched
// linearly, so insertion order survives and a repeated key overwrites in place: a, b, then a again
// still gives a, b. The failure wrapper and the owner check share the bound owner, so a late
// answer finds out at call time whether anyone still wants it. Sending requires a request held by
// shared_ptr.
MsgNetHttp& MsgNetHttp::AddBussionInfo(std::string key, std::string_view value) {
    if (!BusinessInfo) BusinessInfo.emplace();
    for (auto& [k, v] : *BusinessInfo) {
        if (k == key) {
            v = std::string(value);
            return *this;
        }
    }
    BusinessInfo->emplace_back(std::move(key), std::string(value));
    return *this;
}

MsgNetHttp& MsgNetHttp::AddBussionInfo(std::string key, const char* value) {
    return AddBussionInfo(std::move(key), std::string_view(value ? value : ""));
}

// The encrypted text is copied into the field before the full expression ends, so passing a view
// of it is enough.
MsgNetHttp& MsgNetHttp::AddEncrypJson(std::string key, std::string_view json) {
    return AddBussionInfo(std::move(key),
                          std::string_view(AesEncryptUtil::Encrypt(json, AesEncryptUtil::Key)));
}

// The pointer aims into the field list: adding another field may reallocate the list and leave it
// dangling.
const std::string* MsgNetHttp::GetBussionInfo(std::string_view key) const {
    if (!BusinessInfo) return nullptr;
    for (const auto& [k, v] : *BusinessInfo)
        if (k == key) return &v;
    return nullptr;
}

MsgNetHttp& MsgNetHttp::SetActionFail(std::function<void(int code, const std::string& msg)> action) {
    // ActionFinish is looked up when the failure arrives, so SetActionFinish may be called before
    // or after this. Without this wrapper a failure runs no finish action.
    ActionFail = [this, action = std::move(action)](int code, const std::string& msg) {
        if (IsOwnerGone()) return;
        if (action) action(code, msg);
        if (ActionFinish) ActionFinish();
    };
    return *this;
}

MsgNetHttp& MsgNetHttp::SetActionFinish(FinishAction action) {
    ActionFinish = std::move(action);
    return *this;
}

MsgNetHttp& MsgNetHttp::SetAutoRetry(int retryNum) {
    RetryNum = retryNum;
    return *this;
}

MsgNetHttp& MsgNetHttp::BindMono(Eng::Component* owner) {
    // A null owner leaves the request unbound, so its callbacks are not dropped.
    if (!owner) return *this;
    if (owner->node()) ReqKey = owner->node()->Name();
    mMono = owner;
    IsBindMono = true;
    return *this;
}

void MsgNetHttp::Send(INetworkService& service) {
    std::shared_ptr<MsgNetHttp> self = weak_from_this().lock();
    if (!self) {
        // A request made on the stack cannot be kept by the service while it runs.
        JLog::E("MsgNetHttp must be made with MsgNetHttp::Create to be sent, cmd " + std::to_string(Cmd),
                "MsgNetHttp");
        return;
    }
    service.RequestHttp(std::move(self));
}

// An ancestor queued for destruction counts too, since the owner goes with it although its own
// flag may be unset.
bool MsgNetHttp::IsOwnerGone() const {
    if (!IsBindMono) return false;
    const Eng::Component* owner = mMono.Get();
    if (!owner || owner->IsDestroyPending()) return true;
    for (const Eng::Node* n = owner->node(); n; n = n->Parent())
        if (n->IsDestroyPending()) return true;
    if (const auto* panel = dynamic_cast<const Eng::UIPanel*>(owner)) return panel->IsClosed();
    return false;
}

std::string MsgNetHttp::FloatText(double v) {
    char buf[64];
    // Without a precision to_chars writes the shortest text that reads back to the same value:
    // 2.50 gives "2.5", 3.0 gives "3".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return std::to_string(v);
    return std::string(buf, end);
}

bool MsgNetHttp::IsEmptyAnswer(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return true;
    const auto last = text.find_last_not_of(" \t\r\n");
    // For " null\n" first is 1 and last is 4, so the four characters "null" are compared.
    return text.substr(first, last - first + 1) == "null";
}

}  // namespace Qel
