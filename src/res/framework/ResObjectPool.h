// ResObjectPool: the per-kind pool loader objects come from and go back to, so the many
// small assets of a chapter do not allocate a new object each.
#pragma once

#include <memory>
#include <vector>

namespace Qel {

template <class T>
class ResObjectPool {
public:
    // Never destroyed: objects released by other singletons at exit come back here.
    static ResObjectPool& Instance() {
        static ResObjectPool* pool = new ResObjectPool();
        return *pool;
    }
    std::shared_ptr<T> Allocate() {
        if (mFree.empty()) return std::shared_ptr<T>(new T());
        std::shared_ptr<T> obj = std::move(mFree.back());
        mFree.pop_back();
        return obj;
    }
    void Recycle(std::shared_ptr<T> obj) {
        if (obj && static_cast<int>(mFree.size()) < MAX_FREE) mFree.push_back(std::move(obj));
    }
    int FreeCount() const { return static_cast<int>(mFree.size()); }
    void Clear() { mFree.clear(); }

private:
    static constexpr int MAX_FREE = 256;    // beyond this, released objects are simply freed
    std::vector<std::shared_ptr<T>> mFree;  // objects ready for reuse
};

}  // namespace Qel
