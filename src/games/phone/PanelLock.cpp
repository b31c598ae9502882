// PanelLock: the clock, the weekday and the unlock slider.
#include "src/games/phone/PanelLock.h"

#include <cmath>
#include <cstdio>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Slider.h"
#include "src/games/phone/PanelNotice.h"

namespace Qel {

// Runs before ShowData, and once: it adds a PanelNotice component and a slider listener without
// looking for earlier ones. A part that is not found stays null, and the other methods test for
// that.
void PanelLock::Bind() {
    mTvTime = node()->Find<Eng::Text>("mTvTime");
    mTvDate = node()->Find<Eng::Text>("mTvDate");
    mSlUnlock = node()->Find<Eng::Slider>("mSlUnlock");
    if (Eng::Node* banner = node()->Find("PanelNotice")) {
        mPanelNotice = banner->AddComponent<PanelNotice>();
        mPanelNotice->Bind();
    }
    if (mSlUnlock) mSlUnlock->onValueChanged.AddListener([this](float v) { OnSlider(v); });
}

void PanelLock::ShowData(std::shared_ptr<JConInfo> conInfo, ShowContList showContList) {
    node()->SetActive(true);
    mConInfo = std::move(conInfo);
    // With no callback stored, OnSlider returns at once, so putting the slider back to 0 cannot
    // open a conversation. The new callback is stored only after the reset.
    mShowContList = nullptr;
    if (mSlUnlock) mSlUnlock->SetValueWithoutNotify(0);
    mShowContList = std::move(showContList);
    const std::tm now = Now();
    if (mTvTime) mTvTime->SetText(FormatClock(now));
    if (mTvDate) mTvDate->SetText(WeekdayName(now.tm_wday));
    if (mPanelNotice) mPanelNotice->ShowData(mConInfo);
}

void PanelLock::OnSlider(float value) {
    if (std::fabs(value - 1.0f) > 1e-7f || !mShowContList) return;
    // Told once: a slider pulled back and forth at the end opens the conversation once.
    ShowContList show = std::move(mShowContList);
    // Emptied before the call, so a callback that shows the lock screen again can store a new one
    // without losing it here.
    mShowContList = nullptr;
    show(mConInfo);
}

std::tm PanelLock::Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::string PanelLock::FormatClock(const std::tm& time) {
    // Hours 0 and 12 both give 0 here and become 12; 21 gives 9.
    int hour = time.tm_hour % 12;
    if (hour == 0) hour = 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", hour, time.tm_min);
    return buf;
}

std::string PanelLock::WeekdayName(int weekday) {
    static const char* const names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    // Wraps any number into 0 to 6, negatives too: 7 gives 0 (Sunday), -1 gives 6 (Saturday).
    return names[((weekday % 7) + 7) % 7];
}

}  // namespace Qel
