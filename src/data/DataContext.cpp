// The installed IDataContext and the null-safe accessors the records use.
#include "src/data/IDataContext.h"

namespace Qel {
namespace {
// Holds the one installed context in a function-local static, which Set replaces and the
// forwarding accessors read through Get, answering null or an empty string when none is installed.
// Get's raw pointer adds no ownership, so don't keep it across a Set.
std::shared_ptr<IDataContext>& Slot() {
    static std::shared_ptr<IDataContext> context;
    return context;
}
}  // namespace

void DataContext::Set(std::shared_ptr<IDataContext> context) {
    Slot() = std::move(context);
}
IDataContext* DataContext::Get() {
    return Slot().get();
}

const JGameDataMaps* DataContext::BaseMaps() {
    auto* c = Get();
    return c ? c->BaseMaps() : nullptr;
}
const JReadDataMaps* DataContext::ReadMaps() {
    auto* c = Get();
    return c ? c->ReadMaps() : nullptr;
}
std::string DataContext::FilesCachePath(bool isRequest) {
    auto* c = Get();
    return c ? c->FilesCachePath(isRequest) : std::string();
}
const JUserData* DataContext::UserData() {
    auto* c = Get();
    return c ? c->UserData() : nullptr;
}

}  // namespace Qel
