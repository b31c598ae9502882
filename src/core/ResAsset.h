// ResAsset: one loaded resource as the resource framework and the local-file service
// hand it out: the text of a file or the engine's shared handle of a texture, an audio
// clip or a skeletal-portrait bundle. Empty when nothing loaded. Only these kinds can be
// stored or asked for: As<T>() of any other type does not compile.
#pragma once

#include <memory>
#include <string>
#include <variant>

namespace Eng {
class Texture;
class AudioClip;
class SkeletonBundle;
}  // namespace Eng

namespace Qel {

class ResAsset {
public:
    ResAsset() = default;
    ResAsset(std::shared_ptr<std::string> text) : mHandle(std::move(text)) {}
    ResAsset(std::shared_ptr<Eng::Texture> texture) : mHandle(std::move(texture)) {}
    ResAsset(std::shared_ptr<Eng::AudioClip> clip) : mHandle(std::move(clip)) {}
    ResAsset(std::shared_ptr<Eng::SkeletonBundle> bundle) : mHandle(std::move(bundle)) {}

    // The handle when the asset is of kind T, else null.
    template <class T>
    std::shared_ptr<T> As() const {
        if (auto* p = std::get_if<std::shared_ptr<T>>(&mHandle)) return *p;
        return nullptr;
    }
    // True when no asset (or a null handle) is held.
    bool Empty() const {
        return std::visit(
            [](const auto& h) {
                if constexpr (std::is_same_v<std::decay_t<decltype(h)>, std::monostate>)
                    return true;
                else
                    return h == nullptr;
            },
            mHandle);
    }
    void Reset() { mHandle = std::monostate{}; }

private:
    std::variant<std::monostate, std::shared_ptr<std::string>, std::shared_ptr<Eng::Texture>,
                 std::shared_ptr<Eng::AudioClip>, std::shared_ptr<Eng::SkeletonBundle>>
        mHandle;
};

}  // namespace Qel
