// AsyncProgressHelper: keeps the player's reading position on the server up to date for
// one reading panel: a 60-second repeat, saves on demand with an optional 3-second guard
// (real time) and the "存档成功" toast, and delayed saves. Requests are bound to the panel,
// the timers run on the helper's own routines, so stopping the panel's walk leaves them.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/Routine.h"
#include "engine/scene/Ref.h"

namespace Qel {
class UIIOCPanel;
}

// The position to save.
struct AsyncBean {
    int chapterid = 0;  // chapter being read
    int conid = 0;      // item to resume at
};

class AsyncProgressHelper {
public:
    using Source = std::function<std::optional<AsyncBean>()>;

    static constexpr float REPEAT_SECONDS = 60.0f;  // the periodic save
    static constexpr float GUARD_SECONDS = 3.0f;    // at most one guarded save per this much real time
    static constexpr int NOVEL_ID = 1010;           // the novel every save names
    static constexpr float TOAST_SECONDS = 1.5f;    // the success toast

    explicit AsyncProgressHelper(Qel::UIIOCPanel* panel);
    ~AsyncProgressHelper();
    AsyncProgressHelper(const AsyncProgressHelper&) = delete;
    AsyncProgressHelper& operator=(const AsyncProgressHelper&) = delete;

    // StopAsync, keep `source`, then every 60 s StartToAsync(true, false).
    void StartAsync(Source source);
    // Ends the repeat, drops the source and forgets the last saved item; the last attempt
    // time is kept.
    void StopAsync();
    // Saves now (see the rules in the .cpp).
    void StartToAsync(bool needCheckTime, bool showSucToast);
    // StartToAsync(needCheckTime, false) after `seconds` of game time.
    void StartStartToAsyncDelay(float seconds, bool needCheckTime);
    // Starts the 60-second repeat again from now.
    void RestartTimeAsync();

    bool IsRepeating() const { return mRunner.IsRunning(mRepeat); }
    int LastSavedConId() const { return mLastConId; }

private:
    static Eng::Routine RepeatRoutine(AsyncProgressHelper* self, std::shared_ptr<bool> alive);
    static Eng::Routine DelayRoutine(AsyncProgressHelper* self, std::shared_ptr<bool> alive, float seconds,
                                     bool needCheckTime);

    Eng::Ref<Qel::UIIOCPanel> mPanel;  // the panel the requests are bound to
    Source mSource;                    // where the position comes from; empty when stopped
    double mLastAttempt = -1.0e9;      // real time of the last attempt
    int mLastConId = 0;                // item last saved successfully
    Eng::RoutineRunner mRunner;        // the repeat and the delayed saves
    Eng::RoutineHandle mRepeat;        // the running repeat
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);  // cleared on destruction
};
