// JConInfo: one content item of a chapter, with the choice records that nest inside it
// (JOption, whose branch structure JChapterStructMap holds items again), and the item kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/data/JBginfo.h"
#include "src/data/JChapterMap.h"
#include "src/data/JContExtInfo.h"
#include "src/data/JEffect.h"
#include "src/data/JRoledata.h"
#include "src/data/JSkyinfo.h"
#include "src/data/Reflect.h"

namespace Qel {

// Kind of content item (what the reading controller does with it).
enum class eConType : int32_t {
    Aside0 = 0,
    Dialogue1 = 1,
    Image2 = 2,
    Video3 = 3,
    Monent = 4,
    ChapterSplash = 5,
    PropImage10 = 10,
    Gift = 11,
    Comic = 12,
    Waiting20 = 20,
    Reasoning21 = 21,
    Door = 30,
    RunGame = 31,
    WoodGame = 34,
    Phone = 35,
    Panorama = 36,
    BranchPoint100 = 100,
    ChangeCharacter101 = 101,
    RecoverCharacter102 = 102,
    Property103 = 103,
    NameEditr104 = 104,
    UnlockCharacter105 = 105,
    Task150 = 150,
    Chat160 = 160,
    Answer200 = 200,
};

// Kind of choice; every value above None is read as one choice among the list.
enum class eOptionType : int32_t { None = 0, Single = 1, Multi = 2, Infomation = 3, RePlay = 4, Refute = 5 };

struct JOption;
struct JChapterStructMap;

struct JConInfo {
    int conid = 0;                           // item id
    int pconid = 0;                          // parent item; when > 0 the saved position is the parent
    int64_t uid = 0;                         // carried, not read
    int chapterid = 0;                       // chapter of the item
    int lineid = 0;                          // carried, not read
    int branchid = 0;                        // carried, not read
    int novelid = 0;                         // carried, not read
    float index = 0;                         // carried, not read (array order is reading order)
    std::string cont;                        // text with markup and "{split}", or a file path
    int opright = 0;                         // carried, not read
    eConType type = eConType::Aside0;        // kind of item
    int roleid = 0;                          // role of the item
    std::shared_ptr<JRoledata> roledata;     // roles on stage
    std::shared_ptr<JContExtInfo> extinfo;   // extras of game, panorama and phone items
    std::string bgmfile;                     // music: ""/"follow" keep, "clear" stop, else a file
    std::vector<std::string> voices;         // voice files, one per text piece
    std::shared_ptr<JEffect> effect;         // screen effects started with the item
    eOptionType optype = eOptionType::None;  // kind of choice
    int optime = 0;                          // choice countdown, seconds; <= 0 none
    std::vector<std::shared_ptr<JOption>> optionlist;  // the choices, in display order
    std::shared_ptr<JBginfo> bginfo;                   // background
    std::shared_ptr<JSkyinfo> skyinfo;                 // weather; may be absent
    std::vector<std::string> sounds;                   // sound effects started with the item

    // Not stored: run-time state the reading controller fills.
    std::vector<int> replieIds;  // reply item ids shown after this item
    std::string ShowText;        // the text with its markup turned into styling
    int TextLength = 0;          // characters of the text without markup (UTF-16 units)
    bool FirstShowCon = false;   // first item shown after a chapter starts or resumes
    int RootChapterID = 0;       // main-line chapter of the item
    std::vector<std::shared_ptr<JConInfo>> mReplyCons;  // cached reply items
    std::shared_ptr<void> CacheInfo;                    // resources to preload, built by the read-ahead cache

    int ModelId() const { return conid; }
    // Whether the item ends with a choice.
    bool HasOption() const;
    // The item's role record (looked up once), or null.
    std::shared_ptr<JRoleMap> GetRoleData() const;

    QEL_RECORD(JConInfo, conid, pconid, uid, chapterid, lineid, branchid, novelid, index, cont, opright, type,
               roleid, roledata, extinfo, bgmfile, voices, effect, optype, optime, optionlist, bginfo,
               skyinfo, sounds)

private:
    mutable std::shared_ptr<JRoleMap> mRoleData;  // cached lookup
    mutable bool mRoleLooked = false;             // whether the lookup ran
};

struct JChapterStructMap : JChapterMap {
    int pconid = 0;                                   // item the structure hangs under
    int nextchapterid = 0;                            // chapter that follows
    int nextconid = 0;                                // item that follows
    std::vector<std::shared_ptr<JConInfo>> nodelist;  // branch points of the chapter, in story order

    QEL_RECORD_DERIVED(JChapterStructMap, JChapterMap, pconid, nextchapterid, nextconid, nodelist)
};

struct JOption {
    int opid = 0;                                // option id
    int opchapterid = 0;                         // chapter the choice leads to (flowchart)
    std::string title;                           // button text
    std::shared_ptr<JChapterStructMap> subinfo;  // structure of the branch it opens (flowchart)

    int ModelId() const { return opid; }
    bool operator==(const JOption& o) const { return opid == o.opid; }

    QEL_RECORD(JOption, opid, opchapterid, title, subinfo)
};

}  // namespace Qel
