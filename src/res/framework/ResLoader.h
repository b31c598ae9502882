// ResLoader: one owner's view of the resource framework. The owner adds asset names with
// listeners, loads them synchronously or queues them for an asynchronous load, and releases
// them; each added name holds one global reference until released. Loaders come from a
// pool (Allocate) and go back to it (Recycle2Cache), which releases everything they hold.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/res/framework/Res.h"

namespace Qel {

class ResLoader : public std::enable_shared_from_this<ResLoader> {
public:
    using Listener = Res::Listener;

    static std::shared_ptr<ResLoader> Allocate();
    ~ResLoader();

    // Adds `assetName` (one reference) with a listener told when its next load ends. A name
    // already added keeps its reference and gains the listener.
    void Add2Load(const std::string& assetName, Listener listener = nullptr);
    // Loads at once; the loaded object, or null (logged by the kind) on failure.
    std::shared_ptr<Res> LoadSync(const std::string& assetName);
    // Starts every added asset that is not loaded yet; listeners of assets already ready
    // are told at once. `onAllDone` runs once every asset of this call has ended.
    void LoadAsync(std::function<void()> onAllDone = nullptr);
    // Drops this loader's reference to one name.
    void ReleaseRes(const std::string& assetName);
    void ReleaseAllRes();
    // Releases everything and gives the loader back to the pool.
    void Recycle2Cache();

    std::shared_ptr<Res> GetRes(const std::string& assetName) const;
    int ResCount() const { return static_cast<int>(mEntries.size()); }
    // Assets added and not yet ended (ready or failed) in the current asynchronous load.
    int PendingCount() const;
    // Mean progress of the added assets (ready ones count 1).
    float Progress() const;

    static int PoolFreeCount();

private:
    ResLoader() = default;
    struct Entry {
        std::shared_ptr<Res> res;         // the shared asset (one reference held)
        std::vector<Listener> listeners;  // told when the next load ends
        int listenerId = 0;               // our listener on the asset, 0 when none
        bool pending = false;             // waiting for the current load
    };
    Entry* Find(const std::string& assetName);
    void Hook(Entry& e);
    void OnEntryDone(const std::string& assetName, bool ok);
    void CheckAllDone();

    std::vector<Entry> mEntries;                  // added assets, in order
    std::vector<std::function<void()>> mAllDone;  // waiting for the current load to end
};

}  // namespace Qel
