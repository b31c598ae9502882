// IResCreator: makes the loader object for the asset names of one tag.
#pragma once

#include <memory>
#include <string>

namespace Qel {

class Res;

class IResCreator {
public:
    virtual ~IResCreator() = default;
    // True for every asset name this creator serves.
    virtual bool Match(const std::string& assetName) const = 0;
    // A loader object for `assetName`, taken from the kind's pool.
    virtual std::shared_ptr<Res> Create(const std::string& assetName) = 0;
};

// The creator of a kind `T` whose names begin with `T::Tag`: objects come from the kind's
// pool, and Reset hands the name to the object, which takes the rest as its path.
template <class T>
class TagResCreator final : public IResCreator {
public:
    bool Match(const std::string& assetName) const override { return assetName.rfind(T::Tag, 0) == 0; }
    std::shared_ptr<Res> Create(const std::string& assetName) override {
        std::shared_ptr<T> res = T::Allocate();
        res->Reset(assetName);
        return res;
    }
};

}  // namespace Qel
