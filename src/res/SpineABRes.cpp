// SpineABRes: bundle loading through ResMedia, on a worker thread for the asynchronous path.
#include "src/res/SpineABRes.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/media/SkeletonBundle.h"
#include "src/core/JLog.h"
#include "src/res/ResFileLookup.h"
#include "src/res/ResMedia.h"
#include "src/res/framework/ResObjectPool.h"

namespace Qel {

// Opens a skeletal bundle for a pooled loader object, either on the calling thread or on the
// worker pool. Both ways find the file with ResFileLookup, read it with ResMedia and end in
// OnLoadSucceeded or OnResLoadFaild; the asynchronous way changes the object's state only on the
// main thread. The generation number taken at the start ties a worker's result to the load that
// asked for it.
std::shared_ptr<SpineABRes> SpineABRes::Allocate() {
    return ResObjectPool<SpineABRes>::Instance().Allocate();
}

// The object must be owned by a shared_ptr, since shared_from_this supplies the handle given to
// the pool. The unload flag is put back to true first.
void SpineABRes::Recycle2Cache() {
    OnRecycled();
    ResObjectPool<SpineABRes>::Instance().Recycle(std::static_pointer_cast<SpineABRes>(shared_from_this()));
}

// Returns true even when the flag is left alone because the bundle is not loaded.
bool SpineABRes::UnloadImage(bool flag) {
    if (State() == ResState::Ready) mUnloadFlag = flag;
    return true;
}

std::shared_ptr<Eng::SkeletonBundle> SpineABRes::SpineObj() const {
    if (State() != ResState::Ready) return nullptr;
    return AssetAs<Eng::SkeletonBundle>();
}

void SpineABRes::OnReleaseRes() {
    // The bundle is a shared handle: portraits made from it keep their data, so
    // "unload but keep the objects" (UnloadFlag false) needs nothing more here.
    Res::OnReleaseRes();
}

bool SpineABRes::LoadSync() {
    // When no new load may start, the answer is whether the bundle is already there: true for
    // Ready, false for any other state.
    if (!CheckLoadAble()) return State() == ResState::Ready;
    SetState(ResState::Loading);
    mUnloadFlag = true;
    auto path = ResFileLookup::FindBundlePath(mPath);
    // Both branches need the same Result type, so a failed lookup is wrapped and shares the error
    // path below.
    auto bundle = path.ok() ? ResMedia::LoadBundleFile(path.value())
                            : Eng::Result<std::shared_ptr<Eng::SkeletonBundle>>(Eng::Fail(path.error()));
    if (!bundle.ok()) {
        JLog::E("Failed Load AssetBundle:" + (path.ok() ? path.value() : mPath));
        OnResLoadFaild();
        return false;
    }
    OnLoadSucceeded(bundle.value());
    return true;
}

// Each path calls finish once, after the outcome is recorded, including the early exits that never
// reach the worker.
void SpineABRes::DoLoadAsync(std::function<void()> finish) {
    if (RefCount() <= 0) {
        OnResLoadFaild();
        finish();
        return;
    }
    auto path = ResFileLookup::FindBundlePath(mPath);
    if (!path.ok()) {
        JLog::E("AssetBundleCreateRequest Not Done! Path:" + AssetName() + "," + path.error());
        OnResLoadFaild();
        finish();
        return;
    }
    // The captured handle keeps the object alive until the posted step has run, even if its other
    // holders let go.
    auto self = std::static_pointer_cast<SpineABRes>(shared_from_this());
    const uint64_t gen = Generation();
    mLoading = true;
    mUnloadFlag = true;
    Eng::ThreadPool::Instance().Submit([self, gen, finish, file = path.value()] {
        auto bundle = ResMedia::LoadBundleFile(file);
        Eng::MainThreadQueue::Post([self, gen, finish, bundle = std::move(bundle)]() mutable {
            self->mLoading = false;
            if (self->Generation() != gen) {
                // Released while loading: the bundle goes with this last handle.
                finish();
                return;
            }
            if (!bundle.ok()) {
                JLog::E("AssetBundleCreateRequest Not Done! Path:" + self->AssetName() + "," +
                        bundle.error());
                self->OnResLoadFaild();
            } else if (self->RefCount() <= 0) {
                // The bundle loaded, but nobody refers to the resource any more, so it is not kept
                // and the load counts as failed.
                self->OnResLoadFaild();
            } else {
                self->OnLoadSucceeded(bundle.value());
            }
            finish();
        });
    });
}

}  // namespace Qel
