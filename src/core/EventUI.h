// EventUI: the ids of the UI range (3000-3033), sent as messages through MsgCenter or on
// the EventBus; each id says below which channel carries it. The range's first id is also
// the UI manager's id.
#pragma once

namespace Qel {

struct EventUI {
    static constexpr int Start = 3000;                 // first id; the UI manager's id
    static constexpr int InitPlatform = 3001;          // message: the splash starts the platform
    static constexpr int InitPlatformDone = 3002;      // message, Data = JPackConfigInfo
    static constexpr int CheckUpdateAgain = 3003;      // message: a downloaded update was unpacked
    static constexpr int UIDownloadProgress = 3004;    // message: download progress
    static constexpr int UIDownloadDone = 3005;        // message: a download finished
    static constexpr int UIDownloadFail = 3006;        // message: a download failed
    static constexpr int UIUnZipResAssetDone = 3007;   // message, carries the JPackConfigInfo
    static constexpr int UIUnZipResDone = 3008;        // message: a downloaded package is unpacked
    static constexpr int UIUnZipProgress = 3009;       // message: unpacking progress
    static constexpr int UIUnZipResError = 3010;       // message: unpacking a download failed
    static constexpr int UIUnZipResAssetError = 3011;  // message: unpacking the packed package failed
    static constexpr int UILoginSuc = 3012;            // message: login succeeded
    static constexpr int UILogout = 3013;              // message: the player logged out
    static constexpr int UIShowLogin = 3014;           // message: show the login
    static constexpr int UIAntiSuc = 3015;             // message: the anti-addiction check let the player in
    static constexpr int UINextCont = 3016;            // message: go on to the next content item
    static constexpr int UINextContClick = 3017;       // message: act as a tap on the next button
    static constexpr int UIShowOption = 3018;          // id of MsgUIOption, handed over directly
    static constexpr int CommitOptionResult = 3019;    // message, Data = JOptionResult
    static constexpr int JumpCont = 3020;              // message, Data = JumpInfo
    static constexpr int ShowReadByPanorama = 3021;    // bus, parameter 0 = chapter id (int)
    static constexpr int HideReadByPanorama = 3022;    // bus, no parameter
    static constexpr int LeavePanorama = 3023;         // bus
    static constexpr int HideTransition = 3024;        // message: the transition curtain fades out
    static constexpr int FinishExplore = 3025;         // bus, no parameter
    static constexpr int RetryGame = 3026;             // message: retry after death
    static constexpr int OpenJumpCont = 3027;          // bus, parameter 0 = bool
    static constexpr int OpenQuick = 3028;             // bus, parameter 0 = bool
    static constexpr int SteamLogin = 3029;            // message: desktop login
    static constexpr int SteamUnlockAch = 3030;        // message, Data = achievement key (string)
    static constexpr int TapLogin = 3031;              // message: Android channel login
    static constexpr int ResumeWeather = 3032;         // bus, no parameter
    static constexpr int Ended = 3033;                 // last id of the range

    // The name of an id of the range as written above ("UIDownloadDone"); "" outside it.
    static constexpr const char* NameOf(int id) {
        constexpr const char* NAMES[] = {"Start",
                                         "InitPlatform",
                                         "InitPlatformDone",
                                         "CheckUpdateAgain",
                                         "UIDownloadProgress",
                                         "UIDownloadDone",
                                         "UIDownloadFail",
                                         "UIUnZipResAssetDone",
                                         "UIUnZipResDone",
                                         "UIUnZipProgress",
                                         "UIUnZipResError",
                                         "UIUnZipResAssetError",
                                         "UILoginSuc",
                                         "UILogout",
                                         "UIShowLogin",
                                         "UIAntiSuc",
                                         "UINextCont",
                                         "UINextContClick",
                                         "UIShowOption",
                                         "CommitOptionResult",
                                         "JumpCont",
                                         "ShowReadByPanorama",
                                         "HideReadByPanorama",
                                         "LeavePanorama",
                                         "HideTransition",
                                         "FinishExplore",
                                         "RetryGame",
                                         "OpenJumpCont",
                                         "OpenQuick",
                                         "SteamLogin",
                                         "SteamUnlockAch",
                                         "TapLogin",
                                         "ResumeWeather",
                                         "Ended"};
        return id >= Start && id <= Ended ? NAMES[id - Start] : "";
    }
};

}  // namespace Qel
