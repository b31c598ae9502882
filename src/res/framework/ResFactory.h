// ResFactory: the creators by tag, asked in the order they were registered; names no
// creator matches fall to the framework's own kinds ("netimage:" + address, and untagged
// names of the assets built into the application).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/res/framework/IResCreator.h"

namespace Qel {

class Res;

class ResFactory {
public:
    static void AddResCreator(std::shared_ptr<IResCreator> creator);
    static std::shared_ptr<Res> Create(const std::string& assetName);
    static int CreatorCount();
    // Forgets the registered creators (tests).
    static void ClearForTests();
};

}  // namespace Qel
