// The routine table: every live routine of every runner in one array, resumed in one pass
// per frame. Runners link their slots into a list so StopAll and Count need no search.
#include "engine/core/Routine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Eng {

namespace {
// Frame steps are floats (1/60 s rounds either way); a wait this close to its end is over,
// so Wait(0.5) at 60 frames per second always takes 30 frames.
constexpr double WAIT_EPSILON = 1e-6;
}  // namespace

// One live routine.
struct RoutineSlot {
    std::coroutine_handle<> root;            // top-level frame, owned; null when free
    std::coroutine_handle<> leaf;            // innermost suspended frame, resumed next
    const std::function<bool()>* predicate;  // Until: lives in the suspended frame
    double until;                            // GameTime/RealTime: deadline
    uint64_t earliestPass;                   // first ResumeAll pass allowed to resume it
    RoutineRunner* runner;                   // owner; null once stopped
    uint32_t generation;                     // bumped when the slot is freed
    int32_t prev;                            // runner list links (slot indices)
    int32_t next;
    detail::WaitKind kind;  // what it waits for
    bool running;           // its frame is executing right now
    bool stopRequested;     // stopped while running: destroy on suspension
    bool paused;            // copy of the runner's paused flag
};

struct RoutineTable {
    std::vector<RoutineSlot> slots;    // all routines, free slots included
    std::vector<uint32_t> freeSlots;   // indices of free slots
    std::vector<RoutineHandle> order;  // routines in the order they started; stale entries
                                       // (ended routines) are dropped after each pass
    uint64_t pass = 0;                 // ResumeAll passes so far
    uint64_t lastPassSerial = 0;       // Time::frameSerial() at the last pass
    bool inResumeAll = false;          // a pass is running
    int live = 0;                      // routines alive
    size_t endedSinceCompact = 0;      // routines ended since `order` was last trimmed

    static RoutineTable& Get() {
        static RoutineTable* t = new RoutineTable();  // leaked: runners may die during exit
        return *t;
    }

    uint32_t Allocate() {
        if (!freeSlots.empty()) {
            const uint32_t i = freeSlots.back();
            freeSlots.pop_back();
            return i;
        }
        slots.push_back(RoutineSlot{});
        return static_cast<uint32_t>(slots.size() - 1);
    }

    void Link(uint32_t i, RoutineRunner* r) {
        RoutineSlot& s = slots[i];
        s.runner = r;
        s.prev = -1;
        s.next = r->mHead;
        if (r->mHead >= 0) slots[r->mHead].prev = static_cast<int32_t>(i);
        r->mHead = static_cast<int32_t>(i);
        ++r->mCount;
    }

    void Unlink(uint32_t i) {
        RoutineSlot& s = slots[i];
        RoutineRunner* r = s.runner;
        if (!r) return;
        if (s.prev >= 0)
            slots[s.prev].next = s.next;
        else
            r->mHead = s.next;
        if (s.next >= 0) slots[s.next].prev = s.prev;
        --r->mCount;
        s.runner = nullptr;
        s.prev = s.next = -1;
    }

    // Frees the slot, then destroys the frame (its destructors may start or stop routines).
    void Release(uint32_t i) {
        Unlink(i);
        RoutineSlot& s = slots[i];
        const std::coroutine_handle<> root = s.root;
        s.root = {};
        s.leaf = {};
        s.predicate = nullptr;
        s.kind = detail::WaitKind::None;
        s.running = s.stopRequested = s.paused = false;
        ++s.generation;
        freeSlots.push_back(i);
        --live;
        ++endedSinceCompact;
        if (root) root.destroy();
    }

    void Resume(uint32_t i) {
        RoutineSlot& s = slots[i];
        s.running = true;
        s.kind = detail::WaitKind::None;
        const std::coroutine_handle<> leaf = s.leaf;
        leaf.resume();
        RoutineSlot& after = slots[i];  // the table may have grown while the routine ran
        after.running = false;
        if (after.root.done() || after.stopRequested || after.kind == detail::WaitKind::None) {
            if (!after.root.done() && !after.stopRequested)
                Log::Error("routine suspended on an awaitable that is not a routine wait; stopped");
            Release(i);
        }
    }

    bool Live(RoutineHandle h) const {
        return slots[h.index].generation == h.generation && slots[h.index].root;
    }

    // Drops entries of ended routines, keeping the start order of the rest.
    void CompactOrder() {
        if (endedSinceCompact == 0) return;
        std::erase_if(order, [this](RoutineHandle h) { return !Live(h); });
        endedSinceCompact = 0;
    }

    bool Owns(const RoutineRunner* r, RoutineHandle h) const {
        return h.index < slots.size() && slots[h.index].generation == h.generation && slots[h.index].root &&
               slots[h.index].runner == r && !slots[h.index].stopRequested;
    }
};

namespace detail {

void SuspendRoutine(uint32_t slot, std::coroutine_handle<> leaf, WaitKind kind, double until,
                    const std::function<bool()>* predicate) {
    RoutineTable& t = RoutineTable::Get();
    if (slot >= t.slots.size() || !t.slots[slot].root) {
        Log::Error("routine awaited outside a RoutineRunner; it will never resume");
        return;
    }
    RoutineSlot& s = t.slots[slot];
    s.leaf = leaf;
    s.kind = kind;
    s.until = until;
    s.predicate = predicate;
    // "Next frame" is the next frame's routine pass. Outside a pass we may be before this
    // frame's pass (the clock advanced since the last pass or clock reset), which must not count.
    const uint64_t boundary = std::max(t.lastPassSerial, Time::resetSerial());
    if (t.inResumeAll || Time::frameSerial() == boundary)
        s.earliestPass = t.pass + 1;
    else
        s.earliestPass = t.pass + 2;
}

void LogRoutineException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Log::Error(std::string("routine ended by an exception: ") + ex.what());
    } catch (...) {
        Log::Error("routine ended by a non-standard exception");
    }
}

}  // namespace detail

