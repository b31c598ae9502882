// LocalTextRes: text files through the HTTP client's file:// reads.
#include "src/res/LocalTextRes.h"

#include "engine/io/Http.h"
#include "src/core/JLog.h"
#include "src/res/ResFileLookup.h"
#include "src/res/framework/ResObjectPool.h"

namespace Qel {

std::shared_ptr<LocalTextRes> LocalTextRes::Allocate() {
    return ResObjectPool<LocalTextRes>::Instance().Allocate();
}

void LocalTextRes::Recycle2Cache() {
    OnRecycled();
    ResObjectPool<LocalTextRes>::Instance().Recycle(
        std::static_pointer_cast<LocalTextRes>(shared_from_this()));
}

void LocalTextRes::DoLoadAsync(std::function<void()> finish) {
    auto url = ResFileLookup::FindFileUrl(mFullPath);
    if (!url.ok()) {
        JLog::E("Load LocalText Error:" + url.error() + ",path:" + mFullPath);
        OnResLoadFaild();
        finish();
        return;
    }
    auto self = std::static_pointer_cast<LocalTextRes>(shared_from_this());
    const uint64_t gen = Generation();
    Eng::HttpRequest req;
    req.url = url.value();
    req.timeoutSeconds = 5;
    req.onDone = [self, gen, finish, address = url.value()](Eng::HttpResponse& resp) {
        self->mRequest = 0;
        if (self->Generation() != gen) {
            finish();  // released meanwhile; the object may serve another name now
            return;
        }
        if (resp.status == 0 && resp.error.empty()) {
            // Ended without an answer and without a transport error.
            JLog::E("LocalText Request Not Done! Url:" + self->mFullPath);
            self->OnResLoadFaild();
        } else if (!resp.ok()) {
            JLog::E("Load LocalText Error:" + resp.ErrorText() + ",path:" + address);
            self->OnResLoadFaild();
        } else if (self->RefCount() <= 0) {
            self->OnResLoadFaild();
        } else {
            self->ResultText = resp.body;
            self->OnLoadSucceeded(std::make_shared<std::string>(std::move(resp.body)));
        }
        finish();
    };
    mRequest = Eng::HttpClient::Instance().Send(std::move(req));
}

}  // namespace Qel
