// Hands an ad request to the ad layer and its notifications back to the main thread.
#include "src/reading/ReadAd.h"

#include "engine/core/MainThreadQueue.h"

namespace Qel {

void ReadAd::LoadAd(const std::string& codeId, Callbacks callbacks) {
    // The SDK's notifications may come from its own threads: each is posted to the main
    // thread before it runs the panel's code.
    Callbacks posted;
    posted.sucCallback = [fn = callbacks.sucCallback]() {
        Eng::MainThreadQueue::Post([fn]() {
            if (fn) fn();
        });
    };
    posted.showCallback = [fn = callbacks.showCallback]() {
        Eng::MainThreadQueue::Post([fn]() {
            if (fn) fn();
        });
    };
    posted.failCallback = [fn = callbacks.failCallback](int code, const std::string& msg) {
        Eng::MainThreadQueue::Post([fn, code, msg]() {
            if (fn) fn(code, msg);
        });
    };
    if (!sLoader) {
        posted.failCallback(-1, NO_AD_LAYER);
        return;
    }
    sLoader(codeId, std::move(posted));
}

}  // namespace Qel
