// LocalTextRes: text files through the HTTP client's file:// reads.
#include "src/res/LocalTextRes.h"

#include "engine/io/Http.h"
#include "src/core/JLog.h"
#include "src/res/framework/ResObjectPool.h"

namespace Qel {

// Loads a text file without a worker step: the handler takes the body as it arrives and finishes
// at once. The pooled object holds the text in ResultText and also passes a shared string to
// OnLoadSucceeded.
std::shared_ptr<LocalTextRes> LocalTextRes::Allocate() {
    return ResObjectPool<LocalTextRes>::Instance().Allocate();
}

void LocalTextRes::Recycle2Cache() {
    // Clears ResultText before the object goes back to the pool, so the next user does not start
    // with old text.
    OnRecycled();
    ResObjectPool<LocalTextRes>::Instance().Recycle(
        std::static_pointer_cast<LocalTextRes>(shared_from_this()));
}

void LocalTextRes::DoLoadAsync(std::function<void()> finish) {
    static const ReadTexts texts{[](const std::string& error, const std::string& where) {
                                     return "Load LocalText Error:" + error + ",path:" + where;
                                 },
                                 "LocalText Request Not Done! Url:", ""};
    auto self = std::static_pointer_cast<LocalTextRes>(shared_from_this());
    ReadFromCache(std::move(finish), texts,
                  [self](Eng::HttpResponse& resp, const std::string&, std::function<void()> finish) {
                      // The released text above is empty, so the base leaves the reference check
                      // to this handler.
                      if (self->RefCount() <= 0) {
                          self->OnResLoadFaild();
                      } else {
                          // The copy must come before the move on the next line, which gives the
                          // body away.
                          self->ResultText = resp.body;
                          self->OnLoadSucceeded(std::make_shared<std::string>(std::move(resp.body)));
                      }
                      finish();
                  });
}

}  // namespace Qel
