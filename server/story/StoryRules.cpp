// Reading and checking the story rules file.
#include "server/story/StoryRules.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"

namespace Qel::Server {
namespace {

using Json = nlohmann::json;

// Reads typed fields with the JSON path in every error.
struct Reader {
    // Empty means nothing has failed so far. Reading goes on after a failure with default values,
    // so Parse has to look at this before it uses what was read.
    std::string error;

    // Only the first failure is kept, since later ones may just follow from it: a missing id reads
    // as 0 and could then be reported as a duplicate too.
    bool Fail(const std::string& path, const std::string& what) {
        if (error.empty()) error = path + ": " + what;
        return false;
    }
    // An absent key and an explicit null count as the same and give `def`; only `required` makes
    // that an error. A value of another type is an error even for an optional field, and 3.0 is
    // refused as well because JSON numbers with a fraction part are not stored as integers.
    int Int(const Json& obj, const char* key, const std::string& path, int def = 0, bool required = false) {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) {
            if (required) Fail(path + "." + key, "missing");
            return def;
        }
        if (!it->is_number_integer()) {
            Fail(path + "." + key, "must be an integer");
            return def;
        }
        return it->get<int>();
    }
    // Absent, null and "" all come back as an empty string, so a caller that needs a text must
    // test for empty itself, as the rename check in Parse does.
    std::string Text(const Json& obj, const char* key, const std::string& path) {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return "";
        if (!it->is_string()) {
            Fail(path + "." + key, "must be a text");
            return "";
        }
        return it->get<std::string>();
    }
    // Stops at the first element that is not an integer and names its position, such as
    // "$.chapters[0].conids[2]". The partial list returned then is harmless, because the recorded
    // error makes Parse fail.
    std::vector<int> Ints(const Json& obj, const char* key, const std::string& path) {
        std::vector<int> out;
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return out;
        if (!it->is_array()) {
            Fail(path + "." + key, "must be an array of integers");
            return out;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_number_integer()) {
                Fail(path + "." + key + "[" + std::to_string(i) + "]", "must be an integer");
                return out;
            }
            out.push_back((*it)[i].get<int>());
        }
        return out;
    }
    // The result points into the parsed document, so it must not outlive it. Null stands for
    // absent, null or wrong type, and only a wrong type records an error; an empty array is
    // returned as a non-null pointer.
    const Json* Array(const Json& obj, const char* key, const std::string& path) {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return nullptr;
        if (!it->is_array()) {
            Fail(path + "." + key, "must be an array");
            return nullptr;
        }
        return &*it;
    }
};

}  // namespace

bool RuleChapter::HasItem(int conid) const {
    return std::find(conids.begin(), conids.end(), conid) != conids.end();
}

// The pointer refers to an element of this chapter's own vector, so it holds only while that
// vector is left alone. Null means the item carries no choice; the same contract applies to the
// two lookups below.
const RuleBranchPoint* RuleChapter::BranchPoint(int conid) const {
    for (const auto& b : branchpoints)
        if (b.conid == conid) return &b;
    return nullptr;
}

const RuleBranchCheck* RuleChapter::BranchCheck(int conid) const {
    for (const auto& b : branchchecks)
        if (b.conid == conid) return &b;
    return nullptr;
}

const RuleRoleCheck* RuleChapter::RoleCheck(int conid) const {
    for (const auto& r : rolechecks)
        if (r.conid == conid) return &r;
    return nullptr;
}

// A read error is passed on as it is, while a parse error gets the file path put in front, because
// Parse knows only the text and its JSON paths.
Eng::Result<StoryRules> StoryRules::Load(const std::filesystem::path& file) {
    auto text = Eng::ReadFile(file);
    if (!text.ok()) return Eng::Fail(text.error());
    auto rules = Parse(text.value());
    if (!rules.ok()) return Eng::Fail(file.string() + ": " + rules.error());
    return rules;
}

