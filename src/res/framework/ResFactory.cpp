// ResFactory: registered creators first, then netimage, then built-in assets.
#include "src/res/framework/ResFactory.h"

#include "src/res/framework/BuiltinRes.h"
#include "src/res/framework/NetImageRes.h"

namespace Qel {
namespace {

// Built on first use and not destroyed, so creators can register during static initialization and
// lookups still work at exit.
std::vector<std::shared_ptr<IResCreator>>& Creators() {
    static auto* creators = new std::vector<std::shared_ptr<IResCreator>>();
    return *creators;
}

}  // namespace

void ResFactory::AddResCreator(std::shared_ptr<IResCreator> creator) {
    if (creator) Creators().push_back(std::move(creator));
}

std::shared_ptr<Res> ResFactory::Create(const std::string& assetName) {
    if (assetName.empty()) return nullptr;
    // The first match wins and its result is returned even when null, so a registered creator can
    // take over "netimage:" names too.
    for (auto& c : Creators())
        if (c->Match(assetName)) return c->Create(assetName);
    static TagResCreator<NetImageRes> netImage;
    if (netImage.Match(assetName)) return netImage.Create(assetName);
    // No Match call here: whatever name gets this far is treated as built in.
    static TagResCreator<BuiltinRes> builtin;
    return builtin.Create(assetName);
}

int ResFactory::CreatorCount() {
    return static_cast<int>(Creators().size());
}

void ResFactory::ClearForTests() {
    Creators().clear();
}

}  // namespace Qel
