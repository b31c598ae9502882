// ResQFCacheFileHelper: look-ahead queueing and the arrival listeners.
#include "src/res/ResQFCacheFileHelper.h"

#include "src/core/JLog.h"
#include "src/data/JConInfo.h"
#include "src/res/AudioClipRes.h"
#include "src/res/JContentToCacheInfo.h"
#include "src/res/SpineABRes.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/framework/ResMgr.h"

namespace Qel {

// Works through a chapter's content items with one cursor, curCacheCount: each CacheNextFile step
// queues the resources of the item under the cursor on the helper's own loader, moves the cursor
// on and starts the loader. Arrival callbacks file the successful results in three keyed stores,
// which the TryGet methods read, and log the failures. The loader and the mAlive token are set
// before the constructor queues anything, because each callback takes a weak handle to that token.
// After OnDestory the loader is null and queueing stops, while the stores can still be read.
ResQFCacheFileHelper::ResQFCacheFileHelper(Items cons, int initCacheCount)
    : mResLoader(ResLoader::Allocate()), mAlive(std::make_shared<bool>(true)) {
    InitCacheFiles(std::move(cons), initCacheCount);
}

ResQFCacheFileHelper::~ResQFCacheFileHelper() {
    *mAlive = false;
    OnDestory();
}

// Restarts the cursor at the first item. The count is capped by the list, so 5 requested with 3
// items queues 3, and zero or a negative count queues none. The stores are not emptied here;
// UnloadAllAsset does that.
void ResQFCacheFileHelper::InitCacheFiles(Items cons, int initCacheCount) {
    curCacheCount = 0;
    mContents = std::move(cons);
    const int n = std::min(initCacheCount, static_cast<int>(mContents.size()));
    for (int i = 0; i < n; ++i) CacheNextFile();
}

void ResQFCacheFileHelper::CacheNextFile() {
    if (!mResLoader) return;
    if (curCacheCount < 0 || curCacheCount >= static_cast<int>(mContents.size())) return;
    const std::shared_ptr<JConInfo>& con = mContents[static_cast<size_t>(curCacheCount)];
    if (con) {
        std::shared_ptr<JContentToCacheInfo> info = JContentToCacheInfo::Of(*con);
        // The callbacks capture a raw this and may run after the helper is gone, so they test this
        // weak handle before touching a member.
        std::weak_ptr<bool> alive = mAlive;
        if (!info->Texture2DPath.empty()) {
            // Only the first background of an item is read ahead.
            const std::string key = info->Texture2DPath.front().first;
            mResLoader->Add2Load(Texture2DRes::Tag + key, [this, alive, key](bool ok, Res& res) {
                if (alive.expired()) return;
                auto tex = ok ? static_cast<Texture2DRes&>(res).Texture() : nullptr;
                if (tex)
                    mTextureContainer.AddRes(static_cast<Texture2DRes&>(res).FullPath(), tex);
                else
                    JLog::E("图片缓存失败：" + key);
            });
        }
        // Skeletons are loaded and stored by path, so TryGetSpine needs the path and not the key
        // of the RoleIds pair. Audio below uses the pair's key for both.
        for (const auto& [key, path] : info->RoleIds) {
            mResLoader->Add2Load(SpineABRes::Tag + path, [this, alive, path = path](bool ok, Res& res) {
                if (alive.expired()) return;
                auto obj = ok ? static_cast<SpineABRes&>(res).SpineObj() : nullptr;
                if (ok && obj)
                    mSpineContainer.AddRes(path, obj);
                else
                    JLog::E(std::string("骨骼加载失败：") + (ok ? "True" : "False") + "," + path);
            });
        }
        for (const auto& [key, path] : info->AudioPath) {
            mResLoader->Add2Load(AudioClipRes::Tag + key, [this, alive, key = key](bool ok, Res& res) {
                if (alive.expired()) return;
                auto clip = ok ? res.AssetAs<Eng::AudioClip>() : nullptr;
                if (clip)
                    mAudioContainer.AddRes(key, clip);
                else
                    JLog::E("加载音频失败：" + key);
            });
        }
    }
    // A null item is counted too, otherwise the cursor would stay on it and block the items behind
    // it.
    ++curCacheCount;
    mResLoader->LoadAsync();
}

std::shared_ptr<Eng::SkeletonBundle> ResQFCacheFileHelper::TryGetSpine(const std::string& key) const {
    return mSpineContainer.GetRes(key);
}

void ResQFCacheFileHelper::TryGetTexture2D(const std::string& key,
                                           std::function<void(std::shared_ptr<Eng::Texture>)> callback) {
    mTextureContainer.TryGetResWhileCacheDone(key, std::move(callback));
}

void ResQFCacheFileHelper::TryGetAudio(const std::string& key,
                                       std::function<void(std::shared_ptr<Eng::AudioClip>)> callback) {
    mAudioContainer.TryGetResWhileCacheDone(key, std::move(callback));
}

void ResQFCacheFileHelper::UnloadAllAsset() {
    curCacheCount = 0;
    // With the list empty, CacheNextFile returns early until InitCacheFiles brings a new chapter.
    mContents.clear();
    mSpineContainer.UnLoadAllRes();
    mTextureContainer.UnLoadAllRes();
    mAudioContainer.UnLoadAllRes();
    ResMgr::Instance().UnloadUnusedAssets();
}

void ResQFCacheFileHelper::OnDestory() {
    if (!mResLoader) return;
    // The member is emptied before the recycling starts, so a second call, such as the
    // destructor's after an explicit one, returns at the null check.
    std::shared_ptr<ResLoader> loader = std::move(mResLoader);
    mResLoader.reset();
    loader->Recycle2Cache();
}

}  // namespace Qel
