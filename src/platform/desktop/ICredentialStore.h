// Platform::ICredentialStore: the platform's protected credential storage, where the
// remembered account password lives. When no protected storage answers, nothing secret
// is stored anywhere: Available() is false and Store does nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Platform {

class ICredentialStore {
public:
    virtual ~ICredentialStore() = default;
    // True when the protected storage answers.
    virtual bool Available() = 0;
    // Keeps `secret` for `account`, replacing an earlier one; false when not kept.
    virtual bool Store(const std::string& account, const std::string& secret) = 0;
    // The secret kept for `account`, if any.
    virtual std::optional<std::string> Lookup(const std::string& account) = 0;
    virtual void Clear(const std::string& account) = 0;

    // The store of the run: the installed one, else the desktop secret service.
    static ICredentialStore& Current();
    static void Install(std::shared_ptr<ICredentialStore> store);
};

}  // namespace Platform
