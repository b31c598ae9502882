// AudioClipRes: request on the main thread, clip decoding on the worker pool.
#include "src/res/AudioClipRes.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/io/Http.h"
#include "src/core/JLog.h"
#include "src/res/ResFileLookup.h"
#include "src/res/ResMedia.h"
#include "src/res/framework/ResObjectPool.h"

namespace Qel {

std::shared_ptr<AudioClipRes> AudioClipRes::Allocate() {
    return ResObjectPool<AudioClipRes>::Instance().Allocate();
}

void AudioClipRes::Recycle2Cache() {
    OnRecycled();
    ResObjectPool<AudioClipRes>::Instance().Recycle(
        std::static_pointer_cast<AudioClipRes>(shared_from_this()));
}

void AudioClipRes::DoLoadAsync(std::function<void()> finish) {
    auto url = ResFileLookup::FindFileUrl(mFullPath);
    if (!url.ok()) {
        JLog::E("Load LocalAudio Error:" + url.error() + ",path:" + mFullPath);
        OnResLoadFaild();
        finish();
        return;
    }
    auto self = std::static_pointer_cast<AudioClipRes>(shared_from_this());
    const uint64_t gen = Generation();
    Eng::HttpRequest req;
    req.url = url.value();
    req.timeoutSeconds = 5;
    req.onDone = [self, gen, finish, address = url.value()](Eng::HttpResponse& resp) {
        self->mRequest = 0;
        if (self->Generation() != gen || self->RefCount() <= 0) {
            if (self->Generation() == gen) self->OnResLoadFaild();
            JLog::E("LocalAudio RefCount <= 0! Url:" + self->mFullPath);
            finish();
            return;
        }
        if (resp.status == 0 && resp.error.empty()) {
            // Ended without an answer and without a transport error.
            JLog::E("LocalAudio Request Not Done! Url:" + self->mFullPath);
            self->OnResLoadFaild();
            finish();
            return;
        }
        if (!resp.ok()) {
            JLog::E("Load LocalAudio Error:" + resp.ErrorText() + ",path:" + address);
            self->OnResLoadFaild();
            finish();
            return;
        }
        const ResAudioType type = ResMedia::AudioTypeOf(self->mFullPath);
        Eng::ThreadPool::Instance().Submit([self, gen, finish, address, type, bytes = std::move(resp.body)]() mutable {
            auto clip = ResMedia::DecodeClip(std::move(bytes), type, self->mFullPath);
            Eng::MainThreadQueue::Post([self, gen, finish, address, clip = std::move(clip)]() mutable {
                if (self->Generation() != gen) {
                    finish();
                    return;
                }
                if (!clip.ok()) {
                    JLog::E("Load LocalAudio ,covert audioclip is empty+ ,path:" + address);
                    self->OnResLoadFaild();
                } else if (self->RefCount() <= 0) {
                    JLog::E("LocalAudio RefCount <= 0! Url:" + self->mFullPath);
                    self->OnResLoadFaild();
                } else {
                    self->OnLoadSucceeded(clip.value());
                }
                finish();
            });
        });
    };
    mRequest = Eng::HttpClient::Instance().Send(std::move(req));
}

}  // namespace Qel
