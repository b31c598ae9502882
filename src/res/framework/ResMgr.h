// ResMgr: the table of live assets by name (one object per name, shared by every loader
// that holds it) and the queue of load routines, advanced once per frame in the frame's
// resource phase. Main thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace Eng {
class App;
}

namespace Qel {

class Res;

class ResMgr {
public:
    static ResMgr& Instance();

    // The live object for `name`, made through the factory when `createNew` and absent.
    std::shared_ptr<Res> GetRes(const std::string& name, bool createNew);
    // Queues a load routine; it starts in the next Update (or at once while below the limit
    // when called from inside Update).
    void PushLoadTask(std::shared_ptr<Res> res);
    // The resource phase: starts queued load routines up to the limit of concurrent loads.
    void Update();
    // Hooks Update into the resource phase of `app`'s frame.
    void AttachTo(Eng::App& app);

    // Called by Res when its last reference went: forgets it and recycles the object.
    void OnResReleased(Res& res);
    // Frees pooled objects and forgets nothing live ("unload assets nothing references").
    void UnloadUnusedAssets();

    int LiveCount() const { return static_cast<int>(mTable.size()); }
    int QueuedCount() const { return static_cast<int>(mQueue.size()); }
    int RunningCount() const { return mRunning; }
    // Drops every asset and queued load (tests).
    void ResetForTests();

    static constexpr int MAX_CONCURRENT_LOADS = 8;  // load routines in flight at once

private:
    void StartQueued();

    std::map<std::string, std::shared_ptr<Res>> mTable;  // live assets by name
    std::deque<std::shared_ptr<Res>> mQueue;             // load routines not started yet
    int mRunning = 0;                                    // load routines started and not finished
    bool mInUpdate = false;                              // inside Update (start at once)
};

}  // namespace Qel
