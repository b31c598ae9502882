// UILoadPanel: loading a list of pictures and playing sounds through the panel's loader.
#include "src/core/shell/UILoadPanel.h"

#include "engine/gfx/Texture.h"
#include "engine/scene/Ref.h"
#include "src/core/IToastService.h"
#include "src/core/JLog.h"

namespace Qel {

namespace {
constexpr const char* TAG = "UILoadPanel";

// What one LoadImage call collects until its loads have all ended.
struct ImageBatch {
    std::vector<std::string> names;  // the list as given
    UILoadPanel::Textures result;    // one slot per name
    bool error = false;              // some load failed
};
}  // namespace

void UILoadPanel::Awake() {
    UIBasePanel::Awake();
    mLoader = IPanelResLoader::Create();
}

void UILoadPanel::LoadImage(const std::vector<std::string>& urlList,
                            std::function<void(Textures)> actionDone) {
    if (urlList.empty()) {
        if (actionDone) actionDone({});
        return;
    }
    auto batch = std::make_shared<ImageBatch>();
    batch->names = urlList;
    batch->result.resize(urlList.size());
    if (!mLoader) {
        JLog::E("no resource loader: the pictures cannot be loaded", TAG);
        batch->error = true;
    }
    int queued = 0;
    for (size_t i = 0; i < urlList.size(); ++i) {
        if (urlList[i].empty()) {
            // A hole in the data, not a failed load: logged, no toast.
            JLog::E("有图片,图片地址为空，索引：" + std::to_string(i), TAG);
            continue;
        }
        if (!mLoader) continue;
        ++queued;
        mLoader->AddTexture(urlList[i],
                            [this, batch](const std::string& assetName, std::shared_ptr<Eng::Texture> tex) {
                                if (!tex) {
                                    batch->error = true;
                                    JLog::E("图片加载失败:" + assetName, TAG);
                                    return;
                                }
                                // The first slot of that name still empty: a name listed twice fills both.
                                for (size_t k = 0; k < batch->names.size(); ++k) {
                                    if (!batch->names[k].empty() && !batch->result[k] &&
                                        mLoader->TextureAssetName(batch->names[k]) == assetName) {
                                        batch->result[k] = std::move(tex);
                                        return;
                                    }
                                }
                                JLog::E("找不到图片索引:" + assetName, TAG);
                                batch->error = true;
                            });
    }
    auto finish = [batch, actionDone = std::move(actionDone)] {
        if (batch->error) IToastService::Show(LOAD_FAILED_TOAST);
        if (actionDone) actionDone(batch->result);
    };
    if (queued == 0) {
        finish();
        return;
    }
    Eng::Ref<UILoadPanel> self(this);
    mLoader->LoadAsync([self, finish] {
        if (UILoadPanel* p = self.Get(); p && !p->IsClosed()) finish();
    });
}

void UILoadPanel::PlaySound(const std::string& soundPath) {
    if (soundPath.empty()) return;
    if (!mLoader) {
        JLog::E("音效加载失败：" + soundPath, TAG);
        return;
    }
    mLoader->PlaySoundOnce(soundPath, [soundPath](bool ok) {
        if (!ok) JLog::E("音效加载失败：" + soundPath, TAG);
    });
}

void UILoadPanel::OnClose() {
    if (mLoader) mLoader->Release();
    mLoader.reset();
    UIBasePanel::OnClose();
}

void UILoadPanel::OnDestroy() {
    if (mLoader) mLoader->Release();
    mLoader.reset();
    UIBasePanel::OnDestroy();
}

}  // namespace Qel
