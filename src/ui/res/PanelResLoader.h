// PanelResLoader: IPanelResLoader over a pooled ResLoader: pictures are "texture:" assets,
// sounds "audioclip:" assets played once on the sound channel.
#pragma once

#include <memory>
#include <string>

#include "src/core/shell/IPanelResLoader.h"

namespace Qel {

class ResLoader;

class PanelResLoader final : public IPanelResLoader {
public:
    PanelResLoader();
    ~PanelResLoader() override;

    std::string TextureAssetName(const std::string& name) const override;
    void AddTexture(const std::string& name, TextureDone done) override;
    void LoadAsync(std::function<void()> allDone) override;
    void PlaySoundOnce(const std::string& path, std::function<void(bool ok)> done) override;
    void Release() override;

private:
    std::shared_ptr<ResLoader> mLoader;                           // null once released
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);  // false once released: no more callbacks
};

}  // namespace Qel
