// GameTimerUntils: time stamps and the clock and duration texts of count-downs. The
// server-time state is kept for the count-downs; nothing sets it, so it stays 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

class GameTimerUntils {
public:
    static inline int LastServetTimeStamp = 0;      // last server time stamp (seconds)
    static inline int ServerInitTimer = 0;          // server time at start-up (seconds)
    static inline float LocalInitStartupTimer = 0;  // local time at start-up (seconds)

    // Seconds since 1970-01-01 00:00 UTC.
    static int GetTimeStamp();
    // The same for a local date-time (broken down as std::mktime reads it).
    static int ConvertDateTimeToSecondsTimeStamp(std::tm localTime);
    static int ConvertDateTimeToSecondsTimeStamp(std::chrono::system_clock::time_point time);
    static int GetCurServerTimeStamp() { return LastServetTimeStamp; }
    static int ServerRemianTime(int target) { return target - LastServetTimeStamp; }

    // "MM:SS": minutes within the hour and seconds, two digits each; whole hours dropped.
    static std::string TurnSecondsToClock(int64_t t);
    // "00:00" when `end` is not after the server time, else TurnSecondsToClock of the rest.
    static std::string GetResidueClockTime(int64_t end);
    // Whole hours + "小时" from an hour on, whole minutes + "分钟" from a minute on, else
    // seconds + "秒".
    static std::string TurnSecondsToCSTime(int64_t t);
};
