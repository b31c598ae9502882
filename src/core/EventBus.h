// EventBus: the typed event bus, separate from the message centre. A handler registered
// for an id receives the id and the parameter array of every Send of that id,
// synchronously and in registration order; nothing sent as a message reaches it.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Qel {

class EventBus {
public:
    using Params = std::vector<std::any>;
    using Handler = std::function<void(int eventId, const Params& params)>;

    static EventBus& Instance();

    // Registers `handler` for `eventId`; returns the handle for RemoveHandler (> 0).
    // With a `life`, the handler is skipped and dropped once that object is deleted.
    int AddHandler(int eventId, Handler handler, std::weak_ptr<const void> life = {});
    void RemoveHandler(int handle);
    // Removes every handler of an id.
    void RemoveHandlers(int eventId);

    // Returns how many handlers ran. Handlers added during a Send wait for the next one;
    // handlers removed during it are skipped.
    int Send(int eventId, const Params& params = {});

    int HandlerCount(int eventId) const;
    // Forgets every handler (tests).
    void Reset();

private:
    struct Entry {
        int handle = 0;                  // given to the caller
        Handler fn;                      // the handler
        std::weak_ptr<const void> life;  // owner's life; watched only when hasLife
        bool hasLife = false;            // registered with an owner
        bool removed = false;            // removed while a Send ran
    };
    static bool IsLive(const Entry& e) { return !e.removed && (!e.hasLife || !e.life.expired()); }
    void Prune(int eventId);

    std::map<int, std::vector<std::shared_ptr<Entry>>> mHandlers;  // per id, in registration order
    std::map<int, int> mIdOfHandle;                                // handle -> event id
    int mNextHandle = 1;                                           // next handle
    int mSending = 0;                                              // nesting of Send calls
};

}  // namespace Qel