// Works in two passes: the first fills the records, the second checks the ids between them, since
// a chapter may name one that comes later in the file. A record that is not an object ends the
// parse at once, as no field could be read from it; other problems are collected in the reader.
Eng::Result<StoryRules> StoryRules::Parse(std::string_view text) {
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // turns into an ordinary error.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return Eng::Fail("not a JSON object");
    Reader rd;
    StoryRules rules;
    rules.mNovelId = rd.Int(root, "novelid", "$", 1010);
    rules.mTitle = rd.Text(root, "title", "$");
    rules.mIntro = rd.Text(root, "intro", "$");
    rules.mLeadRoleId = rd.Int(root, "leadroleid", "$");
    rules.mPauseIntro = rd.Text(root, "pauseintro", "$");

    if (const Json* roles = rd.Array(root, "roles", "$")) {
        for (size_t i = 0; i < roles->size(); ++i) {
            std::string p = "$.roles[" + std::to_string(i) + "]";
            const Json& r = (*roles)[i];
            if (!r.is_object()) return Eng::Fail(p + ": must be an object");
            // Braced initialisers are evaluated left to right, so when several fields are bad the
            // error kept is that of the first one listed.
            RuleRole role{rd.Int(r, "roleid", p, 0, true), rd.Text(r, "rolename", p), rd.Int(r, "level", p)};
            // Looked up before the role is added; afterwards it would find itself and every role
            // would look like a duplicate.
            if (rules.Role(role.roleid))
                rd.Fail(p + ".roleid", "duplicate role " + std::to_string(role.roleid));
            rules.mRoles.push_back(role);
        }
    }
    if (const Json* props = rd.Array(root, "props", "$")) {
        for (size_t i = 0; i < props->size(); ++i) {
            std::string p = "$.props[" + std::to_string(i) + "]";
            const Json& r = (*props)[i];
            if (!r.is_object()) return Eng::Fail(p + ": must be an object");
            // The whole record is kept as text, so fields not read here are carried along too. It
            // is written out again from the parsed object, so spacing and key order may differ
            // from the file.
            RuleProp prop{rd.Int(r, "proid", p, 0, true), rd.Int(r, "sceneid", p), r.dump()};
            if (rules.Prop(prop.proid)) rd.Fail(p + ".proid", "duplicate prop " + std::to_string(prop.proid));
            rules.mProps.push_back(std::move(prop));
        }
    }
    const Json* chapters = rd.Array(root, "chapters", "$");
    // Covers an absent, null or empty array. For a wrong type the error from Array came first and
    // stays. Nothing returns here, which is why the loop condition tests the pointer again.
    if (!chapters || chapters->empty()) rd.Fail("$.chapters", "missing or empty");
    for (size_t i = 0; chapters && i < chapters->size(); ++i) {
        std::string p = "$.chapters[" + std::to_string(i) + "]";
        const Json& c = (*chapters)[i];
        if (!c.is_object()) return Eng::Fail(p + ": must be an object");
        RuleChapter ch;
        ch.chapterid = rd.Int(c, "chapterid", p, 0, true);
        ch.stype = rd.Int(c, "stype", p);
        ch.index = rd.Int(c, "index", p);
        ch.rootchapterid = rd.Int(c, "rootchapterid", p);
        ch.pchapterid = rd.Int(c, "pchapterid", p);
        ch.lineid = rd.Int(c, "lineid", p, 28);
        ch.roleid = rd.Int(c, "roleid", p);
        ch.title = rd.Text(c, "title", p);
        ch.finishtype = rd.Int(c, "finishtype", p);
        ch.finishtitle = rd.Text(c, "finishtitle", p);
        ch.finishintro = rd.Text(c, "finishintro", p);
        ch.nextchapterid = rd.Int(c, "nextchapterid", p);
        ch.nextconid = rd.Int(c, "nextconid", p);
        ch.conids = rd.Ints(c, "conids", p);
        // An ending given only by its kind gets a finish type: stype 9 becomes 3, stype 10 or 11
        // becomes 2. A finishtype written in the file is kept. This has to come after both fields
        // are read.
        if (ch.IsEnding() && ch.finishtype == 0) ch.finishtype = ch.stype == 9 ? 3 : 2;
        if (const Json* bps = rd.Array(c, "branchpoints", p)) {
            for (size_t j = 0; j < bps->size(); ++j) {
                std::string bp = p + ".branchpoints[" + std::to_string(j) + "]";
                const Json& b = (*bps)[j];
                if (!b.is_object()) return Eng::Fail(bp + ": must be an object");
                RuleBranchPoint point;
                point.conid = rd.Int(b, "conid", bp, 0, true);
                if (const Json* ops = rd.Array(b, "options", bp)) {
                    for (size_t k = 0; k < ops->size(); ++k) {
                        std::string op = bp + ".options[" + std::to_string(k) + "]";
                        const Json& o = (*ops)[k];
                        if (!o.is_object()) return Eng::Fail(op + ": must be an object");
                        point.options.push_back(
                            RuleOption{rd.Int(o, "opid", op, 0, true), rd.Text(o, "title", op),
                                       rd.Ints(o, "replyconids", op), rd.Int(o, "chapterid", op)});
                    }
                }
                // Also reached when "options" is absent, so code that receives a branch point from
                // loaded rules can count on at least one option.
                if (point.options.empty()) rd.Fail(bp + ".options", "a branch point needs options");
                ch.branchpoints.push_back(std::move(point));
            }
        }
        if (const Json* checks = rd.Array(c, "branchchecks", p)) {
            for (size_t j = 0; j < checks->size(); ++j) {
                std::string bp = p + ".branchchecks[" + std::to_string(j) + "]";
                const Json& b = (*checks)[j];
                if (!b.is_object()) return Eng::Fail(bp + ": must be an object");
                RuleBranchCheck check;
                check.conid = rd.Int(b, "conid", bp, 0, true);
                // Required here, unlike an option's chapter, where 0 means that reading stays in
                // the same chapter.
                check.chapterid = rd.Int(b, "chapterid", bp, 0, true);
                check.anyOf = rd.Ints(b, "anyof", bp);
                check.allOf = rd.Ints(b, "allof", bp);
                check.noneOf = rd.Ints(b, "noneof", bp);
                ch.branchchecks.push_back(std::move(check));
            }
        }
        if (const Json* checks = rd.Array(c, "rolechecks", p)) {
            for (size_t j = 0; j < checks->size(); ++j) {
                std::string bp = p + ".rolechecks[" + std::to_string(j) + "]";
                const Json& b = (*checks)[j];
                if (!b.is_object()) return Eng::Fail(bp + ": must be an object");
                // The type is cast from the raw number first and only then narrowed to the two
                // accepted kinds below.
                RuleRoleCheck check{rd.Int(b, "conid", bp, 0, true),
                                    static_cast<eConType>(rd.Int(b, "type", bp, 0, true)),
                                    rd.Int(b, "roleid", bp, 0, true), rd.Text(b, "rolename", bp)};
                if (check.type != eConType::ChangeCharacter101 && check.type != eConType::RecoverCharacter102)
                    rd.Fail(bp + ".type", "must be 101 or 102");
                // Only a rename needs the name; 102 goes back to the role's own name, so an empty
                // one is fine there.
                if (check.type == eConType::ChangeCharacter101 && check.rolename.empty())
                    rd.Fail(bp + ".rolename", "a rename needs a name");
                ch.rolechecks.push_back(std::move(check));
            }
        }
        if (rules.mChapterIndex.count(ch.chapterid)) rd.Fail(p + ".chapterid", "duplicate chapter");
        // The size before the push is the position this chapter is about to take: 0 for the first,
        // 1 for the second. Swapping the two lines would make each entry point one too far.
        // Positions, unlike pointers, stay right while the vector grows.
        rules.mChapterIndex[ch.chapterid] = rules.mChapters.size();
        rules.mChapters.push_back(std::move(ch));
    }
    // The reference checks below need complete records; run on defaults they would only add
    // misleading errors.
    if (!rd.error.empty()) return Eng::Fail(rd.error);

    // References between records.
    for (size_t i = 0; i < rules.mChapters.size(); ++i) {
        const auto& ch = rules.mChapters[i];
        std::string p = "$.chapters[" + std::to_string(i) + "]";
        // Zero means "no chapter" in the optional fields, so the callers below test for it before
        // asking.
        auto known = [&](int id) { return rules.Chapter(id) != nullptr; };
        auto item = [&](int conid, const std::string& where) {
            if (!ch.HasItem(conid)) rd.Fail(where, "item " + std::to_string(conid) + " is not in conids");
        };
        if (ch.nextchapterid && !known(ch.nextchapterid)) rd.Fail(p + ".nextchapterid", "unknown chapter");
        if (ch.pchapterid && !known(ch.pchapterid)) rd.Fail(p + ".pchapterid", "unknown chapter");
        if (ch.rootchapterid && !known(ch.rootchapterid)) rd.Fail(p + ".rootchapterid", "unknown chapter");
        for (size_t j = 0; j < ch.branchpoints.size(); ++j) {
            std::string bp = p + ".branchpoints[" + std::to_string(j) + "]";
            item(ch.branchpoints[j].conid, bp + ".conid");
            // Made anew for each branch point, so an opid has to be unique only among the options
            // offered together.
            std::set<int> seen;
            for (const auto& o : ch.branchpoints[j].options) {
                if (!seen.insert(o.opid).second)
                    rd.Fail(bp + ".options", "duplicate opid " + std::to_string(o.opid));
                if (o.chapterid && !known(o.chapterid))
                    rd.Fail(bp + ".options", "unknown chapter " + std::to_string(o.chapterid));
            }
        }
        for (size_t j = 0; j < ch.branchchecks.size(); ++j) {
            std::string bp = p + ".branchchecks[" + std::to_string(j) + "]";
            item(ch.branchchecks[j].conid, bp + ".conid");
            // No exception for 0 here: a check always needs a real chapter to divert to.
            if (!known(ch.branchchecks[j].chapterid)) rd.Fail(bp + ".chapterid", "unknown chapter");
        }
        for (size_t j = 0; j < ch.rolechecks.size(); ++j) {
            std::string bp = p + ".rolechecks[" + std::to_string(j) + "]";
            item(ch.rolechecks[j].conid, bp + ".conid");
            if (!rules.Role(ch.rolechecks[j].roleid)) rd.Fail(bp + ".roleid", "unknown role");
        }
    }
    // After a successful parse FirstMainChapter therefore never returns null.
    if (!rules.FirstMainChapter()) rd.Fail("$.chapters", "no main-line chapter");
    if (!rd.error.empty()) return Eng::Fail(rd.error);
    return rules;
}

