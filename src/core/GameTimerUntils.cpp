// GameTimerUntils: stamps from the system clock and count-down texts.
#include "src/core/GameTimerUntils.h"

#include <cmath>
#include <cstdio>

// Turns clock readings into whole seconds and second counts into short texts. The count-downs
// measure against LastServetTimeStamp, not the system clock, so GetTimeStamp has no effect on
// them.
int GameTimerUntils::GetTimeStamp() {
    return ConvertDateTimeToSecondsTimeStamp(std::chrono::system_clock::now());
}

int GameTimerUntils::ConvertDateTimeToSecondsTimeStamp(std::tm localTime) {
    localTime.tm_isdst = -1;  // let the C library decide daylight saving for that date
    // mktime reads the fields as local time and may normalise them; the struct was passed by
    // value, so the caller's stays unchanged. A time it can't represent comes back as -1.
    const std::time_t t = std::mktime(&localTime);
    return static_cast<int>(t);
}

int GameTimerUntils::ConvertDateTimeToSecondsTimeStamp(std::chrono::system_clock::time_point time) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

std::string GameTimerUntils::TurnSecondsToClock(int64_t t) {
    const int64_t hours = t / 3600;
    // For 3725 s, hours is 1, 62.08 minutes less 60 leaves 2, and the seconds are 5, giving
    // "02:05".
    const auto minutes =
        static_cast<int64_t>(std::floor(static_cast<double>(t) / 60.0 - static_cast<double>(hours * 60)));
    const int64_t seconds = t % 60;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(seconds));
    return buf;
}

std::string GameTimerUntils::GetResidueClockTime(int64_t end) {
    const int64_t rest = end - LastServetTimeStamp;
    // Also keeps negative rests out of the clock text.
    if (rest <= 0) return "00:00";
    return TurnSecondsToClock(rest);
}

std::string GameTimerUntils::TurnSecondsToCSTime(int64_t t) {
    // Largest unit first, remainder dropped: 7199 gives "1小时", 3599 gives "59分钟".
    if (t >= 3600) return std::to_string(t / 3600) + "小时";
    if (t >= 60) return std::to_string(t / 60) + "分钟";
    return std::to_string(t) + "秒";
}
