// IPanelResLoader: a panel's own resource loader as the core sees it: pictures queued by
// name and loaded together, one-shot sounds, and the release back to the loader cache.
// The resource framework (above the core) provides it: src/ui installs the factory at
// start-up. Without a factory Create returns null and panels log what they cannot load.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Eng {
class Texture;
}

namespace Qel {

class IPanelResLoader {
public:
    // One load ended: `assetName` is the loader's full name (tag included); `texture` is
    // null when the load failed or gave nothing.
    using TextureDone =
        std::function<void(const std::string& assetName, std::shared_ptr<Eng::Texture> texture)>;
    using Factory = std::function<std::unique_ptr<IPanelResLoader>()>;

    virtual ~IPanelResLoader() = default;

    // The full asset name of the picture `name` (the texture tag followed by the name).
    virtual std::string TextureAssetName(const std::string& name) const = 0;
    // Queues the picture `name`; `done` is told when its load ends.
    virtual void AddTexture(const std::string& name, TextureDone done) = 0;
    // Starts the queued loads; `allDone` runs once every one has ended.
    virtual void LoadAsync(std::function<void()> allDone) = 0;
    // Loads the clip named by the audio tag followed by `path` and plays it once on the
    // sound channel; `done` says whether it could be loaded.
    virtual void PlaySoundOnce(const std::string& path, std::function<void(bool ok)> done) = 0;
    // Releases everything and gives the loader back to the cache; nothing is told after.
    virtual void Release() = 0;

    static void InstallFactory(Factory factory) { sFactory = std::move(factory); }
    // A new loader from the installed factory, or null when none is installed.
    static std::unique_ptr<IPanelResLoader> Create() { return sFactory ? sFactory() : nullptr; }

private:
    static inline Factory sFactory;  // installed by src/ui
};

}  // namespace Qel
