// The enumerations and records of the platform bridge: what an ad or share request is
// for, the login types, the ad statuses, and the records the native side sends as JSON.
#pragma once

#include <string>

#include "src/data/Reflect.h"

namespace Platform {

// Purpose of an ad or share request; copied into the answer records.
struct eBridgeFlag {
    static constexpr int FLAG_AD_RELIVE = 1;
    static constexpr int FLAG_AD_ASK_TIP = 2;
    static constexpr int FLAG_AD_REASON_TIP = 3;
    static constexpr int FLAG_AD_UNLOCK_STORE = 4;
    static constexpr int FLAG_SHARE_RELIVE = 1;
    static constexpr int FLAG_SHARE_ASK_TIP = 2;
    static constexpr int FLAG_SHARE_REASON_TIP = 3;
    static constexpr int FLAG_SHARE_DLC_UNLOCK = 4;
};

enum class eLoginType {
    TYPE_KKK = 100,
    TYPE_YIJIE = 101,
    TYPE_QUICK = 102,
    TYPE_STEAM = 103,
    TYPE_XIWAN = 104,
    TYPE_SUPERDREAM = 105,
    TYPE_TAP = 106,  // the type sent with OtherLogin
};

enum class eADStatus { STATUS_PLAY_START = 1, STATUS_PLAY_FAIL = 2, STATUS_CLOSE = 3, STATUS_WARD = 4 };

// Types of ExtMethod.
enum class eBridgeExtType { RoleInfo = 1 };

// Achievement keys of the desktop store.
enum class SteamKey {
    P3Player = 0,
    JigsawTalent = 1,
    DoOptionNum = 2,
    QteDeadNum = 3,
    EndingA = 4,
    EndingB = 5,
    EndingC = 6,
    EndingD = 7,
    FinishEnding = 8,
};

// The base of every record the native side sends.
struct PlatParent {
    int flag = 0;  // the eBridgeFlag of the request answered
    QEL_RECORD(PlatParent, flag)
};

// A channel login's user.
struct PUserInfo : PlatParent {
    std::string uid;        // channel user id
    std::string token;      // channel session token
    int type = 0;           // the bridge's login type (set on arrival)
    std::string timestamp;  // login time
    std::string username;   // account name
    std::string nickname;   // display name
    std::string sdk;        // the SDK that logged in
    std::string name;       // profile name
    std::string header;     // avatar address
    bool isNotNull() const { return !uid.empty(); }
    QEL_RECORD_DERIVED(PUserInfo, PlatParent, uid, token, type, timestamp, username, nickname, sdk, name,
                       header)
};

// A share's outcome (read through its base: it has no field of its own).
struct PShareInfo : PlatParent {
    bool isNotNull() const { return flag > 0; }
};

// An ad's status.
struct PADInfo : PlatParent {
    int code = 0;                                     // SDK code
    std::string errorMsg;                             // SDK message
    std::string sceneType;                            // scene type of the request (set on arrival)
    eADStatus status = eADStatus::STATUS_PLAY_START;  // what happened
    bool isNotNull() const { return flag > 0; }
    QEL_RECORD_DERIVED(PADInfo, PlatParent, code, errorMsg, sceneType, status)
};

}  // namespace Platform
