// Texture2DRes: request on the main thread, decode on the worker pool, hand-over through
// the main-thread queue.
#include "src/res/Texture2DRes.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Http.h"
#include "src/core/JLog.h"
#include "src/res/framework/ResObjectPool.h"

namespace Qel {

// Produces a texture from a cached picture in three stages: ReadFromCache gets the bytes, a worker
// decodes them, and a main-thread step stores the texture or records the failure. The finish
// callback travels through the stages and runs last. A shared handle and the generation number go
// with it, so the object outlives the work and a late result cannot land in a newer load.
std::shared_ptr<Texture2DRes> Texture2DRes::Allocate() {
    return ResObjectPool<Texture2DRes>::Instance().Allocate();
}

void Texture2DRes::Recycle2Cache() {
    OnRecycled();
    ResObjectPool<Texture2DRes>::Instance().Recycle(
        std::static_pointer_cast<Texture2DRes>(shared_from_this()));
}

std::shared_ptr<Eng::Texture> Texture2DRes::Texture() const {
    return AssetAs<Eng::Texture>();
}

void Texture2DRes::OnReleaseRes() {
    // The texture goes with the last holder; the renderer frees its GPU copy with it.
    Res::OnReleaseRes();
}

void Texture2DRes::DoLoadAsync(std::function<void()> finish) {
    // One capture-free set of message texts serves all requests. Error "timeout" at "a.png" gives
    // "Res:a.png, Request Errors:timeout".
    static const ReadTexts texts{[](const std::string& error, const std::string& where) {
                                     return "Res:" + where + ", Request Errors:" + error;
                                 },
                                 "Texture2DRes Request Not Done! Url:", ""};
    auto self = std::static_pointer_cast<Texture2DRes>(shared_from_this());
    const uint64_t gen = Generation();
    mProgress = 0.0f;
    auto progress = [self, gen](int64_t got, int64_t total) {
        // A total of zero or less would make the division meaningless, so the progress stays as it
        // was. With 300 of 1200 bytes the value is 0.25.
        if (self->Generation() == gen && total > 0)
            self->mProgress = static_cast<float>(got) / static_cast<float>(total);
    };
    // This finish is a parameter, not a capture: the outer one is moved into ReadFromCache at the
    // end of the method.
    auto decode = [self, gen](Eng::HttpResponse& resp, const std::string& address,
                              std::function<void()> finish) {
        // Decoding a 1920x1080 picture takes tens of milliseconds: keep it off the main thread.
        Eng::ThreadPool::Instance().Submit(
            [self, gen, finish, address, bytes = std::move(resp.body)]() mutable {
                auto tex = Eng::Texture::Decode(bytes);
                Eng::MainThreadQueue::Post([self, gen, finish, address, tex = std::move(tex)]() mutable {
                    // Checked on the main thread, just before the object is changed; a stale
                    // result still calls finish, so its caller is not left waiting.
                    if (self->Generation() != gen) {
                        finish();
                        return;
                    }
                    if (!tex.ok()) {
                        JLog::E("Res:" + address + ", Request Errors:" + tex.error());
                        self->OnResLoadFaild();
                    } else if (self->RefCount() <= 0) {
                        // Without references the decoded picture is dropped and the load is
                        // recorded as failed.
                        self->OnResLoadFaild();
                    } else {
                        std::shared_ptr<Eng::Texture> t = tex.value();
                        // The texture gets its name before OnLoadSucceeded publishes it.
                        t->name = self->mFullPath;
                        self->OnLoadSucceeded(t);
                    }
                    finish();
                });
            });
    };
    ReadFromCache(std::move(finish), texts, decode, progress);
}

}  // namespace Qel
