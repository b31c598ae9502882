// Constant: the ids, markers and request parameter names shared by every part of the game.
#pragma once

namespace Qel {

class Constant {
public:
    static constexpr int NOVELID = 1010;          // the one novel this game reads ("nid" of requests)
    static constexpr int MainROLEID = 13783;      // the player's own role (chat lines on the right)
    static constexpr int DURATION_ONE_TEXT = 50;  // default typing delay, ms per character
    static constexpr int INT_NEGATIVE_1 = -1;     // "no value"
    static constexpr int True = 1;                // integer booleans of the data and the server
    static constexpr int False = 0;
    static constexpr const char* ROLE_SPEAK_EMOJI = "_talk";  // suffix of a portrait's speaking animation
    static constexpr const char* SPLIT = "{split}";           // splits one text into shown pieces
    static constexpr const char* FOLLOW = "follow";           // keep the previous background/music/weather
    static constexpr const char* CLEAR = "clear";             // remove the previous one
    static constexpr const char* BG_WHITE = "white";          // plain white screen
    static constexpr const char* BG_BLACK = "black";          // plain black screen
    static constexpr const char* DATA = "data";               // encrypted payload field of a request
    static constexpr const char* CHL_OFFICAL = "offical";     // distribution channels
    static constexpr const char* CHL_STEAM = "steam";
    static constexpr const char* CHL_WEGAME = "wegame";
    // The channel of this build.
    static constexpr const char* CHL() { return CHL_OFFICAL; }

    // Request parameter names.
    static constexpr const char* RESVERSION = "resversion";
    static constexpr const char* DATVERSION = "datversion";
    static constexpr const char* HDDVERSION = "hddversion";
    static constexpr const char* USERNAME = "username";
    static constexpr const char* PWD = "pwd";
    static constexpr const char* STOREINFO = "storeinfo";
    static constexpr const char* CHAPTERID = "chapterid";
    static constexpr const char* ROLEID = "roleid";
    static constexpr const char* ROLEIDS = "roleids";
    static constexpr const char* CONID = "conid";
    static constexpr const char* OPID = "opid";
    static constexpr const char* TYPE = "type";
    static constexpr const char* REPLAY = "replay";
    static constexpr const char* SCENEID = "sceneid";
    static constexpr const char* PROID = "proid";
    static constexpr const char* OPENID = "openid";
    static constexpr const char* NICKNAME = "nickname";
    static constexpr const char* ACCESS_TOKEN = "access_token";

    static inline int LoginMode = 1;  // copied from the developer configuration at start
    static inline int SteamDemo = 0;  // sent with every request as "demo"
};

}  // namespace Qel
