// JChapterMap: a chapter of the reading data package, and its optional extras.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/data/Reflect.h"

namespace Qel {

// Kind of chapter or branch.
enum class eBranchType : int32_t {
    BRANCH_NOR = 0,
    BRANCH_COPY = 1,
    BRANCH_ASK = 2,
    Wechat = 3,
    BRANCH_DEAD = 4,
    BRANCH_COMIC = 5,
    BRANCH_RESURRECTION = 6,
    BRANCH_END_NICE = 9,
    BRANCH_END_NOR = 10,
    BRANCH_END_BAD = 11,
};

struct JChapterInfo;
struct JRoleMap;

struct JChapterMapExt {
    std::string achKey;  // achievement sent when the story ends in this chapter
    int quick = 0;       // 1 turns fast reading on for good when the story ends here

    QEL_RECORD(JChapterMapExt, achKey, quick)
};

struct JChapterMap {
    int chapterid = 0;                            // chapter id
    int novelid = 0;                              // novel id
    eBranchType stype = eBranchType::BRANCH_NOR;  // kind of chapter; Wechat chapters read on the phone
    int rootchapterid = 0;                        // main-line chapter it hangs under; 0 for a main-line one
    int pchapterid = 0;                           // parent chapter of a branch chapter
    std::string cover;                            // chapter list card picture
    std::string titleimg;                         // title card picture
    std::string title;                            // chapter title
    std::string intro;                            // chapter description
    int index = 0;                                // chapter number
    std::string lockdesc;                         // text for a locked chapter
    int lineid = 0;                               // story line
    std::string confile;                          // content file, relative to the files cache
    int iscomplete = 0;                           // carried, not read
    std::string finishintro;                      // carried, not read
    int roleid = 0;                               // role of the chapter
    std::shared_ptr<JChapterMapExt> extdata;      // optional extras

    std::shared_ptr<JChapterInfo> ChapterInfo;  // not stored: the server's state, set by the chapter list

    int ModelId() const { return chapterid; }
    const std::string& LockDesc() const { return lockdesc; }
    // The chapter's role record, or null.
    std::shared_ptr<JRoleMap> RoleMap() const;
    // The content file in the files cache ("file://" form); "" (logged) when confile would
    // leave the cache.
    std::string SavePath() const;
    // As SavePath, as a file-system path (no "file://").
    std::string ContentFilePath() const;

    QEL_RECORD(JChapterMap, chapterid, novelid, stype, rootchapterid, pchapterid, cover, titleimg, title,
               intro, index, lockdesc, lineid, confile, iscomplete, finishintro, roleid, extdata)
};

}  // namespace Qel
