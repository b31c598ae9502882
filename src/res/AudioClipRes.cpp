// AudioClipRes: request on the main thread, clip decoding on the worker pool.
#include "src/res/AudioClipRes.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/io/Http.h"
#include "engine/media/AudioClip.h"
#include "src/core/JLog.h"
#include "src/res/ResMedia.h"
#include "src/res/framework/ResObjectPool.h"

namespace Qel {

// Loads a clip in three steps: the base class reads the file, a pool worker decodes the bytes, and
// a task posted back to the main thread stores the outcome. Objects come from a pool and can be
// reused, so the generation noted at the start decides whether a late result still belongs to this
// load. Each way through ends by calling finish once.
std::shared_ptr<AudioClipRes> AudioClipRes::Allocate() {
    return ResObjectPool<AudioClipRes>::Instance().Allocate();
}

void AudioClipRes::Recycle2Cache() {
    OnRecycled();
    ResObjectPool<AudioClipRes>::Instance().Recycle(
        std::static_pointer_cast<AudioClipRes>(shared_from_this()));
}

void AudioClipRes::DoLoadAsync(std::function<void()> finish) {
    // The third text is not empty, so ReadFromCache checks generation and references before the
    // handler below runs.
    static const ReadTexts texts{[](const std::string& error, const std::string& where) {
                                     return "Load LocalAudio Error:" + error + ",path:" + where;
                                 },
                                 "LocalAudio Request Not Done! Url:", "LocalAudio RefCount <= 0! Url:"};
    // This handle keeps the object alive while the request and the decoding are under way.
    auto self = std::static_pointer_cast<AudioClipRes>(shared_from_this());
    const uint64_t gen = Generation();
    ReadFromCache(
        std::move(finish), texts,
        [self, gen](Eng::HttpResponse& resp, const std::string& address, std::function<void()> finish) {
            const ResAudioType type = ResMedia::AudioTypeOf(self->mFullPath);
            Eng::ThreadPool::Instance().Submit([self, gen, finish, address, type,
                                                bytes = std::move(resp.body)]() mutable {
                auto clip = ResMedia::DecodeClip(std::move(bytes), type, self->mFullPath);
                Eng::MainThreadQueue::Post([self, gen, finish, address, clip = std::move(clip)]() mutable {
                    // Decoding takes time, so the generation is compared again. A load begun at
                    // generation 4 that finds 5 here drops its clip without marking a failure,
                    // which would hit the newer load.
                    if (self->Generation() != gen) {
                        finish();
                        return;
                    }
                    if (!clip.ok()) {
                        JLog::E("Load LocalAudio ,covert audioclip is empty+ ,path:" + address);
                        self->OnResLoadFaild();
                    } else if (self->RefCount() <= 0) {
                        // The references can run out during decoding while the generation stays
                        // the same; the clip is then discarded.
                        JLog::E("LocalAudio RefCount <= 0! Url:" + self->mFullPath);
                        self->OnResLoadFaild();
                    } else {
                        self->OnLoadSucceeded(clip.value());
                    }
                    finish();
                });
            });
        });
}

}  // namespace Qel
