// Platform::SecretServiceStore: the credential store over the desktop's secret service
// (libsecret). It is used only when a session bus is there and a secret service answers
// on it; otherwise every call reports "not kept".
#pragma once

#include "src/platform/desktop/ICredentialStore.h"

namespace Platform {

class SecretServiceStore final : public ICredentialStore {
public:
    bool Available() override;
    bool Store(const std::string& account, const std::string& secret) override;
    std::optional<std::string> Lookup(const std::string& account) override;
    void Clear(const std::string& account) override;

    static constexpr const char* SCHEMA_NAME = "org.qel.AccountLogin";

private:
    std::optional<bool> mAvailable;  // asked once per run
};

}  // namespace Platform
