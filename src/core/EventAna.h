// EventAna: the names of the analytics events and of their properties. Every name begins
// with "#", except the scene of the ad-load start, which the ad flow sends as "scene".
#pragma once

#include <string>

namespace Qel {

struct EventAna {
    // Events, with the properties each carries.
    static constexpr const char* EVENT_GOBACK_HOME = "#goBackHome";  // none
    static constexpr const char* EVENT_READ_DURATION =
        "#readReadDuration";  // #isbranch ("1"/"0"), #chapterid (text), #duration (int seconds)
    static constexpr const char* EVENT_CHOOSE_OPTION = "#chooseOption";  // #chapterid, #conid, #opid (texts)
    static constexpr const char* EVENT_NEXT_CHATPTER_ERROR =
        "#nextChapterError";  // #msg (the server's message), #chapterid (int)
    static constexpr const char* EVENT_CHAPTERINFO_EMPTY = "#chapterInfoEmpty";  // #chapterid (text)
    static constexpr const char* EVENT_ENDING = "#ending";              // #chapterid (text), #msg (EndingMsg)
    static constexpr const char* EVENT_AD_LOAD_START = "#adLoadStart";  // "scene" (PROPERTY_LOAD_SCENE)
    static constexpr const char* EVENT_AD_LOAD_FAIL = "#adLoadFail";    // #code, #msg, #scene
    static constexpr const char* EVENT_AD_LOAD_SUC = "#adLoadSuc";      // #scene
    static constexpr const char* EVENT_AD_PLAY_START = "#adPlayStart";  // #scene
    static constexpr const char* EVENT_AD_PLAY_FAIL = "#adPlayFail";    // #scene
    static constexpr const char* EVENT_AD_PLAY_SUC = "#adPlaySuc";      // #scene
    static constexpr const char* AD_CLICK = "#ad_click";                // #scene

    // Properties.
    static constexpr const char* PROPERTY_CHAPTERID = "#chapterid";
    static constexpr const char* PROPERTY_OPID = "#opid";
    static constexpr const char* PROPERTY_CONID = "#conid";
    static constexpr const char* PROPERTY_ISBRANCH = "#isbranch";
    static constexpr const char* PROPERTY_CODE = "#code";
    static constexpr const char* PROPERTY_MSG = "#msg";
    static constexpr const char* PROPERTY_SCENE = "#scene";
    static constexpr const char* PROPERTY_DURATION = "#duration";
    // The one property name without "#": the scene of EVENT_AD_LOAD_START.
    static constexpr const char* PROPERTY_LOAD_SCENE = "scene";

    // The "#msg" of EVENT_ENDING for an ending kind: 1 "暂时结局", 2 "支线结局", 3 "大结局",
    // any other kind "".
    static std::string EndingMsg(int endingKind) {
        switch (endingKind) {
            case 1:
                return "暂时结局";
            case 2:
                return "支线结局";
            case 3:
                return "大结局";
            default:
                return "";
        }
    }
};

}  // namespace Qel
