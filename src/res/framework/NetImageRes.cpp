// NetImageRes: web pictures through the HTTP client, decoded off the main thread.
#include "src/res/framework/NetImageRes.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Http.h"
#include "src/core/JLog.h"
#include "src/res/framework/ResObjectPool.h"

namespace Qel {

// Fetches a web picture and turns it into a texture. The HTTP client's completion callback checks
// the response and passes the body to a worker for decoding, and a main-thread step then stores
// the texture or records the failure. The generation is compared after the download and again
// after the decoding, as the object may be released during either wait. Each path ends by calling
// finish.
std::shared_ptr<NetImageRes> NetImageRes::Allocate() {
    return ResObjectPool<NetImageRes>::Instance().Allocate();
}

void NetImageRes::Recycle2Cache() {
    OnRecycled();
    ResObjectPool<NetImageRes>::Instance().Recycle(std::static_pointer_cast<NetImageRes>(shared_from_this()));
}

void NetImageRes::DoLoadAsync(std::function<void()> finish) {
    // Only web addresses: a file:// or other scheme from outside must not read local files.
    if (mUrl.rfind("http://", 0) != 0 && mUrl.rfind("https://", 0) != 0) {
        // The prefix test is case-sensitive, so a scheme written in capitals is refused as well.
        JLog::E("NetImage refused, not an http(s) address:" + mUrl);
        OnResLoadFaild();
        finish();
        return;
    }
    auto self = std::static_pointer_cast<NetImageRes>(shared_from_this());
    const uint64_t gen = Generation();
    mProgress = 0.0f;
    Eng::HttpRequest req;
    req.url = mUrl;
    req.timeoutSeconds = TIMEOUT_SECONDS;
    // Bounds the body kept in memory for one picture, as the time-out above bounds the wait.
    req.maxBodyBytes = MAX_BYTES;
    req.onProgress = [self, gen](int64_t got, int64_t total) {
        // Reports from an earlier load must not move the progress of a newer one, and an unknown
        // total gives no ratio.
        if (self->Generation() == gen && total > 0)
            self->mProgress = static_cast<float>(got) / static_cast<float>(total);
    };
    req.onDone = [self, gen, finish](Eng::HttpResponse& resp) {
        self->mRequest = 0;
        // Stops a stale download before any decoding is spent on it.
        if (self->Generation() != gen) {
            finish();
            return;
        }
        if (!resp.ok()) {
            JLog::E("NetImage Request Errors:" + resp.ErrorText() + ",url:" + self->mUrl);
            self->OnResLoadFaild();
            finish();
            return;
        }
        // The body is moved, not copied, into the worker's task, so resp.body must not be used
        // after this.
        Eng::ThreadPool::Instance().Submit([self, gen, finish, bytes = std::move(resp.body)] {
            auto tex = Eng::Texture::Decode(bytes);
            Eng::MainThreadQueue::Post([self, gen, finish, tex = std::move(tex)]() mutable {
                if (self->Generation() != gen) {
                    finish();
                    return;
                }
                if (!tex.ok()) {
                    JLog::E("NetImage decode failed:" + tex.error() + ",url:" + self->mUrl);
                    self->OnResLoadFaild();
                } else if (self->RefCount() <= 0) {
                    // A picture that nobody refers to any more is recorded as a failure instead of
                    // being stored.
                    self->OnResLoadFaild();
                } else {
                    self->OnLoadSucceeded(tex.value());
                }
                finish();
            });
        });
    };
    // The request is complete by now and is moved into the client; the returned value is kept in
    // mRequest, which onDone sets back to 0.
    mRequest = Eng::HttpClient::Instance().Send(std::move(req));
}

}  // namespace Qel
