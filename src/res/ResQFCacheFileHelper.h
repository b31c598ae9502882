// ResQFCacheFileHelper: the reading panel's read-ahead cache. It queues the resources of
// the first items of a chapter, then one more item per step of reading, keeps what
// arrives in three keyed stores (skeletons, backgrounds, audio) and hands them out at once
// or, for a resource still loading, when it arrives. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/res/ReadCacheContainer.h"

namespace Eng {
class Texture;
class AudioClip;
class SkeletonBundle;
}  // namespace Eng

namespace Qel {

struct JConInfo;
class ResLoader;

class ResQFCacheFileHelper {
public:
    using Items = std::vector<std::shared_ptr<JConInfo>>;

    ResQFCacheFileHelper(Items cons, int initCacheCount);
    ~ResQFCacheFileHelper();
    ResQFCacheFileHelper(const ResQFCacheFileHelper&) = delete;
    ResQFCacheFileHelper& operator=(const ResQFCacheFileHelper&) = delete;

    // Starts a chapter: queues the first `initCacheCount` items (at most once per item).
    void InitCacheFiles(Items cons, int initCacheCount);
    // Queues the resources of item number curCacheCount.
    void CacheNextFile();
    // The skeleton object stored under `key`, or null (no waiting).
    std::shared_ptr<Eng::SkeletonBundle> TryGetSpine(const std::string& key) const;
    void TryGetTexture2D(const std::string& key, std::function<void(std::shared_ptr<Eng::Texture>)> callback);
    void TryGetAudio(const std::string& key, std::function<void(std::shared_ptr<Eng::AudioClip>)> callback);
    // Empties the stores for the next chapter; the loader keeps its references.
    void UnloadAllAsset();
    // Gives the loader back to the framework's pool, dropping all its references.
    void OnDestory();

    int CurCacheCount() const { return curCacheCount; }
    const ReadCacheContainer<std::string, std::shared_ptr<Eng::SkeletonBundle>>& SpineContainer() const {
        return mSpineContainer;
    }
    const ReadCacheContainer<std::string, std::shared_ptr<Eng::Texture>>& TextureContainer() const {
        return mTextureContainer;
    }
    const ReadCacheContainer<std::string, std::shared_ptr<Eng::AudioClip>>& AudioContainer() const {
        return mAudioContainer;
    }
    const std::shared_ptr<ResLoader>& Loader() const { return mResLoader; }

private:
    Items mContents;        // the content items of the current chapter
    int curCacheCount = 0;  // items, counted from the first, queued for loading
    ReadCacheContainer<std::string, std::shared_ptr<Eng::SkeletonBundle>>
        mSpineContainer;                                                               // by skeleton path
    ReadCacheContainer<std::string, std::shared_ptr<Eng::Texture>> mTextureContainer;  // by bgfile
    ReadCacheContainer<std::string, std::shared_ptr<Eng::AudioClip>> mAudioContainer;  // by name
    std::shared_ptr<ResLoader> mResLoader;  // owns the references to everything loaded
    std::shared_ptr<bool> mAlive;           // cleared on destruction: late arrivals do nothing
};

}  // namespace Qel
