// MainContainer: typed slots and the start-up registration steps.
#include "src/core/MainContainer.h"

#include <cxxabi.h>

#include <cstdlib>
#include <vector>

#include "src/core/JLog.h"

namespace Qel {

namespace {

// A function-local static is built on first use, so steps can be added from other files' static
// initialisers, whatever their order.
std::vector<MainContainer::Registration>& Steps() {
    static std::vector<MainContainer::Registration> steps;
    return steps;
}

bool& Created() {
    static bool created = false;
    return created;
}

}  // namespace

MainContainer::MainContainer() = default;

MainContainer& MainContainer::Instance() {
    static MainContainer* instance = [] {
        auto* c = new MainContainer();  // lives for the whole run, like every manager
        Created() = true;
        const auto steps = Steps();  // a step may add further steps
        for (const auto& step : steps) step(*c);
        return c;
    }();
    return *instance;
}

void MainContainer::AddRegistration(Registration step) {
    if (!step) return;
    // A step added early waits in the list for the first Instance() call; one added later also
    // runs at once on the existing container. An empty step is ignored.
    Steps().push_back(step);
    if (Created()) step(Instance());
}

void MainContainer::ClearRegistrationsForTests() {
    Steps().clear();
}

void MainContainer::ResetForTests() {
    // Drops every service, then repeats the steps in the order they were added. After
    // ClearRegistrationsForTests this leaves the container empty.
    mSlots.clear();
    const auto steps = Steps();
    for (const auto& step : steps) step(*this);
}

Eng::Result<std::shared_ptr<void>> MainContainer::ResolveSlot(const std::type_info& type) {
    auto it = mSlots.find(std::type_index(type));
    if (it != mSlots.end()) {
        Slot& s = it->second;
        // The factory runs on the first lookup and its result is kept, so later lookups share one
        // instance. A factory that returns null is asked again next time.
        if (!s.instance && s.factory) s.instance = s.factory();
        if (s.instance) return s.instance;
    }
    return Eng::Fail(TypeName(type) + " is not available yet");
}

void MainContainer::LogMissing(const std::string& error) {
    JLog::E(error, "MainContainer");
}

std::string MainContainer::TypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates the result with malloc, hence the free below, which accepts null.
    // If it fails, the mangled name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    const auto colon = name.rfind("::");
    // Keeps what follows the last "::": in "Qel::INetworkService" it is at index 3, so the text
    // from index 5 on, "INetworkService", remains.
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

}  // namespace Qel
