// FileCacheRes: the request of a files-cache read and its shared failure handling.
#include "src/res/FileCacheRes.h"

#include "engine/io/Http.h"
#include "src/core/JLog.h"
#include "src/res/ResFileLookup.h"

namespace Qel {

// Turns the relative path into an address, sends the request and sorts the answer into released,
// stale, unanswered, failed or usable. The first four end here with finish; a usable body goes to
// onBody, which takes over the duty to call it.
void FileCacheRes::ReadFromCache(std::function<void()> finish, const ReadTexts& texts, BodyHandler onBody,
                                 std::function<void(int64_t, int64_t)> onProgress) {
    // Only a refused path fails here. A file missing from both caches still gets its packed
    // address, so it shows up later as a failed transfer.
    auto url = ResFileLookup::FindFileUrl(mFullPath);
    if (!url.ok()) {
        JLog::E(texts.failed(url.error(), mFullPath));
        OnResLoadFaild();
        finish();
        return;
    }
    auto self = std::static_pointer_cast<FileCacheRes>(shared_from_this());
    const uint64_t gen = Generation();
    Eng::HttpRequest req;
    req.url = url.value();
    req.timeoutSeconds = 5;
    req.onProgress = std::move(onProgress);
    req.onDone = [self, gen, finish, texts, onBody = std::move(onBody),
                  address = url.value()](Eng::HttpResponse& resp) {
        self->mRequest = 0;
        if (!texts.released.empty() && (self->Generation() != gen || self->RefCount() <= 0)) {
            // A stale completion must not mark the object failed, since it may already be loading
            // another name. Kinds with an empty released text skip this block and check references
            // in onBody.
            if (self->Generation() == gen) self->OnResLoadFaild();
            JLog::E(texts.released + self->mFullPath);
            finish();
            return;
        }
        if (self->Generation() != gen) {
            finish();  // released meanwhile; the object may serve another name now
            return;
        }
        // Tested before the general failure so that this case gets its own log text.
        if (resp.status == 0 && resp.error.empty()) {
            // Ended without an answer and without a transport error.
            JLog::E(texts.notDone + self->mFullPath);
            self->OnResLoadFaild();
            finish();
            return;
        }
        if (!resp.ok()) {
            JLog::E(texts.failed(resp.ErrorText(), address));
            self->OnResLoadFaild();
            finish();
            return;
        }
        onBody(resp, address, finish);
    };
    mRequest = Eng::HttpClient::Instance().Send(std::move(req));
}

}  // namespace Qel
