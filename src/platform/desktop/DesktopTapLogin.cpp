// Platform::DesktopTapLogin: development tokens, the remembered player and the panel.
#include "src/platform/desktop/DesktopTapLogin.h"

#include <nlohmann/json.hpp>

#include "engine/io/DevLoginToken.h"
#include "engine/io/KeyValueStore.h"
#include "src/core/JLog.h"
#include "src/core/UIManager.h"
#include "src/data/AesEncryptUtil.h"
#include "src/platform/desktop/UIDevLoginPanel.h"

namespace Platform {

namespace {
// Signs a desktop player in with locally made tokens and remembers them between runs. Login opens
// a panel whose entered name goes to SignIn, which makes the token and stores the kid and name,
// encrypted, under STORE_KEY. GetCurrentAccessToken and FetchProfile read that record back through
// ReadRemembered, and Logout deletes it.
constexpr const char* TAG = "TapLogin";
}

void DesktopTapLogin::Init(const std::string&, bool, bool) {}

// Gives a record only when it decrypts, parses and has a non-empty kid and name; otherwise the
// player counts as not signed in.
std::optional<DesktopTapLogin::Remembered> DesktopTapLogin::ReadRemembered() {
    const std::string stored = Eng::KeyValueStore::Instance().GetString(STORE_KEY, "");
    if (stored.empty()) return std::nullopt;
    auto plain = AesEncryptUtil::Decrypt(stored, AesEncryptUtil::Key);
    if (!plain.ok()) {
        Qel::JLog::E("the remembered login cannot be read: " + plain.error(), TAG);
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value, which is not an object and
    // fails the next check.
    auto json = nlohmann::json::parse(plain.value(), nullptr, false);
    // The null default makes a missing field fail the string test instead of throwing.
    if (!json.is_object() || !json.value("kid", nlohmann::json()).is_string() ||
        !json.value("name", nlohmann::json()).is_string()) {
        Qel::JLog::E("the remembered login is damaged", TAG);
        return std::nullopt;
    }
    Remembered r{json["kid"].get<std::string>(), json["name"].get<std::string>()};
    if (r.kid.empty() || r.name.empty()) return std::nullopt;
    return r;
}

void DesktopTapLogin::GetCurrentAccessToken(TokenAction done) {
    std::shared_ptr<TapAccessToken> token;
    if (auto r = ReadRemembered()) {
        // The MAC key is not in the stored record, so it is derived again from kid and name; if
        // that fails, done receives null.
        auto mac = Eng::DevLoginToken::MacKey(r->kid, r->name);
        if (mac.ok()) token = std::make_shared<TapAccessToken>(TapAccessToken{r->kid, mac.value()});
    }
    if (done) done(token);
}

std::shared_ptr<TapAccessToken> DesktopTapLogin::SignIn(const std::string& profileName, std::string* error) {
    auto made = Eng::DevLoginToken::Make(profileName);
    if (!made.ok()) {
        if (error) *error = made.error();
        return nullptr;
    }
    const std::string json = nlohmann::json{{"kid", made.value().kid}, {"name", profileName}}.dump();
    auto& store = Eng::KeyValueStore::Instance();
    store.SetString(STORE_KEY, AesEncryptUtil::Encrypt(json, AesEncryptUtil::Key));
    // A failed save is only logged: the token is still returned and the sign-in succeeds.
    if (auto st = store.Save(); !st.ok())
        Qel::JLog::E("the signed-in player is not remembered: " + st.error(), TAG);
    return std::make_shared<TapAccessToken>(TapAccessToken{made.value().kid, made.value().macKey});
}

void DesktopTapLogin::Login(TokenAction onSuccess, ErrorAction onError) {
    if (!Eng::DevLoginToken::Enabled()) {
        if (onError) onError(TapError{true, DEV_LOGIN_OFF, "开发登录未开启"});
        return;
    }
    auto data = std::make_shared<UIDevLoginPanelData>();
    // Both callbacks are captured by value because the panel calls back after Login has returned.
    data->OnSignIn = [onSuccess, onError](const std::string& name) {
        std::string error;
        auto token = SignIn(name, &error);
        if (token) {
            if (onSuccess) onSuccess(token);
        } else if (onError) {
            onError(TapError{false, 0, error});
        }
    };
    data->OnCancel = [onError] {
        if (onError) onError(TapError{true, TapError::CANCELLED, "登录取消"});
    };
    // Open comes first in the condition, so the panel opens even when no error callback was given.
    if (!Qel::UIManager::Open(PANEL, data, Eng::UILayer::Popup) && onError)
        onError(TapError{false, 0, "the development login panel is missing"});
}

void DesktopTapLogin::FetchProfile(ProfileAction done) {
    std::shared_ptr<TapProfile> profile;
    if (auto r = ReadRemembered()) profile = std::make_shared<TapProfile>(TapProfile{r->name});
    if (done) done(profile);
}

void DesktopTapLogin::Logout() {
    auto& store = Eng::KeyValueStore::Instance();
    store.DeleteKey(STORE_KEY);
    // A failed save is logged and the caller is not told.
    if (auto st = store.Save(); !st.ok()) Qel::JLog::E("the logout is not saved: " + st.error(), TAG);
}

}  // namespace Platform
