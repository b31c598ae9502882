// The reading position's synchronisation: guard, source, request, toast and repeat.
#include "src/reading/AsyncProgressHelper.h"

#include <string>

#include "engine/core/Time.h"
#include "src/core/JLog.h"
#include "src/core/MsgNetHttp.h"
#include "src/core/UIIOCPanel.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/JReqStoreInfo.h"
#include "src/net/Api.h"

using Qel::JLog;

// Saves the reading position to the server, on a repeating timer and on demand. StartAsync stores
// the source and starts the timer; ticks and delayed calls all go through StartToAsync, which
// applies the time guard, asks the source for a position and sends it unless it was the last one
// confirmed. The routines and the reply callbacks share the mAlive flag, which the destructor
// clears, so they return before touching a destroyed helper.
AsyncProgressHelper::AsyncProgressHelper(Qel::UIIOCPanel* panel) : mPanel(panel) {}

AsyncProgressHelper::~AsyncProgressHelper() {
    *mAlive = false;
    mRunner.StopAll();
}

void AsyncProgressHelper::StartAsync(Source source) {
    // Also forgets the last confirmed content id, so the new source's first position is sent even
    // if it equals the old one.
    StopAsync();
    mSource = std::move(source);
    RestartTimeAsync();
}

void AsyncProgressHelper::StopAsync() {
    // Stops the repeat only. A delayed call that fires later finds no source and sends nothing.
    mRunner.Stop(mRepeat);
    mRepeat = {};
    mSource = nullptr;
    mLastConId = 0;
}

void AsyncProgressHelper::RestartTimeAsync() {
    mRunner.Stop(mRepeat);
    mRepeat = mRunner.Start(RepeatRoutine(this, mAlive));
}

Eng::Routine AsyncProgressHelper::RepeatRoutine(AsyncProgressHelper* self, std::shared_ptr<bool> alive) {
    while (true) {
        co_await Eng::Wait(REPEAT_SECONDS);
        if (!*alive) co_return;
        self->StartToAsync(true, false);
    }
}

Eng::Routine AsyncProgressHelper::DelayRoutine(AsyncProgressHelper* self, std::shared_ptr<bool> alive,
                                               float seconds, bool needCheckTime) {
    co_await Eng::Wait(seconds);
    if (!*alive) co_return;
    self->StartToAsync(needCheckTime, false);
}

void AsyncProgressHelper::StartStartToAsyncDelay(float seconds, bool needCheckTime) {
    mRunner.Start(DelayRoutine(this, mAlive, seconds, needCheckTime));
}

void AsyncProgressHelper::StartToAsync(bool needCheckTime, bool showSucToast) {
    const double now = Eng::Time::realTimeAsDouble();
    // The guard counts from the last attempt that passed it, whether or not anything was sent. A
    // call without the check still resets the clock.
    if (needCheckTime && now - mLastAttempt < GUARD_SECONDS) {
        JLog::W("同步时间不得连续超过3s，返回");
        return;
    }
    mLastAttempt = now;

    std::optional<AsyncBean> bean = mSource ? mSource() : std::nullopt;
    // With 42 confirmed, another 42 is not sent. Ids of 0 or less count as no position, which lets
    // 0 in mLastConId mean nothing confirmed yet.
    if (!bean || bean->chapterid <= 0 || bean->conid <= 0 || bean->conid == mLastConId) {
        JLog::W("同步数据为空或者同内容id，返回");
        if (showSucToast) Qel::ShowToast("存档成功", TOAST_SECONDS);
        return;
    }
    Qel::UIIOCPanel* panel = mPanel.Get();
    if (!panel) return;

    Qel::JReqStoreInfo info;
    info.novelid = NOVEL_ID;
    info.chapterid = bean->chapterid;
    info.conid = bean->conid;
    const int conid = bean->conid;
    JLog::I("开始同步存档, conid:" + std::to_string(conid));
    std::shared_ptr<bool> alive = mAlive;
    panel->Request(Qel::Api::CMD_ASYNC_STORE, [&](Qel::MsgNetHttp& msg) {
        msg.AddEncrypData(info, "storeinfo");
        msg.SetActionSuc<void>(
            [this, alive, conid, showSucToast](std::shared_ptr<void>) {
                if (!*alive) return;
                // Recorded on success only, so a failed position is tried again at a later tick.
                // The restart then gives a full interval after the save.
                mLastConId = conid;
                RestartTimeAsync();
                if (showSucToast) Qel::ShowToast("存档成功", TOAST_SECONDS);
            },
            false);
        msg.SetActionFail([alive](int code, const std::string& message) {
            if (!*alive) return;
            JLog::E("同步存档失败：" + message);
        });
    });
}
