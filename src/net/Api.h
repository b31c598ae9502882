// Api: the game server's addresses, the story line and debug flag sent with every request,
// and the command numbers. Start-up chooses ServerAddr from the developer configuration.
#pragma once

#include <string>

#include "qel_build_settings.h"

namespace Qel {

class Api {
public:
    // The production base address: the server this process was pointed at. Settable
    // before start-up (an embedded server, a command-line address); the build setting
    // SERVER_ADDR_OUT otherwise. Ends in "/api/v1".
    static inline std::string OUT_SERVER = BuildSettings::SERVER_ADDR_OUT;
    // The LAN test base address (build setting SERVER_ADDR_INNER).
    static inline std::string IN_SERVER = BuildSettings::SERVER_ADDR_INNER;
    // Base address of every request.
    static inline std::string ServerAddr = BuildSettings::SERVER_ADDR_OUT;
    static constexpr int LINEID = 28;   // default story line id
    static inline int LineID = LINEID;  // story line id of every request
    static inline int DebugMode = 0;    // debug flag of every request (1 on, 0 off)

    // RetryNum of the commands sent with automatic retries: CheckUpdate, OtherLogin,
    // CMD_COLLECT_PROP, CMD_ROLE_CHECK and CMD_UNLOCK_ROLE.
    static constexpr int AUTO_RETRY = 3;

    // Commands.
    static constexpr int CheckUpdate = 1000;
    static constexpr int CMD_Announcement = 1010;
    static constexpr int UserRegister = 1100;
    static constexpr int UserLogin = 1101;
    static constexpr int OtherLogin = 1103;
    static constexpr int CMD_USER_DATA = 2000;
    static constexpr int CMD_NOVELINFO = 2010;
    static constexpr int CMD_UNLOCK_CHAPTER = 2025;
    static constexpr int StartRead = 2100;
    static constexpr int NextChapter = 2115;
    static constexpr int CMD_ASYNC_STORE = 2130;
    static constexpr int CMD_COLLECT_PROP = 2160;
    static constexpr int CMD_MERGE_PROP = 2161;  // defined, never sent
    static constexpr int CMD_UNLOCK_PROP = 2165;
    static constexpr int CommitOption = 2205;
    // One number, two uses: the server tells them apart by their fields.
    static constexpr int CMD_BRANCH_CHECK = 2230;
    static constexpr int CMD_ROLE_CHECK = 2230;
    static constexpr int CMD_UNLOCK_ROLE = 2240;
    static constexpr int CMD_UNLOCKED_ROLE = 2245;

    // Failure codes of the answer envelope besides 1 (success).
    static constexpr int CODE_SUCCESS = 1;
    static constexpr int CODE_REFUSED = 0;
    static constexpr int CODE_LOGIN_AGAIN = 2;  // no valid session: log in again
    static constexpr int CODE_THROTTLED = 3;    // wait: retrying at once only prolongs it
    static constexpr int CODE_STORAGE_BUSY = 4;
};

}  // namespace Qel
