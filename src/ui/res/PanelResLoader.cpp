// PanelResLoader: the panel loader over the resource framework.
#include "src/ui/res/PanelResLoader.h"

#include "engine/gfx/Texture.h"
#include "src/res/AudioClipRes.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/ResLoader.h"

#if defined(QEL_UI_HAVE_MEDIA)
#include "engine/media/Audio.h"
#include "engine/media/AudioClip.h"
#endif

namespace Qel {

// Queues pictures and sounds on a pooled loader and hands the results to panel callbacks.
// AddTexture only queues, and LoadAsync starts the work, while PlaySoundOnce does both. Every
// callback holds a weak reference to the mAlive token, so once Release drops it, late results are
// discarded without touching this object.
PanelResLoader::PanelResLoader() : mLoader(ResLoader::Allocate()) {}

PanelResLoader::~PanelResLoader() {
    Release();
}

std::string PanelResLoader::TextureAssetName(const std::string& name) const {
    return Texture2DRes::Tag + name;
}

void PanelResLoader::AddTexture(const std::string& name, TextureDone done) {
    if (!mLoader) return;
    std::weak_ptr<bool> alive = mAlive;
    mLoader->Add2Load(TextureAssetName(name), [alive, done](bool ok, Res& res) {
        // A failed load still reports, with a null texture; only a released loader or an empty
        // callback stays silent.
        if (alive.expired() || !done) return;
        done(res.AssetName(), ok ? res.AssetAs<Eng::Texture>() : nullptr);
    });
}

void PanelResLoader::LoadAsync(std::function<void()> allDone) {
    if (!mLoader) return;
    std::weak_ptr<bool> alive = mAlive;
    mLoader->LoadAsync([alive, allDone] {
        if (!alive.expired() && allDone) allDone();
    });
}

void PanelResLoader::PlaySoundOnce(const std::string& path, std::function<void(bool ok)> done) {
    if (!mLoader) return;
    std::weak_ptr<bool> alive = mAlive;
    mLoader->Add2Load(AudioClipRes::Tag + path, [alive, done](bool ok, Res& res) {
        if (alive.expired()) return;
#if defined(QEL_UI_HAVE_MEDIA)
        auto clip = ok ? res.AssetAs<Eng::AudioClip>() : nullptr;
        if (clip) Eng::Audio::PlaySound(clip);
        // Success means a clip was obtained, not merely that the load finished; a build without
        // media reports false.
        ok = clip != nullptr;
#else
        ok = false;
#endif
        if (done) done(ok);
    });
    mLoader->LoadAsync();
}

void PanelResLoader::Release() {
    // The token goes first, so a callback fired while the loader is being recycled is already
    // ignored.
    mAlive.reset();
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
}

}  // namespace Qel
