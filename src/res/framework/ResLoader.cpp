// ResLoader: per-owner references, listeners and the end-of-load callback.
#include "src/res/framework/ResLoader.h"

#include "src/res/framework/ResMgr.h"

namespace Qel {
namespace {

// Never destroyed, like the asset table: loaders may be recycled during exit.
std::vector<std::shared_ptr<ResLoader>>& LoaderPool() {
    static auto* pool = new std::vector<std::shared_ptr<ResLoader>>();
    return *pool;
}

}  // namespace

std::shared_ptr<ResLoader> ResLoader::Allocate() {
    auto& pool = LoaderPool();
    if (!pool.empty()) {
        std::shared_ptr<ResLoader> l = std::move(pool.back());
        pool.pop_back();
        return l;
    }
    return std::shared_ptr<ResLoader>(new ResLoader());
}

// Works in a destructor because ReleaseAllRes does not call shared_from_this.
ResLoader::~ResLoader() {
    ReleaseAllRes();
}

int ResLoader::PoolFreeCount() {
    return static_cast<int>(LoaderPool().size());
}

// The pointer goes into mEntries, so adding or releasing an entry invalidates it; look the name up
// again after running callbacks.
ResLoader::Entry* ResLoader::Find(const std::string& assetName) {
    for (auto& e : mEntries)
        if (e.res && e.res->AssetName() == assetName) return &e;
    return nullptr;
}

std::shared_ptr<Res> ResLoader::GetRes(const std::string& assetName) const {
    for (auto& e : mEntries)
        if (e.res && e.res->AssetName() == assetName) return e.res;
    return nullptr;
}

void ResLoader::Add2Load(const std::string& assetName, Listener listener) {
    if (assetName.empty()) return;
    if (Entry* e = Find(assetName)) {
        if (listener) e->listeners.push_back(std::move(listener));
        return;
    }
    // The reference is taken once per entry: adding a name twice still needs only one ReleaseRes.
    std::shared_ptr<Res> res = ResMgr::Instance().GetRes(assetName, true);
    if (!res) return;
    res->Retain();
    Entry e;
    e.res = std::move(res);
    if (listener) e.listeners.push_back(std::move(listener));
    mEntries.push_back(std::move(e));
}

std::shared_ptr<Res> ResLoader::LoadSync(const std::string& assetName) {
    Add2Load(assetName);
    Entry* e = Find(assetName);
    if (!e) return nullptr;
    std::shared_ptr<Res> res = e->res;
    // A failed load leaves the entry and its reference in place until the caller releases the
    // name, as QelAudio::GetClip does.
    if (res->State() != ResState::Ready && !res->LoadSync()) return nullptr;
    return res->State() == ResState::Ready ? res : nullptr;
}

void ResLoader::Hook(Entry& e) {
    if (e.listenerId != 0) return;
    // The asset may outlive this loader, so its listener holds a weak pointer, and a name instead
    // of an Entry address that could move.
    std::weak_ptr<ResLoader> weak = weak_from_this();
    const std::string name = e.res->AssetName();
    e.listenerId = e.res->AddListener([weak, name](bool ok, Res&) {
        if (auto self = weak.lock()) self->OnEntryDone(name, ok);
    });
}

void ResLoader::LoadAsync(std::function<void()> onAllDone) {
    if (onAllDone) mAllDone.push_back(std::move(onAllDone));
    // Callbacks below may drop the owner's last pointer to this loader.
    auto keep = shared_from_this();
    // Mark every asset of this call first, so an asset told at once does not end the load
    // before the others started. A failed asset nobody asks for again is not retried.
    std::vector<std::string> names;
    for (auto& e : mEntries) {
        if (e.res->State() != ResState::Ready && e.res->IsFailed() && e.listeners.empty()) continue;
        e.pending = true;
        names.push_back(e.res->AssetName());
    }
    // Walks copied names because listeners may add or release entries, which would break an
    // iterator over mEntries.
    for (const std::string& name : names) {
        Entry* e = Find(name);
        if (!e || !e->pending) continue;  // released or told meanwhile
        if (e->res->State() == ResState::Ready) {
            OnEntryDone(name, true);
            continue;
        }
        // Hooked before the load starts: inside ResMgr::Update a synchronous kind can finish
        // within LoadAsync, and a listener added later would miss it. For an asset already
        // loading, the hook just joins that load.
        Hook(*e);
        e->res->LoadAsync();
    }
    // Covers a call that marked nothing, where OnEntryDone never runs to end it.
    CheckAllDone();
}

void ResLoader::OnEntryDone(const std::string& assetName, bool ok) {
    Entry* e = Find(assetName);
    if (!e) return;
    // The entry is settled and its listeners moved out before any of them runs, since one may
    // release this name and leave `e` dangling; `res` keeps the asset object alive meanwhile.
    e->listenerId = 0;
    e->pending = false;
    std::shared_ptr<Res> res = e->res;
    auto listeners = std::move(e->listeners);
    e->listeners.clear();
    for (auto& fn : listeners)
        if (fn) fn(ok, *res);
    CheckAllDone();
}

int ResLoader::PendingCount() const {
    int n = 0;
    for (auto& e : mEntries)
        if (e.pending) ++n;
    return n;
}

void ResLoader::CheckAllDone() {
    if (mAllDone.empty() || PendingCount() > 0) return;
    // Moved out first, so a callback that calls LoadAsync again queues for the next round and none
    // runs twice.
    auto calls = std::move(mAllDone);
    mAllDone.clear();
    for (auto& fn : calls) fn();
}

float ResLoader::Progress() const {
    if (mEntries.empty()) return 1.0f;
    float sum = 0.0f;
    // With one asset ready, one at 0.5 and one at 0, the result is 1.5 / 3 = 0.5; an empty loader
    // reports 1.
    for (auto& e : mEntries) sum += e.res->State() == ResState::Ready ? 1.0f : e.res->Progress();
    return sum / static_cast<float>(mEntries.size());
}

void ResLoader::ReleaseRes(const std::string& assetName) {
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        if (it->res->AssetName() != assetName) continue;
        std::shared_ptr<Res> res = std::move(it->res);
        if (it->listenerId) res->RemoveListener(it->listenerId);
        mEntries.erase(it);
        res->Release();
        // The released asset may have been the last one pending, in which case the load ends here.
        CheckAllDone();
        return;
    }
}

void ResLoader::ReleaseAllRes() {
    // Emptied before releasing, so code reached from a release sees no entries; waiting
    // end-of-load callbacks are dropped without being run.
    auto entries = std::move(mEntries);
    mEntries.clear();
    mAllDone.clear();
    // Release in reverse order of adding.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->res) continue;
        if (it->listenerId) it->res->RemoveListener(it->listenerId);
        it->res->Release();
    }
}

void ResLoader::Recycle2Cache() {
    ReleaseAllRes();
    auto& pool = LoaderPool();
    // The caller must let go of its pointer afterwards, because Allocate can hand this same object
    // to another owner. With 64 already pooled, the loader is freed with its last pointer instead.
    if (pool.size() < 64) pool.push_back(shared_from_this());
}

}  // namespace Qel
