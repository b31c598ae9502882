// UILoadPanel: the base of the panels that load a list of pictures and play one-shot
// sounds through a resource loader of their own (the jigsaw, the chess puzzle). The
// loader is made with the panel and released to the loader cache when it closes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/core/UIBasePanel.h"
#include "src/core/shell/IPanelResLoader.h"

namespace Eng {
class Texture;
}

namespace Qel {

class UILoadPanel : public UIBasePanel {
public:
    using Textures = std::vector<std::shared_ptr<Eng::Texture>>;

    // The toast shown once when some pictures of a list could not be loaded.
    static inline const std::string LOAD_FAILED_TOAST = "部分图片加载失败，请检查数据";

    // Loads the pictures named in `urlList` and calls `actionDone` once with them in the
    // list's order; empty names and failed loads leave their slot null. An empty list
    // calls back at once. Nothing is called once the panel has closed.
    void LoadImage(const std::vector<std::string>& urlList, std::function<void(Textures)> actionDone);
    // Loads and plays one sound clip once; an empty path does nothing.
    void PlaySound(const std::string& soundPath);

    // Overrides call the base: it releases the loader.
    void OnClose() override;

protected:
    void Awake() override;
    void OnDestroy() override;

    std::unique_ptr<IPanelResLoader> mLoader;  // this panel's loader; null without a resource framework
};

}  // namespace Qel
