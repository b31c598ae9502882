// JPanoramaPropInfo: a prop placed in a scene, with its extension record and kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/data/Reflect.h"

namespace Qel {

// What leaving through the prop requires.
enum class ePanoramaPropLeaveType : int32_t { CanotLeave = 0, RequestLeave = 1, ImmediateLeave = 2 };

// The prop's click behaviour (18 and 19 have no name).
enum class ePanoramaPropType : int32_t {
    Normal = 0,
    ClickTip = 1,
    Collect = 2,
    RunScale = 3,
    ClickPlace = 4,
    MergeProp = 5,
    ClickMove = 6,
    Lock = 7,
    AddProp = 8,
    ReplaceProp = 9,
    StopBgm = 10,
    ShowChapter = 11,
    Chess = 12,
    Jigsaw = 13,
    Clear = 14,
    Password = 15,
    ChangeScene = 16,
    PictureAndRead = 17,
    PlayVideo = 20,
    Other = 21,
};

struct JPanoramaPropPicSound {
    std::string img;    // picture resource
    std::string sound;  // sound resource

    QEL_RECORD(JPanoramaPropPicSound, img, sound)
};

struct JPanoramaPropExt {
    std::string tip;              // toast of ClickTip, ClickMove, ReplaceProp, MergeProp
    int chapterid = 0;            // chapter shown over the scene
    std::vector<int> toposition;  // ClickMove: new local position in pixels
    int toproid = 0;              // prop to place; fallback combination target
    int needproid = 0;            // Lock: toolbar prop that must be selected
    std::string pass;             // Password: the expected input
    std::string passtip;          // Password: prompt text
    int passUnDel = 0;            // Password: 1 keeps the prop after the right input
    int toToolProid = 0;          // prop put into the toolbar after a puzzle or combination
    int toFileProid = 0;          // > 0: the prop panel archives the prop
    int toFileUnDel = 0;          // 1 keeps the prop in the scene after archiving
    int finishLeave = 0;          // 1: a finished puzzle leaves the exploration
    std::vector<std::shared_ptr<JPanoramaPropPicSound>> picsounds;  // Chess and Jigsaw pictures and sounds
    int finishShowRead = 0;      // 1: run the big-picture step after a puzzle or combination
    std::string mergeFailTip;    // toast when a combination towards this prop fails
    int isShowTip = 0;           // 1: a hint marker is placed on the prop
    int sceneid = 0;             // ChangeScene: target scene
    std::string videoUrl;        // no behaviour
    int mergeUnDel = 0;          // 1 keeps the selected toolbar props after a combination
    int mergeUnDelS = 0;         // > 0 keeps the clicked scene prop after a combination
    int finishAddPropId = 0;     // prop placed when the action completes
    int finishRemovePropId = 0;  // prop removed when the action completes
    int clickNum = 0;            // clicks needed before the prop reacts
    int showPlayS = 0;           // 1: play voice when the prop is placed

    QEL_RECORD(JPanoramaPropExt, tip, chapterid, toposition, toproid, needproid, pass, passtip, passUnDel,
               toToolProid, toFileProid, toFileUnDel, finishLeave, picsounds, finishShowRead, mergeFailTip,
               isShowTip, sceneid, videoUrl, mergeUnDel, mergeUnDelS, finishAddPropId, finishRemovePropId,
               clickNum, showPlayS)
};

struct JPanoramaPropInfo {
    int proid = 0;                                       // prop id
    int sceneid = 0;                                     // scene of the prop
    int istool = 0;                                      // 1: a click moves it into the toolbar
    int toproid = 0;                                     // combination target; see ToPorID
    int ishide = 0;                                      // 1: not placed when the scene is first filled
    int zindex = 0;                                      // drawing order in 2D scenes
    std::vector<int> fromproids;                         // recipe of a produced prop
    std::string icon;                                    // toolbar and notebook icon
    ePanoramaPropType type = ePanoramaPropType::Normal;  // click behaviour
    std::string title;                                   // prop name
    std::string intro;                                   // prop description
    std::vector<int> position;                           // local position in pixels (x, y, z)
    std::vector<float> rotate;                           // local rotation, Euler degrees; absent is 0, 0, 0
    int imgw = 0;                                        // click area width, pixels
    int imgh = 0;                                        // click area height, pixels
    std::string img;                                     // picture in the scene; empty for a hot-spot
    std::string bgm;                                     // no behaviour
    std::string voice;                                   // sound of each handled click
    std::string showimg;                                 // large picture of the prop panel
    std::shared_ptr<JPanoramaPropExt> extdata;           // optional
    ePanoramaPropLeaveType leave = ePanoramaPropLeaveType::CanotLeave;  // leave rule

    int ModelId() const { return proid; }
    bool operator==(const JPanoramaPropInfo& o) const { return proid == o.proid; }
    // The combination target: toproid when > 0, else extdata.toproid when > 0, else 0.
    int ToPorID() const;
    // extdata, or an all-zero one when absent.
    const JPanoramaPropExt& Ext() const;

    QEL_RECORD(JPanoramaPropInfo, proid, sceneid, istool, toproid, ishide, zindex, fromproids, icon, type,
               title, intro, position, rotate, imgw, imgh, img, bgm, voice, showimg, extdata, leave)
};

}  // namespace Qel
