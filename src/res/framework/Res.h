// Res: one named asset of the resource framework: its load state, its global reference
// count, the asset once loaded, a failure mark and the listeners waiting for the load.
// Loader kinds derive from it; ResMgr owns the table of live assets by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/core/ResAsset.h"
#include "src/res/framework/ResState.h"

namespace Qel {

class Res : public std::enable_shared_from_this<Res> {
public:
    // Told once per load with the outcome (true when the asset is ready).
    using Listener = std::function<void(bool ok, Res& res)>;

    virtual ~Res() = default;
    Res(const Res&) = delete;
    Res& operator=(const Res&) = delete;

    const std::string& AssetName() const { return mAssetName; }
    ResState State() const { return mState; }
    int RefCount() const { return mRefCount; }
    // True after the last load failed (cleared when a new load starts).
    bool IsFailed() const { return mFailed; }
    const ResAsset& Asset() const { return mAsset; }
    // The asset as the handle type its kind stores (null when absent or of another type).
    template <class T>
    std::shared_ptr<T> AssetAs() const {
        return mAsset.As<T>();
    }

    // Loads at once on the calling (main) thread; false when the kind cannot or the load failed.
    virtual bool LoadSync() { return false; }
    // Starts an asynchronous load: marks the asset loading and queues its load routine with
    // the framework (nothing when it is already loading or ready).
    virtual void LoadAsync();
    // 0..1 of the load in progress; 0 when none runs.
    virtual float Progress() const { return 0.0f; }

    // Global reference counting (every loader that added the asset holds one).
    void Retain() { ++mRefCount; }
    // Drops one reference; the last one unloads the asset and gives the object back.
    void Release();

    int AddListener(Listener fn);
    void RemoveListener(int id);

    // --- for the framework --------------------------------------------------------------
    // The load routine: runs when the framework's queue of load tasks reaches it; must call
    // `finish` exactly once, in every outcome, so the queue moves on.
    virtual void DoLoadAsync(std::function<void()> finish);
    // Sets up a fresh object for `name` (pool reuse); the rest of the name after the tag
    // is the kind's path.
    void Reset(const std::string& name);
    // Returns the object to its kind's pool (after OnRecycled).
    virtual void Recycle2Cache() {}
    // Bumped by every Reset and release: completions of an older load compare it and drop.
    uint64_t Generation() const { return mGeneration; }

protected:
    Res() = default;
    // Kind-specific state for a fresh name.
    virtual void OnReset(const std::string& name) {}
    // Last reference gone: free the asset (the default just drops the handle).
    virtual void OnReleaseRes() { mAsset.Reset(); }
    // Back to the pool: clear kind-specific fields.
    virtual void OnRecycled() {}

    // Not loading and not ready, and the name is set.
    bool CheckLoadAble() const { return mState == ResState::Waiting && !mAssetName.empty(); }
    void SetState(ResState state) { mState = state; }
    // Stores the asset, marks it ready and tells the listeners.
    void OnLoadSucceeded(ResAsset asset);
    // Marks the failure, goes back to waiting and tells the listeners.
    void OnResLoadFaild();

    std::string mAssetName;  // the full asset name, tag included

private:
    void Notify(bool ok);

    ResState mState = ResState::Waiting;               // load state
    int mRefCount = 0;                                 // references held by loaders
    bool mFailed = false;                              // the last load failed
    ResAsset mAsset;                                   // the loaded asset
    std::vector<std::pair<int, Listener>> mListeners;  // waiting for the current load
    int mNextListener = 1;                             // id of the next listener
    uint64_t mGeneration = 1;                          // see Generation()
};

}  // namespace Qel
