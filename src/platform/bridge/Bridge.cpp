// Platform::Bridge: the singleton, the forwarders and the native callbacks.
#include "src/platform/bridge/Bridge.h"

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTree.h"
#include "src/core/JLog.h"
#include "src/data/RecordJson.h"
#include "src/platform/bridge/BridgeAndroid.h"
#include "src/platform/bridge/BridgeIOS.h"
#include "src/platform/bridge/BridgePC.h"

namespace Platform {

namespace {
// Stands between the game and the native side. Outgoing calls go through Impl(), which makes the
// bridge object when no implementation is set yet. Callbacks arrive as text; those for login,
// share and ad status are parsed, checked, given to the virtual hook and then to the listeners.
// ShowAD and Share leave their flag, scene and start time in static fields, because the later
// callbacks take these from there.
constexpr const char* TAG = "Bridge";
}

Bridge* Bridge::Find() {
    for (Eng::Node* root : Eng::SceneTree::Roots()) {
        // A root waiting to be destroyed is skipped, so that callers do not get a bridge about to
        // disappear. The first match in root order wins.
        if (!root || root->IsDestroyPending()) continue;
        if (auto* b = root->GetComponentInChildren<Bridge>(true)) return b;
    }
    return nullptr;
}

Bridge* Bridge::Instance() {
    // Searching first lets a subclass already in the scene serve as the bridge, with its own
    // hooks.
    if (Bridge* b = Find()) return b;
    // A root object is never part of a screen, so it survives every screen change.
    return Eng::Node::Create("Bridge")->AddComponent<Bridge>();
}

std::unique_ptr<IBridge> Bridge::MakeFor(const std::string& osName) {
    // The match is exact and lower-case: "iOS" would fall through to BridgePC.
    if (osName == "ios") return std::make_unique<BridgeIOS>();
    if (osName == "android") return std::make_unique<BridgeAndroid>();
    return std::make_unique<BridgePC>();
}

void Bridge::Awake() {
    // mBridge is static, so a second bridge object keeps the implementation already chosen.
    if (!mBridge) mBridge = MakeFor(Eng::Platform::Get()->OSName());
    // Listeners must be added after Awake, which empties the list.
    mBridgeListener.clear();
}

void Bridge::ResetForTests() {
    mBridge.reset();
    Flag = 0;
    ADSceneType.clear();
    IsNotch.reset();
    versionCode.clear();
    mStartShareTime = 0;
    CurrSubChannel.clear();
    mOaid.clear();
}

// [SECTION] Native callbacks

void Bridge::loginSuc(const std::string& userJson) {
    Qel::JLog::I("回调的登录成功了" + userJson, TAG);
    auto parsed = Qel::RecordJson::FromJson<PUserInfo>(userJson);
    if (!parsed.ok()) {
        Qel::JLog::E("登录信息解析失败：" + parsed.error(), TAG);
        return;
    }
    PUserInfo info = parsed.value();
    // The login type comes from the bridge subclass and replaces any value in the JSON. It is set
    // before the check, the hook and the listeners see the record.
    info.type = GetLoginType();
    if (!info.isNotNull()) return;
    ShowLoginSuc(info);
    // Loops over a copy, so a listener may change the list during its callback without breaking
    // the iteration.
    for (IBridgeListener* l : std::vector<IBridgeListener*>(mBridgeListener))
        if (l) l->LoginSuc(info);
}

void Bridge::hasNotch(const std::string& text) {
    // Only these three spellings mean true; "1" gives false. The result replaces the cached
    // answer, so HasNotch returns it from then on.
    const bool value = text == "true" || text == "True" || text == "TRUE";
    IsNotch = value;
    Qel::JLog::I(std::string("是否是刘海屏：") + (value ? "True" : "False"), TAG);
}

void Bridge::finish(const std::string&) {
    Eng::Platform::Get()->Quit();
}

void Bridge::showOaid(const std::string& oaid) {
    Qel::JLog::I("回调了oaid" + oaid, TAG);
    mOaid = oaid;
}

void Bridge::shareSuc(const std::string& json) {
    // Parsing only tests that the text is readable: no parsed field is used, and the record below
    // takes its flag from the last request.
    auto parsed = Qel::RecordJson::FromJson<PlatParent>(json);
    if (!parsed.ok()) {
        Qel::JLog::E("分享信息解析失败：" + parsed.error(), TAG);
        return;
    }
    PShareInfo info;
    info.flag = Flag;
    if (!info.isNotNull()) return;
    // Exactly three seconds is still too short: a share begun at 10.0 is refused at 13.0 and
    // counted at 13.5. A refused share reaches neither the hook nor the listeners.
    if (Eng::Time::realTime() - mStartShareTime <= static_cast<float>(SHARE_SUC_DURATION)) {
        Qel::JLog::E("分享成功了，但是算失败，时间不够", TAG);
        return;
    }
    ShowShareSuc(info);
    for (IBridgeListener* l : std::vector<IBridgeListener*>(mBridgeListener))
        if (l) l->ShareSuc(info);
}

void Bridge::showADStatus(const std::string& json) {
    auto parsed = Qel::RecordJson::FromJson<PADInfo>(json);
    if (!parsed.ok()) {
        Qel::JLog::E("广告状态解析失败：" + parsed.error(), TAG);
        return;
    }
    PADInfo info = parsed.value();
    // Flag and scene type come from the stored request and replace whatever the JSON held.
    info.flag = Flag;
    info.sceneType = ADSceneType;
    if (!info.isNotNull()) return;
    ShowADStatus(info);
    for (IBridgeListener* l : std::vector<IBridgeListener*>(mBridgeListener))
        if (l) l->ShowADStatus(info);
}

// [SECTION] Forwarders

namespace {
IBridge* Impl() {
    if (!Bridge::mBridge) Bridge::Instance();  // making the object chooses the implementation
    return Bridge::mBridge.get();
}
}  // namespace

std::string Bridge::GetVersionCode() {
    return Impl()->getVersionCode();
}

std::string Bridge::VersionCode() {
    // An empty answer is not kept, so the next call asks again.
    if (versionCode.empty()) versionCode = GetVersionCode();
    return versionCode;
}

std::string Bridge::GetSubChannel() {
    if (!CurrSubChannel.empty()) return CurrSubChannel;
    std::string sc = Impl()->getSubChannel();
    // Only a non-empty answer is cached; an empty one is returned and asked for again next time.
    if (!sc.empty()) CurrSubChannel = sc;
    return sc;
}

bool Bridge::OpenQQGroup(const char* key, const char* uin) {
    // A null pointer becomes an empty string, because building a std::string from null is
    // undefined.
    const std::string k = key ? key : "";
    const std::string u = uin ? uin : "";
    Qel::JLog::I("打开OpenQQGroup：" + k + " " + u, TAG);
    Impl()->joinQQGroup(k, u);
    return true;
}

void Bridge::OpenQQ(const std::string& qq) {
    Impl()->openQQ(qq);
}
void Bridge::OpenScore(const std::string& url) {
    Impl()->OpenScore(url);
}
void Bridge::OpenBrowseUrl(const std::string& url) {
    // An empty link stops here and does not reach the implementation.
    if (url.empty()) return;
    Impl()->OpenBrowseUrl(url);
}
void Bridge::Login() {
    Impl()->login();
}
void Bridge::Logout() {
    Impl()->logout();
}
void Bridge::ShowAccountManager() {
    Impl()->accoutManager();
}
void Bridge::ShowMain() {
    Impl()->showMain();
}
void Bridge::ShowFaq() {
    Impl()->showFaq();
}
void Bridge::Exit(bool showTip) {
    Impl()->exit(showTip);
}

bool Bridge::HasNotch() {
    // The optional tells "not asked yet" from "no notch", so a false answer is cached as well.
    if (IsNotch) return *IsNotch;
    IsNotch = Impl()->hasNotch();
    return *IsNotch;
}

void Bridge::ShowAD(const std::string& sceneType, int flag) {
    // Flag and scene are stored before the call, so they are ready for showADStatus even if the
    // answer comes during it.
    Flag = flag;
    ADSceneType = sceneType;
    Impl()->showAD(sceneType);
}

void Bridge::Share(const std::string& shareJson, int flag) {
    Flag = flag;
    // Taken before the native call, so the time spent inside it counts towards the minimum share
    // duration.
    mStartShareTime = Eng::Time::realTime();
    Impl()->share(shareJson);
}

int64_t Bridge::GetFreeDiskSpace() {
    return Impl()->getFreeSpace();
}
std::string Bridge::GetAndroidAssetsString(const std::string& path) {
    return Impl()->getAssetsString(path);
}
std::string Bridge::ExtMethod(int type, const std::string& para) {
    return Impl()->extMethod(type, para);
}
void Bridge::SetSqlMode(int mode) {
    Impl()->setSqliteMode(mode);
}

}  // namespace Platform
