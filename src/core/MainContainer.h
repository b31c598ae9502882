// MainContainer: the process-wide service container. Services are registered by
// interface type, as instances or as factories made on first resolve. The subsystems
// that implement a service add a registration step (AddRegistration) at start-up; the
// container runs these steps when it is first created (at once when it already exists).
// Resolving a service nobody registered fails with "<interface> is not available yet".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Result.h"

namespace Qel {

class MainContainer {
public:
    using Registration = std::function<void(MainContainer&)>;

    static MainContainer& Instance();

    // A registration step of a later subsystem (the HTTP service, the local-file service).
    static void AddRegistration(Registration step);

    template <class TInterface>
    void RegisterInstance(std::shared_ptr<TInterface> instance) {
        Slot& s = mSlots[std::type_index(typeid(TInterface))];
        s.instance = std::move(instance);
        s.factory = nullptr;
    }
    // One instance made by `factory` on first resolve and kept.
    template <class TInterface>
    void RegisterFactory(std::function<std::shared_ptr<TInterface>()> factory) {
        Slot& s = mSlots[std::type_index(typeid(TInterface))];
        s.instance.reset();
        s.factory = [f = std::move(factory)]() -> std::shared_ptr<void> { return f(); };
    }
    template <class TInterface>
    Eng::Result<std::shared_ptr<TInterface>> Resolve() {
        auto any = ResolveSlot(typeid(TInterface));
        if (!any.ok()) return Eng::Fail(any.error());
        return std::static_pointer_cast<TInterface>(any.value());
    }
    // Resolve, logging the failure and giving null.
    template <class TInterface>
    std::shared_ptr<TInterface> Get() {
        auto r = Resolve<TInterface>();
        if (r.ok()) return r.value();
        LogMissing(r.error());
        return nullptr;
    }
    template <class TInterface>
    bool Has() const {
        auto it = mSlots.find(std::type_index(typeid(TInterface)));
        return it != mSlots.end() && (it->second.instance || it->second.factory);
    }

    // Drops every service and runs the registration steps again (tests).
    void ResetForTests();
    // Forgets the registration steps (tests).
    static void ClearRegistrationsForTests();

    // The readable name of a type ("Qel::INetworkService" shows as "INetworkService").
    static std::string TypeName(const std::type_info& type);

private:
    struct Slot {
        std::shared_ptr<void> instance;                  // the service, once made
        std::function<std::shared_ptr<void>()> factory;  // makes it on first resolve
    };
    MainContainer();
    Eng::Result<std::shared_ptr<void>> ResolveSlot(const std::type_info& type);
    static void LogMissing(const std::string& error);

    std::map<std::type_index, Slot> mSlots;  // by interface type
};

}  // namespace Qel
