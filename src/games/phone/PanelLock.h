// PanelLock: the phone's lock screen with the first message of a chat as a banner. The
// player swipes the unlock slider to its end (1) to open the conversation.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Slider;
class Text;
}  // namespace Eng

namespace Qel {

class PanelNotice;

class PanelLock : public Eng::Component {
public:
    using ShowContList = std::function<void(std::shared_ptr<JConInfo>)>;

    Eng::Text* mTvTime = nullptr;         // the current time, "hh:mm" (12-hour hours)
    Eng::Text* mTvDate = nullptr;         // the weekday
    PanelNotice* mPanelNotice = nullptr;  // the banner
    Eng::Slider* mSlUnlock = nullptr;     // swipe to unlock, 0 to 1

    void Bind();
    // Shows the lock screen with `conInfo`; `showContList` gets the message once the
    // slider reaches its end.
    void ShowData(std::shared_ptr<JConInfo> conInfo, ShowContList showContList);

    // The local time now.
    static std::tm Now();
    // "hh:mm" with the hour on the 12-hour dial (21:00 shows "09:00", 0:30 "12:30").
    static std::string FormatClock(const std::tm& time);
    // The weekday's name, Sunday "星期日" to Saturday "星期六".
    static std::string WeekdayName(int weekday);

private:
    void OnSlider(float value);
    std::shared_ptr<JConInfo> mConInfo;  // the message on the banner
    ShowContList mShowContList;          // told once when unlocked
};

}  // namespace Qel
