// RequestAna: building, signing and sending the attribution report.
#include "src/net/RequestAna.h"

#include <ctime>

#include "engine/core/Platform.h"
#include "engine/io/FormEncoder.h"
#include "engine/io/Http.h"
#include "src/core/IBridgeInfo.h"
#include "src/core/JLog.h"
#include "src/core/MainContainer.h"
#include "src/data/AesEncryptUtil.h"
#include "src/net/NetworkService.h"

namespace Qel {

namespace {

// Builds a signed parameter text and sends it as a single GET, with no retry. RegisterOaid
// collects the device values, BuildParams turns them into the text, and the settings then decide
// whether it is sent or only logged.
constexpr const char* TAG = "RequestAna";

// Without a bridge the result is empty, and the report is still built, with blank idfa and oaid
// values.
std::string Oaid() {
    auto& container = MainContainer::Instance();
    if (!container.Has<IBridgeInfo>()) return "";
    auto bridge = container.Get<IBridgeInfo>();
    return bridge ? bridge->GetOaid() : "";
}

}  // namespace

// Field order and separators are part of the signed text, so changing either changes the digest.
// With os "Android", timestamp 1700000000 and uid 7, the end reads
// "os=Androidtimestamp=1700000000&userid=7&sign=" plus the digest.
std::string RequestAna::BuildParams(const std::string& action, int uid, const std::string& oaid,
                                    const std::string& oaidAgain, const std::string& model,
                                    const std::string& os, long long timestamp) {
    using Eng::FormEncoder;
    std::string text;
    text += "action=" + FormEncoder::Escape(action) + "&";
    text += "appid=" + FormEncoder::Escape(APP_ID) + "&";
    text += "idfa=" + FormEncoder::Escape(oaid) + "&";
    text += "model=" + FormEncoder::Escape(model) + "&";
    text += "oaid=" + FormEncoder::Escape(oaidAgain) + "&";
    text += "os=" + FormEncoder::Escape(os);
    text += "timestamp=" + FormEncoder::Escape(std::to_string(timestamp)) + "&";
    text += "userid=" + FormEncoder::Escape(std::to_string(uid)) + "&";
    // The right-hand side is evaluated before the append, so the digest covers everything up to
    // the "&" after userid, but not "sign=" itself. The key goes in unescaped and enters only the
    // digest, never the text.
    text += "sign=" + AesEncryptUtil::Md5Sum(text + SIGN_KEY);
    return text;
}

void RequestAna::RegisterOaid(const std::string& action, int uid) {
    JLog::I("开始统计注册的情况", TAG);
    const std::string oaid = Oaid();
    JLog::I("idfa：" + oaid, TAG);
    const auto platform = Eng::Platform::Get();
    const std::string text = BuildParams(action, uid, oaid, Oaid(), platform->DeviceModel(),
                                         platform->OSName(), static_cast<long long>(std::time(nullptr)));
    // Tested after BuildParams so that the log shows the complete text, even when the key is
    // empty.
    if (ADDRESS.empty() || SIGN_KEY.empty()) {
        JLog::I("no attribution service configured; report not sent: " + text, TAG);
        return;
    }
    Eng::HttpRequest req;
    req.method = "GET";
    // No separator is added here, so ADDRESS must already end with the one that introduces the
    // query, such as "?".
    req.url = ADDRESS + text;
    req.timeoutSeconds = NetworkService::TIMEOUT_SECONDS;
    // Captures nothing, so the answer may arrive long after RegisterOaid has returned.
    req.onDone = [](Eng::HttpResponse& resp) {
        if (resp.ok()) return;
        std::string error = resp.ErrorText();
        if (!resp.body.empty()) error += " " + resp.body;
        JLog::E("请求错误DoOnError返回:\n" + error, TAG);
        JLog::E("onError异常：" + error, TAG);
    };
    Eng::HttpClient::Instance().Send(std::move(req));
}

}  // namespace Qel
