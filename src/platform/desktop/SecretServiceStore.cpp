// Platform::SecretServiceStore: libsecret calls, and the one check that a secret service
// answers before any of them.
#include "src/platform/desktop/SecretServiceStore.h"

#include <libsecret/secret.h>

#include <cstdlib>

#include "src/core/JLog.h"

namespace Platform {

namespace {
// Keeps account passwords in the desktop secret service through blocking libsecret calls. One
// process-wide slot holds the store in use and is filled on the first request unless a store was
// installed before. Store, Lookup and Clear first ask Available, whose answer is cached in the
// object, so without a service they return at once.
constexpr const char* TAG = "Credentials";

const SecretSchema* Schema() {
    // Static because libsecret gets a pointer to it; the entry with the null name ends the
    // attribute list.
    static const SecretSchema schema = {
        SecretServiceStore::SCHEMA_NAME,
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
    return &schema;
}

std::shared_ptr<ICredentialStore>& Slot() {
    static std::shared_ptr<ICredentialStore> store;
    return store;
}
}  // namespace

ICredentialStore& ICredentialStore::Current() {
    auto& s = Slot();
    if (!s) s = std::make_shared<SecretServiceStore>();
    return *s;
}

// Installing null makes the next Current build the default store. A reference taken from Current
// earlier dangles once the replaced store has no other owner.
void ICredentialStore::Install(std::shared_ptr<ICredentialStore> store) {
    Slot() = std::move(store);
}

bool SecretServiceStore::Available() {
    // A cached false counts too: a service that starts later goes unnoticed by this object.
    if (mAvailable) return *mAvailable;
    // Without a session bus GLib would try to launch one; a run without a desktop session
    // simply has no protected storage.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) {
        Qel::JLog::W("no session bus: the password is not remembered", TAG);
        mAvailable = false;
        return false;
    }
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        Qel::JLog::W(std::string("no secret service: the password is not remembered: ") +
                         (error ? error->message : "unknown"),
                     TAG);
        if (error) g_error_free(error);
        mAvailable = false;
        return false;
    }
    // Only the answer mattered; the caller owns this reference and must drop it.
    g_object_unref(service);
    mAvailable = true;
    return true;
}

bool SecretServiceStore::Store(const std::string& account, const std::string& secret) {
    if (!Available()) return false;
    GError* error = nullptr;
    // The attributes are variadic name and value pairs, so the closing nullptr is required. An
    // item with the same account is overwritten.
    const gboolean ok =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "qel account login", secret.c_str(),
                                   nullptr, &error, "account", account.c_str(), nullptr);
    if (error) {
        Qel::JLog::E(std::string("cannot keep the password: ") + error->message, TAG);
        g_error_free(error);
    }
    return ok;
}

std::optional<std::string> SecretServiceStore::Lookup(const std::string& account) {
    if (!Available()) return std::nullopt;
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(Schema(), nullptr, &error, "account", account.c_str(), nullptr);
    // A password that is simply not there gives null without an error, so only real failures are
    // logged; both end as nullopt.
    if (error) {
        Qel::JLog::E(std::string("cannot read the password: ") + error->message, TAG);
        g_error_free(error);
    }
    if (!found) return std::nullopt;
    // Copied first, because secret_password_free wipes and releases the buffer.
    std::string out = found;
    secret_password_free(found);
    return out;
}

void SecretServiceStore::Clear(const std::string& account) {
    if (!Available()) return;
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "account", account.c_str(), nullptr);
    if (error) g_error_free(error);
}

}  // namespace Platform
