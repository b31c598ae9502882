// Qel::Server::StoryRules: the story's progression rules as the server reads them from
// "story.json" in the content folder (format in docs/SERVER.md): chapters with their kind,
// order and item ids, branch points and what each option answers, branch checks with their
// conditions on earlier choices, role renames, roles and props. Loaded once and then
// shared read-only by every request.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "src/data/JConInfo.h"

namespace Qel::Server {

// One option of a branch point.
struct RuleOption {
    int opid = 0;                  // option id
    std::string title;             // button text (answered as the result's title)
    std::vector<int> replyconids;  // reply items shown right after the choice
    int chapterid = 0;             // chapter the option leads to; 0 = reading goes on in this chapter
};

// An item that ends with a choice.
struct RuleBranchPoint {
    int conid = 0;                    // the item
    std::vector<RuleOption> options;  // in display order
};

// A branch check item: diverts to `chapterid` when the condition on earlier choices holds.
struct RuleBranchCheck {
    int conid = 0;            // the item
    int chapterid = 0;        // chapter to divert to
    std::vector<int> anyOf;   // holds when one of these options was chosen (empty: no constraint)
    std::vector<int> allOf;   // holds when all of these were chosen
    std::vector<int> noneOf;  // holds when none of these was chosen
};

// A role-name item: ChangeCharacter101 renames the role to `rolename`,
// RecoverCharacter102 restores its own name.
struct RuleRoleCheck {
    int conid = 0;                     // the item
    eConType type = eConType::Aside0;  // ChangeCharacter101 or RecoverCharacter102
    int roleid = 0;                    // the role
    std::string rolename;              // new name (101)
};

// One chapter.
struct RuleChapter {
    int chapterid = 0;        // chapter id
    int stype = 0;            // chapter kind (4 death, 9/10/11 endings)
    int index = 0;            // order of main-line chapters
    int rootchapterid = 0;    // main-line chapter a branch hangs under; 0 on the main line
    int pchapterid = 0;       // parent chapter of a branch; 0 on the main line
    int lineid = 0;           // story line
    int roleid = 0;           // role of the chapter
    std::string title;        // chapter title
    int finishtype = 0;       // ending kind (1 pause, 2 branch, 3 all) when this chapter ends the story
    std::string finishtitle;  // ending title
    std::string finishintro;  // ending text
    int nextchapterid = 0;    // a side branch returns here (0: main-line chapter after its root)
    int nextconid = 0;        // ... at this item (0: chapter start)
    std::vector<int> conids;  // every item id of the chapter's content, in reading order
    std::vector<RuleBranchPoint> branchpoints;  // items with a choice, in story order
    std::vector<RuleBranchCheck> branchchecks;  // branch check items
    std::vector<RuleRoleCheck> rolechecks;      // role-name items

    bool IsEnding() const { return finishtype > 0 || stype == 9 || stype == 10 || stype == 11; }
    bool IsDeath() const { return stype == 4; }
    bool IsMainLine() const { return rootchapterid == 0 && pchapterid == 0; }
    bool HasItem(int conid) const;
    const RuleBranchPoint* BranchPoint(int conid) const;
    const RuleBranchCheck* BranchCheck(int conid) const;
    const RuleRoleCheck* RoleCheck(int conid) const;
};

// A role with its own name.
struct RuleRole {
    int roleid = 0;        // role id
    std::string rolename;  // own name
    int level = 0;         // answered as JRoleName.level
};

// A prop that can be collected; `json` is its whole prop record, answered as written.
struct RuleProp {
    int proid = 0;     // prop id
    int sceneid = 0;   // its scene
    std::string json;  // the prop record (JSON object text)
};

class StoryRules {
public:
    // Reads and checks "story.json"; the error names the file and the JSON path.
    static Eng::Result<StoryRules> Load(const std::filesystem::path& file);
    static Eng::Result<StoryRules> Parse(std::string_view text);

    int NovelId() const { return mNovelId; }
    const std::string& Title() const { return mTitle; }
    const std::string& Intro() const { return mIntro; }
    int LeadRoleId() const { return mLeadRoleId; }
    const std::string& PauseIntro() const { return mPauseIntro; }

    const std::vector<RuleChapter>& Chapters() const { return mChapters; }
    const RuleChapter* Chapter(int chapterid) const;
    // The main-line chapter with the lowest index.
    const RuleChapter* FirstMainChapter() const;
    // The main-line chapter after `chapter` by index (for a branch: after its root); null at the end.
    const RuleChapter* NextMainChapter(const RuleChapter& chapter) const;
    // The branch point and option that lead to `chapterid`, preferring one among `chosen` opids.
    struct Origin {
        const RuleChapter* chapter = nullptr;  // chapter of the branch point
        int conid = 0;                         // the branch point
        int opid = 0;                          // the option
    };
    Origin OriginOf(int chapterid, const std::vector<int>& chosen) const;
    int EndingCount() const;

    const std::vector<RuleRole>& Roles() const { return mRoles; }
    const RuleRole* Role(int roleid) const;
    const std::vector<RuleProp>& Props() const { return mProps; }
    const RuleProp* Prop(int proid) const;

private:
    int mNovelId = 1010;                  // novel id
    std::string mTitle;                   // novel title
    std::string mIntro;                   // novel description
    int mLeadRoleId = 0;                  // lead role
    std::string mPauseIntro;              // text when the main line runs out without an ending
    std::vector<RuleChapter> mChapters;   // in file order
    std::map<int, size_t> mChapterIndex;  // chapterid -> position
    std::vector<RuleRole> mRoles;         // roles
    std::vector<RuleProp> mProps;         // collectable props
};

}  // namespace Qel::Server