void Wait::await_suspend(Routine::Handle h) const {
    const double s = mSeconds > 0 ? mSeconds : 0.0;  // NaN and negatives wait one frame
    detail::SuspendRoutine(h.promise().slot, h, detail::WaitKind::GameTime, Time::timeAsDouble() + s,
                           nullptr);
}

void WaitReal::await_suspend(Routine::Handle h) const {
    const double s = mSeconds > 0 ? mSeconds : 0.0;
    detail::SuspendRoutine(h.promise().slot, h, detail::WaitKind::RealTime, Time::realTimeAsDouble() + s,
                           nullptr);
}

RoutineRunner::~RoutineRunner() {
    mDying = true;
    StopAll();
}

RoutineHandle RoutineRunner::Start(Routine routine) {
    if (!routine.mHandle || routine.mHandle.done()) return {};
    if (mDying) return {};  // `routine` is destroyed unrun
    RoutineTable& t = RoutineTable::Get();
    const uint32_t i = t.Allocate();
    {
        RoutineSlot& s = t.slots[i];
        s.root = s.leaf = std::exchange(routine.mHandle, {});
        s.predicate = nullptr;
        s.kind = detail::WaitKind::None;
        s.running = s.stopRequested = false;
        s.paused = mPaused;
        s.earliestPass = 0;
        s.until = 0;
        t.Link(i, this);
        ++t.live;
        Routine::Handle::from_address(s.root.address()).promise().slot = i;
    }
    const RoutineHandle handle{i, t.slots[i].generation};
    // Outside passes (tests that never resume) stale entries would pile up; trim them now and then.
    if (!t.inResumeAll && t.order.size() > 2 * static_cast<size_t>(t.live) + 64) t.CompactOrder();
    t.order.push_back(handle);
    t.Resume(i);
    return handle;
}

void RoutineRunner::Stop(RoutineHandle h) {
    RoutineTable& t = RoutineTable::Get();
    if (!t.Owns(this, h)) return;
    RoutineSlot& s = t.slots[h.index];
    if (s.running) {
        s.stopRequested = true;  // destroyed by the resumer when the frame suspends
        t.Unlink(h.index);
    } else {
        t.Release(h.index);
    }
}

void RoutineRunner::StopAll() {
    RoutineTable& t = RoutineTable::Get();
    // Each Stop unlinks its slot, so the head moves on; frames destroyed here may start
    // routines on this runner again, and those are stopped too.
    while (mHead >= 0) {
        const uint32_t i = static_cast<uint32_t>(mHead);
        Stop(RoutineHandle{i, t.slots[i].generation});
    }
}

bool RoutineRunner::IsRunning(RoutineHandle h) const {
    return RoutineTable::Get().Owns(this, h);
}

void RoutineRunner::SetPaused(bool paused) {
    mPaused = paused;
    RoutineTable& t = RoutineTable::Get();
    for (int32_t i = mHead; i >= 0; i = t.slots[i].next) t.slots[i].paused = paused;
}

void RoutineRunner::ResumeAll() {
    RoutineTable& t = RoutineTable::Get();
    if (t.inResumeAll) return;  // a routine calling ResumeAll must not nest passes
    t.inResumeAll = true;
    ++t.pass;
    t.lastPassSerial = Time::frameSerial();
    const double now = Time::timeAsDouble();
    const double realNow = Time::realTimeAsDouble();
    // Routines resume in the order they started. Those started during the pass are
    // appended beyond `count` and wait for the next frame.
    const size_t count = t.order.size();
    for (size_t k = 0; k < count; ++k) {
        const RoutineHandle h = t.order[k];
        if (!t.Live(h)) continue;
        const uint32_t i = h.index;
        RoutineSlot& s = t.slots[i];
        if (s.paused || s.running || s.stopRequested || s.earliestPass > t.pass) continue;
        bool due = false;
        switch (s.kind) {
            case detail::WaitKind::NextFrame:
                due = true;
                break;
            case detail::WaitKind::GameTime:
                due = now + WAIT_EPSILON >= s.until;
                break;
            case detail::WaitKind::RealTime:
                due = realNow + WAIT_EPSILON >= s.until;
                break;
            case detail::WaitKind::Until: {
                const std::function<bool()>* pred = s.predicate;
                // The predicate lives in the frame and may start or stop routines, this one
                // included: count the frame as running so a stop waits until it returns.
                s.running = true;
                bool holds = false;
                bool failed = false;
                try {
                    holds = !pred || !*pred || (*pred)();
                } catch (...) {
                    detail::LogRoutineException(std::current_exception());
                    failed = true;  // the routine ends, as if it had thrown itself
                }
                RoutineSlot& again = t.slots[i];  // the table may have grown
                again.running = false;
                if (again.stopRequested || failed) {
                    t.Release(i);
                    continue;
                }
                due = holds && !again.paused;
                break;
            }
            case detail::WaitKind::None:
                break;
        }
        if (due) t.Resume(i);
    }
    t.CompactOrder();
    t.inResumeAll = false;
}

int RoutineRunner::TotalCount() {
    return RoutineTable::Get().live;
}

}  // namespace Eng
