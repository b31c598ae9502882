// Res: load state, reference counting and listener notification shared by every kind.
#include "src/res/framework/Res.h"

#include "src/res/framework/ResMgr.h"

namespace Qel {

void Res::LoadAsync() {
    if (!CheckLoadAble()) return;
    mState = ResState::Loading;
    mFailed = false;
    // Nobody wants it any more: no load.
    if (mRefCount <= 0) {
        mState = ResState::Waiting;
        return;
    }
    ResMgr::Instance().PushLoadTask(shared_from_this());
}

void Res::DoLoadAsync(std::function<void()> finish) {
    // A kind without an asynchronous path loads synchronously inside its routine.
    if (!LoadSync()) OnResLoadFaild();
    finish();
}

void Res::Release() {
    if (mRefCount <= 0) return;
    if (--mRefCount > 0) return;
    ++mGeneration;  // a load still running for this name is dropped when it ends
    OnReleaseRes();
    mAsset.Reset();
    mState = ResState::Waiting;
    mListeners.clear();
    ResMgr::Instance().OnResReleased(*this);
}

int Res::AddListener(Listener fn) {
    const int id = mNextListener++;
    mListeners.emplace_back(id, std::move(fn));
    return id;
}

void Res::RemoveListener(int id) {
    for (auto it = mListeners.begin(); it != mListeners.end(); ++it) {
        if (it->first == id) {
            mListeners.erase(it);
            return;
        }
    }
}

void Res::Reset(const std::string& name) {
    ++mGeneration;
    mAssetName = name;
    mState = ResState::Waiting;
    mRefCount = 0;
    mFailed = false;
    mAsset.Reset();
    mListeners.clear();
    OnReset(name);
}

void Res::OnLoadSucceeded(ResAsset asset) {
    mAsset = std::move(asset);
    mState = ResState::Ready;
    mFailed = false;
    Notify(true);
}

void Res::OnResLoadFaild() {
    mAsset.Reset();
    mState = ResState::Waiting;
    mFailed = true;
    Notify(false);
}

void Res::Notify(bool ok) {
    // Each listener hears one load; a listener may release the asset or add others.
    auto listeners = std::move(mListeners);
    mListeners.clear();
    auto keepAlive = shared_from_this();
    for (auto& [id, fn] : listeners)
        if (fn) fn(ok, *this);
}

}  // namespace Qel