const RuleChapter* StoryRules::Chapter(int chapterid) const {
    auto it = mChapterIndex.find(chapterid);
    return it == mChapterIndex.end() ? nullptr : &mChapters[it->second];
}

// The comparison is strict, so of two main-line chapters with equal index the one earlier in the
// file wins.
const RuleChapter* StoryRules::FirstMainChapter() const {
    const RuleChapter* best = nullptr;
    for (const auto& c : mChapters) {
        if (c.IsMainLine() && (!best || c.index < best->index)) best = &c;
    }
    return best;
}

// First climbs from a branch to its main-line chapter, then looks for the smallest index above
// that one. With main-line indexes 1, 2 and 4, a branch under 2 continues at 4, and 4 itself gives
// null. File order and gaps in the numbering do not matter.
const RuleChapter* StoryRules::NextMainChapter(const RuleChapter& chapter) const {
    const RuleChapter* from = &chapter;
    // A branch continues after the main-line chapter it hangs under.
    for (int guard = 0; from && !from->IsMainLine() && guard < 64; ++guard) {
        // The root is preferred because it leads to the main line directly; the parent may be
        // another branch and take more rounds. The guard ends the climb when parents form a
        // circle, which the existence checks in Parse let through.
        from = Chapter(from->rootchapterid ? from->rootchapterid : from->pchapterid);
    }
    if (!from) return nullptr;
    const RuleChapter* best = nullptr;
    for (const auto& c : mChapters) {
        if (c.IsMainLine() && c.index > from->index && (!best || c.index < best->index)) best = &c;
    }
    return best;
}

