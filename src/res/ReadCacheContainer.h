// ReadCacheContainer: one keyed store of the read-ahead cache: the resources that have
// arrived, and at most one waiting request per key, answered when its resource arrives.
// Waiting requests outlive UnLoadAllRes, so a request of one chapter is answered if a
// later chapter loads a resource under the same key. T is a shared handle; a null one
// stored under a key does not answer requests.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "src/core/JLog.h"

namespace Qel {

template <class K, class T>
class ReadCacheContainer {
public:
    using Callback = std::function<void(T)>;

    int Count() const { return static_cast<int>(mDicTree.size()); }

    // Stores `t` under `k` unless `k` is stored already; answers the waiting request.
    void AddRes(const K& k, T t) {
        if (mDicTree.count(k)) return;
        mDicTree.emplace(k, t);
        auto it = MissionPool.find(k);
        if (it == MissionPool.end()) return;
        Callback cb = std::move(it->second);
        MissionPool.erase(it);
        if (cb) cb(t);
    }

    // The stored resource, or null.
    T GetRes(const K& k) const {
        auto it = mDicTree.find(k);
        return it == mDicTree.end() ? T{} : it->second;
    }

    // Calls `callback` now when a resource is stored under `k`, else keeps it waiting.
    void TryGetResWhileCacheDone(const K& k, Callback callback) {
        auto it = mDicTree.find(k);
        if (it != mDicTree.end() && it->second) {
            if (callback) callback(it->second);
            return;
        }
        PushMission(k, std::move(callback));
    }

    // Forgets every stored resource; waiting requests stay.
    void UnLoadAllRes() { mDicTree.clear(); }

    bool IsWaiting(const K& k) const { return MissionPool.count(k) > 0; }
    int WaitingCount() const { return static_cast<int>(MissionPool.size()); }

private:
    // Only the newest request for a key is answered.
    void PushMission(const K& k, Callback callback) {
        auto it = MissionPool.find(k);
        if (it != MissionPool.end()) {
            JLog::E("重复请求时会将上一个请求移除，只返回最后一个请求");
            it->second = std::move(callback);
            return;
        }
        MissionPool.emplace(k, std::move(callback));
    }

    std::map<K, T> mDicTree;            // the resources that have arrived
    std::map<K, Callback> MissionPool;  // the one waiting request per key
};

}  // namespace Qel
