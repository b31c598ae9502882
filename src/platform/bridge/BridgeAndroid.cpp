// Platform::BridgeAndroid: the "a_" calls.
#include "src/platform/bridge/BridgeAndroid.h"

#include "src/core/EventUI.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"

namespace Platform {

namespace {
// Turns bridge operations into calls by name on the app's Java object. The constructor takes the
// Java side and creates that object; later operations go through Call, and As reads the typed
// answer from the variant it returns. When the answer holds another type, As gives the caller's
// default, so a failed query ends in a plain value instead of an exception.
template <class T>
T As(const JavaValue& v, T def) {
    // The held type must match exactly: an int32_t read as int64_t gives def, with no conversion.
    // The result type passed to Call must therefore fit T.
    if (const T* p = std::get_if<T>(&v)) return *p;
    return def;
}
}  // namespace

BridgeAndroid::BridgeAndroid() : mJava(IJavaCalls::Current()) {
    // The Java side is fetched once, here; one installed later is not seen by this object.
    if (mJava) mJava->NewObject(CLASS_NAME);
}

JavaValue BridgeAndroid::Call(const char* method, eJavaType result, std::vector<JavaValue> args) {
    // Without a Java side the operation is logged and skipped, and a default-built value is
    // returned.
    if (!mJava) {
        Qel::JLog::W(std::string("no Java side for ") + method, "BridgeAndroid");
        return {};
    }
    return mJava->CallStatic(CLASS_NAME, INSTANCE_FIELD, method, result, args);
}

void BridgeAndroid::joinQQGroup(const std::string& key, const std::string& uin) {
    Call(JOIN_QQGROUP, eJavaType::Void, {key, uin});
}
void BridgeAndroid::openQQ(const std::string& qq) {
    Call(OPEN_QQ, eJavaType::Void, {qq});
}
void BridgeAndroid::OpenBrowseUrl(const std::string& url) {
    Call(OPEN_BROWSEURL, eJavaType::Void, {url});
}
void BridgeAndroid::OpenScore(const std::string& url) {
    Call(OPEN_SCORE, eJavaType::Void, {url});
}
void BridgeAndroid::login() {
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::TapLogin);
}
void BridgeAndroid::logout() {
    Call(LOGOUT, eJavaType::Void);
}
void BridgeAndroid::accoutManager() {
    Call(ACCOUNT_MANAGER, eJavaType::Void);
}
void BridgeAndroid::exit(bool showTip) {
    Call(EXIT, eJavaType::Void, {showTip});
}
bool BridgeAndroid::hasNotch() {
    return As<bool>(Call(HAS_NOTCH, eJavaType::Boolean), false);
}
void BridgeAndroid::showAD(const std::string& sceneType) {
    Call(SHOW_AD, eJavaType::Void, {sceneType});
}
void BridgeAndroid::share(const std::string& json) {
    Call(SHARE, eJavaType::Void, {json});
}
std::string BridgeAndroid::getVersionCode() {
    // The default is 0, so the text is "0" and not empty when no int comes back.
    return std::to_string(As<int32_t>(Call(GET_VERSION_CODE, eJavaType::Int), 0));
}
void BridgeAndroid::showFaq() {
    Call(SHOW_FAQ, eJavaType::Void);
}
void BridgeAndroid::showMain() {
    Call(SHOW_MAIN, eJavaType::Void);
}
int64_t BridgeAndroid::getFreeSpace() {
    // -1 means that no long came back, which keeps it apart from a real 0.
    return As<int64_t>(Call(GET_FREE_SPACE, eJavaType::Long), -1);
}
std::string BridgeAndroid::getAssetsString(const std::string&) {
    // The Java method reads its one packed file itself: the path is not passed.
    return As<std::string>(Call(GET_ASSETS_STRING, eJavaType::String), "");
}
std::string BridgeAndroid::getSubChannel() {
    // Bridge::GetSubChannel does not cache the empty default, so it asks again later.
    return As<std::string>(Call(GET_SUB_CHANNEL, eJavaType::String), "");
}
std::string BridgeAndroid::getOaid() {
    return As<std::string>(Call(GET_OAID, eJavaType::String), "");
}
std::string BridgeAndroid::extMethod(int type, const std::string& para) {
    // The explicit int32_t selects the variant's 32-bit integer, the size of a Java int.
    return As<std::string>(Call(EXT_METHOD, eJavaType::String, {int32_t{type}, para}), "");
}

}  // namespace Platform