// Scans every chapter, because a chapter may be reached from several places. An option the reader
// chose is returned at once, even if another source was found earlier; otherwise the first source
// in file order is used. A null `chapter` in the result means nothing leads there.
StoryRules::Origin StoryRules::OriginOf(int chapterid, const std::vector<int>& chosen) const {
    Origin first;
    for (const auto& c : mChapters) {
        for (const auto& bp : c.branchpoints) {
            for (const auto& o : bp.options) {
                if (o.chapterid != chapterid) continue;
                Origin here{&c, bp.conid, o.opid};
                if (std::find(chosen.begin(), chosen.end(), o.opid) != chosen.end()) return here;
                if (!first.chapter) first = here;
            }
        }
        for (const auto& check : c.branchchecks) {
            // A check diverts without a tap, so the opid is 0. It only fills an empty result, and
            // a chosen option in a later chapter still takes precedence.
            if (check.chapterid == chapterid && !first.chapter) first = Origin{&c, check.conid, 0};
        }
    }
    return first;
}

// Counts by IsEnding, so chapters that have a finishtype of 1 are included along with the ending
// kinds.
int StoryRules::EndingCount() const {
    return static_cast<int>(
        std::count_if(mChapters.begin(), mChapters.end(), [](const auto& c) { return c.IsEnding(); }));
}

// Parse also calls this while the list is still being filled, to find duplicates; it then sees
// only the roles added so far.
const RuleRole* StoryRules::Role(int roleid) const {
    for (const auto& r : mRoles)
        if (r.roleid == roleid) return &r;
    return nullptr;
}

const RuleProp* StoryRules::Prop(int proid) const {
    for (const auto& p : mProps)
        if (p.proid == proid) return &p;
    return nullptr;
}

}  // namespace Qel::Server
