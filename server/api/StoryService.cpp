// The reading commands of the game server.
//
// Sections: helpers; overview commands (2000, 2010, 2025); reading (2100, 2115, 2130);
// choices and checks (2205, 2230); unlocks (2160, 2165, 2240, 2245).
#include "server/api/StoryService.h"

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "server/api/PayloadCipher.h"
#include "server/store/Store.h"
#include "src/data/JChapterUnlockInfo.h"
#include "src/data/JNovelInfo.h"
#include "src/data/JOptionResult.h"
#include "src/data/JPanoramaPropInfo.h"
#include "src/data/JReqStoreInfo.h"
#include "src/data/JRoleName.h"
#include "src/data/JStartRead.h"
#include "src/data/JUserData.h"
#include "src/data/RecordJson.h"
#include "src/data/ReqNextChapter.h"

namespace Qel::Server {
namespace {

// ---- helpers ----

constexpr const char* MSG_NOT_OPENED = "chapter not opened";

// Failed database work is answered with API_BUSY, while refusals for a bad field or a broken story
// rule name no code of their own.
ApiReply Busy(const Eng::Status& st) {
    return ApiReply::Refuse(st.error(), API_BUSY);
}

// A refusal raised inside a transaction body, told apart from database failures.
struct Refusal {
    std::string msg;  // "" when there is none
};

// The comma goes in front of each id but the first, so {3, 7} gives [3,7] and an empty list gives
// [].
std::string IntList(const std::vector<int>& ids) {
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(ids[i]);
    }
    return out + "]";
}

std::shared_ptr<JShowinfo> Position(int chapterid, int conid) {
    auto s = std::make_shared<JShowinfo>();
    s->chapterid = chapterid;
    s->conid = conid;
    return s;
}

// Declares `var` in the surrounding scope, so it cannot be wrapped in a block and must not be the
// sole body of an if. `var` is the Result itself: the rows are reached through value(), * or ->.
#define TRY_ROWS(var, expr) \
    auto var = (expr);      \
    if (!var.ok()) return Eng::Fail(var.error())
// The do-while makes this one statement, so it may follow an unbraced if, as in CommitOption. It
// returns the status unchanged, which is why the lambdas using it spell out Eng::Status as their
// return type.
#define TRY_STATUS(expr)           \
    do {                           \
        auto st_ = (expr);         \
        if (!st_.ok()) return st_; \
    } while (0)

// The reply for a failed transaction or for a refusal raised inside it; nullopt when neither.
std::optional<ApiReply> Failed(const Eng::Status& st, const Refusal& refusal) {
    // The status is looked at first: a refusal is recorded by a body that itself returns success,
    // so its text counts only when the transaction went through.
    if (!st.ok()) return Busy(st);
    if (!refusal.msg.empty()) return ApiReply::Refuse(refusal.msg);
    return std::nullopt;
}

// A transaction body that runs only while the player has the chapter open: a closed chapter
// records MSG_NOT_OPENED in `refusal` and leaves the body unrun.
std::function<Eng::Status(DbTx&)> InOpenChapter(int64_t uid, int chapterid, Refusal& refusal,
                                                std::function<Eng::Status(DbTx&)> body) {
    // `refusal` is captured by reference, so the returned function must not outlive the caller's
    // local. `body` is moved in and owned. AsyncStore, whose write waits in a queue, shares its
    // Refusal through a pointer instead.
    return [uid, chapterid, &refusal, body = std::move(body)](DbTx& tx) -> Eng::Status {
        TRY_ROWS(open, Store::IsChapterOpen(tx, uid, chapterid));
        if (!open.value()) {
            refusal.msg = MSG_NOT_OPENED;
            // Success, not an error: nothing has been written, and the caller's Failed turns the
            // recorded text into the reply. Returning a failure here would be answered as a busy
            // database.
            return {};
        }
        return body(tx);
    };
}

// The encrypted payload field `name` read as a T; the error is the refusal text, which
// calls a payload that is no T "field <name> is not <what>".
template <class T>
Eng::Result<T> SealedRecord(const ApiRequest& req, const std::string& name, const std::string& what) {
    // Three stages can fail, each with its own text. For the field "storeinfo" a bad key gives
    // "field storeinfo cannot be decrypted with the key", while readable plain text of the wrong
    // shape gives "field storeinfo is not a saved position".
    auto field = req.TextField(name);
    if (!field.ok()) return Eng::Fail(field.error());
    auto plain = PayloadCipher::Decrypt(field.value(), PayloadCipher::DataKey());
    if (!plain.ok()) return Eng::Fail("field " + name + " " + plain.error());
    auto rec = RecordJson::FromJson<T>(plain.value());
    if (!rec.ok()) return Eng::Fail("field " + name + " is not " + what);
    return rec;
}

// The player's roles with their current names: unlocked roles and renamed ones.
Eng::Result<std::vector<std::shared_ptr<JRoleName>>> OpenRoles(DbTx& tx, const StoryRules& rules,
                                                               int64_t uid) {
    auto roles = Store::Roles(tx, uid);
    if (!roles.ok()) return Eng::Fail(roles.error());
    auto names = Store::RoleNames(tx, uid);
    if (!names.ok()) return Eng::Fail(names.error());
    // The set merges both sources, drops duplicates and fixes the order of the reply: unlocked {3,
    // 1} and renamed {3, 5} give 1, 3, 5.
    std::set<int> ids(roles->begin(), roles->end());
    for (const auto& n : *names) ids.insert(n.roleid);
    std::vector<std::shared_ptr<JRoleName>> out;
    for (int id : ids) {
        auto r = std::make_shared<JRoleName>();
        r->roleid = id;
        // A role the rules do not know is still listed, with its id and any stored name, and keeps
        // the record's default level.
        if (const RuleRole* role = rules.Role(id)) {
            r->rolename = role->rolename;
            r->level = role->level;
        }
        // This runs after the rules' name was filled in, so that a stored rename replaces it. The
        // other order would undo the rename.
        for (const auto& n : *names)
            if (n.roleid == id) r->rolename = n.rolename;
        out.push_back(r);
    }
    return out;
}

std::string RolesJson(const std::vector<std::shared_ptr<JRoleName>>& roles) {
    std::string out = "[";
    for (size_t i = 0; i < roles.size(); ++i) {
        if (i) out += ',';
        out += RecordJson::ToJson(*roles[i]);
    }
    return out + "]";
}

// All three lists must agree, and an empty list sets no condition. With anyOf {1, 2}, allOf {3}
// and noneOf {4}, the choices {2, 3} hold, {3} fails on anyOf, {1} fails on allOf and {2, 3, 4}
// fails on noneOf. A check with three empty lists holds for every player.
bool ChoiceHolds(const RuleBranchCheck& check, const std::set<int>& chosen) {
    if (!check.anyOf.empty() &&
        std::none_of(check.anyOf.begin(), check.anyOf.end(), [&](int o) { return chosen.count(o) > 0; })) {
        return false;
    }
    for (int o : check.allOf)
        if (!chosen.count(o)) return false;
    for (int o : check.noneOf)
        if (chosen.count(o)) return false;
    return true;
}

}  // namespace

// The constructor's parameters are moved from before the body runs, so the body must use the
// members. The prop texts are prepared once here, and UnlockProp later only joins them.
StoryService::StoryService(std::shared_ptr<Database> db, std::shared_ptr<const StoryRules> rules,
                           std::shared_ptr<const ReleaseManifest> release)
    : mDb(std::move(db)), mRules(std::move(rules)), mRelease(std::move(release)) {
    // Prop records are answered through the record type, so their keys are the client's.
    for (const auto& p : mRules->Props()) {
        auto rec = RecordJson::FromJson<JPanoramaPropInfo>(p.json);
        // A prop whose text cannot be read as the record keeps its raw JSON, so it still appears
        // in the answers.
        mPropJson[p.proid] = rec.ok() ? RecordJson::ToJson(rec.value()) : p.json;
    }
}

// ---- overview commands ----

ApiReply StoryService::UserData(const ApiRequest& req) {
    JUserData data;
    auto st = mDb->Read([&](DbTx& tx) -> Eng::Status {
        TRY_ROWS(roles, OpenRoles(tx, *mRules, req.uid));
        data.openroles = std::move(roles.value());
        return {};
    });
    if (!st.ok()) return Busy(st);
    data.gamedata = std::make_shared<JGameData>();
    data.gamedata->uid = static_cast<int>(req.uid);
    return ApiReply::Ok(RecordJson::ToJson(data));
}

// Most of the answer comes from the rules and the release manifest; the database adds whether the
// player has a saved position and which endings were reached.
ApiReply StoryService::NovelInfo(const ApiRequest& req) {
    JNovelInfo info;
    info.novelid = mRules->NovelId();
    info.roleid = mRules->LeadRoleId();
    info.title = mRules->Title();
    info.intro = mRules->Intro();
    // Without a released Dat entry the version keeps the record's default, and the command still
    // answers.
    if (const auto* dat = mRelease->Newest(eResPType::Dat, -1)) info.resversion = dat->resversion;
    if (info.roleid > 0) {
        info.leadrole = std::make_shared<JRoleDataInfo>();
        info.leadrole->roleid = info.roleid;
    }
    auto st = mDb->Read([&](DbTx& tx) -> Eng::Status {
        TRY_ROWS(pos, Store::GetPosition(tx, req.uid));
        info.isreading = pos->has_value() ? 1 : 0;
        TRY_ROWS(endings, Store::Endings(tx, req.uid));
        for (int id : *endings) {
            const RuleChapter* c = mRules->Chapter(id);
            // An ending whose chapter has left the story gives a null pointer and is passed over.
            // Reaching endings of another finishtype does not make the novel complete.
            if (c && c->finishtype == 3) info.iscomplete = 1;
        }
        return {};
    });
    if (!st.ok()) return Busy(st);
    return ApiReply::Ok(RecordJson::ToJson(info));
}

// Without a chapterid the answer holds the ending counts, the saved position and the opened
// chapters. With one it also carries the player's choices in that chapter and the progress through
// it.
ApiReply StoryService::UnlockChapter(const ApiRequest& req) {
    // Stays null when the request names no chapter, which later skips the options and the
    // progress. A chapterid that is sent but unknown is refused, not treated as absent.
    const RuleChapter* asked = nullptr;
    if (auto field = req.Field("chapterid")) {
        auto id = req.IntField("chapterid");
        if (!id.ok()) return ApiReply::Refuse(id.error());
        asked = mRules->Chapter(static_cast<int>(id.value()));
        if (!asked) return ApiReply::Refuse("unknown chapter " + std::to_string(id.value()));
    }
    JChapterUnlockInfo info;
    info.endnum = mRules->EndingCount();
    // This body only reads, and passes false like the other reading bodies that go through
    // Transact; the writing ones pass true. Taking all rows in one transaction keeps the counts,
    // the position and the choices consistent with each other.
    auto st = mDb->Transact(false, [&](DbTx& tx) -> Eng::Status {
        TRY_ROWS(endings, Store::Endings(tx, req.uid));
        for (int id : *endings) {
            const RuleChapter* c = mRules->Chapter(id);
            // Endings of chapters that are no longer in the story, or no longer endings, are left
            // out of the player's count, since endnum is taken from the current rules too.
            if (c && c->IsEnding()) ++info.uendnum;
        }
        TRY_ROWS(pos, Store::GetPosition(tx, req.uid));
        if (pos->has_value()) info.storeinfo = Position((*pos)->chapterid, (*pos)->conid);
        TRY_ROWS(opened, Store::OpenedChapters(tx, req.uid));
        for (const auto& o : *opened) {
            const RuleChapter* c = mRules->Chapter(o.chapterid);
            if (!c) continue;  // removed by a content update
            auto ci = std::make_shared<JChapterInfo>();
            ci->lineid = c->lineid;
            ci->chapterid = c->chapterid;
            ci->roleid = c->roleid;
            ci->islock = 0;
            ci->iscomplete = o.complete ? 1 : 0;
            info.openchapters.push_back(ci);
        }
        if (asked) {
            TRY_ROWS(choices, Store::Choices(tx, req.uid));
            std::set<int> chosenPoints;
            int rid = 0;
            for (const auto& c : *choices) {
                if (c.chapterid != asked->chapterid) continue;
                auto p = std::make_shared<JChatperPointInfo>();
                // A running number within this reply, 1, 2, 3 in the order Store::Choices returns
                // the rows. It is not a stored id and must not be used to find a row later.
                p->rid = ++rid;
                p->uid = static_cast<int>(req.uid);
                p->chapterid = c.chapterid;
                p->conid = c.conid;
                p->opid = c.opid;
                p->opchapterid = c.opchapterid;
                info.options.push_back(p);
                // Each choice is listed in the options, but the set counts a branch point once
                // however often it was answered. Items that are no branch points now are not
                // counted, so the progress cannot pass 1.
                if (asked->BranchPoint(c.conid)) chosenPoints.insert(c.conid);
            }
            if (!asked->branchpoints.empty()) {
                // With 4 branch points and choices at items 10, 10 and 20, the set holds 2 items
                // and the progress is 2 / 4 = 0.5. The casts keep this from being an integer
                // division, which would give 0.
                info.progress =
                    static_cast<float>(chosenPoints.size()) / static_cast<float>(asked->branchpoints.size());
            } else {
                // A chapter without branch points has nothing to divide by, so its progress is 1
                // when completed and 0 otherwise. A chapter the player has not opened is not in
                // the list and also gives 0.
                bool complete = false;
                for (const auto& o : *opened)
                    if (o.chapterid == asked->chapterid) complete = o.complete;
                info.progress = complete ? 1.0f : 0.0f;
            }
        }
        return {};
    });
    if (!st.ok()) return Busy(st);
    return ApiReply::Ok(RecordJson::ToJson(info));
}

// ---- reading ----

ApiReply StoryService::StartRead(const ApiRequest& req) {
    // Only the value 1 starts a new run. A missing field or another integer continues from the
    // saved position, and a field that is no integer is refused.
    bool replay = false;
    if (req.Field("replay")) {
        auto r = req.IntField("replay");
        if (!r.ok()) return ApiReply::Refuse(r.error());
        replay = r.value() == 1;
    }
    JStartRead answer;
    auto st = mDb->Transact(true, [&](DbTx& tx) -> Eng::Status {
        if (replay) {
            // A new run: the position, the run's choices and its renames go; endings, unlocked
            // roles, collected props and opened chapters stay.
            TRY_STATUS(Store::ClearPosition(tx, req.uid));
            TRY_STATUS(Store::ClearChoices(tx, req.uid));
            TRY_STATUS(Store::ClearRoleNames(tx, req.uid));
        }
        TRY_ROWS(pos, Store::GetPosition(tx, req.uid));
        // A copy that can be emptied: no saved row and a row for a vanished chapter then take the
        // same path below.
        std::optional<PositionRow> at = pos.value();
        if (at && !mRules->Chapter(at->chapterid)) at.reset();  // chapter gone in a content update
        if (!at) {
            const RuleChapter* first = mRules->FirstMainChapter();
            at = PositionRow{first->chapterid, 0};
            // The new start is saved at once, so a player who leaves without saving already has a
            // position for the next call and for the overview commands.
            TRY_STATUS(Store::SetPosition(tx, req.uid, *at, req.now));
        }
        // Done on each start, not only for a new position: later commands for this chapter pass
        // through InOpenChapter or SetPositionInOpenChapter and would be refused if it were not
        // open.
        TRY_STATUS(Store::OpenChapter(tx, req.uid, at->chapterid));
        TRY_ROWS(roles, Store::Roles(tx, req.uid));
        answer.showinfo = Position(at->chapterid, at->conid);
        answer.unlockrole = roles.value();
        return {};
    });
    if (!st.ok()) return Busy(st);
    return ApiReply::Ok(RecordJson::ToJson(answer));
}

// Takes the chapter the player has just finished, marks it complete and chooses what follows. The
// completion, the opened target and the new position share one transaction, so a failure on the
// way cannot leave a player with a completed chapter and no way on.
ApiReply StoryService::NextChapter(const ApiRequest& req) {
    auto ask = SealedRecord<ReqNextChapter>(req, "data", "a next-chapter request");
    if (!ask.ok()) return ApiReply::Refuse(ask.error());
    const RuleChapter* done = mRules->Chapter(ask->chapterid);
    if (!done) return ApiReply::Refuse("unknown chapter " + std::to_string(ask->chapterid));

    JStartRead answer;
    Refusal refusal;
    auto st = mDb->Transact(
        true, InOpenChapter(req.uid, done->chapterid, refusal, [&](DbTx& tx) -> Eng::Status {
            TRY_STATUS(Store::CompleteChapter(tx, req.uid, done->chapterid));
            TRY_ROWS(roles, Store::Roles(tx, req.uid));
            answer.unlockrole = roles.value();
            // Opens the target before moving the position there, so the saved position lies in an
            // open chapter. resulttype is 1 on the way back from a death or a side chapter and 0
            // along the main line.
            auto go = [&](int chapterid, int conid, int resulttype) -> Eng::Status {
                TRY_STATUS(Store::OpenChapter(tx, req.uid, chapterid));
                TRY_STATUS(Store::SetPosition(tx, req.uid, PositionRow{chapterid, conid}, req.now));
                answer.showinfo = Position(chapterid, conid);
                answer.resulttype = resulttype;
                return {};
            };
            // Ends the reading without touching the stored position, which stays where it was. The
            // null showinfo means there is no next place to go to.
            auto finish = [&](int finishtype, const std::string& title,
                              const std::string& intro) -> Eng::Status {
                answer.showinfo = nullptr;
                answer.finishtype = static_cast<eFinishType>(finishtype);
                answer.finishtitle = title;
                answer.finishintro = intro;
                return {};
            };
            // The order of these cases matters, since the first that fits decides: ending, then
            // death, then side chapter, then main line. An ending that also lies off the main line
            // must be recorded here before the side-chapter case could send the player on.
            if (done->IsEnding()) {
                TRY_STATUS(Store::AddEnding(tx, req.uid, done->chapterid, req.now));
                return finish(done->finishtype, done->finishtitle, done->finishintro);
            }
            if (done->IsDeath()) {
                // Back to the branch point that led here; the fatal choice stays in the history.
                TRY_ROWS(choices, Store::Choices(tx, req.uid));
                // Collects the options chosen in all chapters, in the order of Store::Choices,
                // because the point that led to this death may lie in another chapter.
                std::vector<int> chosen;
                for (const auto& c : *choices) chosen.push_back(c.opid);
                auto origin = mRules->OriginOf(done->chapterid, chosen);
                if (origin.chapter) return go(origin.chapter->chapterid, origin.conid, 1);
                // Without a matching origin the player goes back to the parent chapter, or to the
                // first main chapter when the rules do not know the parent, in both cases at item
                // 0.
                const RuleChapter* parent = mRules->Chapter(done->pchapterid);
                if (!parent) parent = mRules->FirstMainChapter();
                return go(parent->chapterid, 0, 1);
            }
            if (!done->IsMainLine()) {
                // An explicit successor comes first and may name an item to land on; 0 means there
                // is none. Only then does the next main chapter follow, entered at item 0.
                if (done->nextchapterid) return go(done->nextchapterid, done->nextconid, 1);
                if (const RuleChapter* next = mRules->NextMainChapter(*done))
                    return go(next->chapterid, 0, 1);
                // The story has nothing further yet: the reply has finishtype 1, an empty title
                // and the pause text. No ending is recorded, so this does not raise the ending
                // count.
                return finish(1, "", mRules->PauseIntro());
            }
            // The same choice of successor as for a side chapter, but with resulttype 0 because
            // the player never left the main line.
            if (done->nextchapterid) return go(done->nextchapterid, done->nextconid, 0);
            if (const RuleChapter* next = mRules->NextMainChapter(*done)) return go(next->chapterid, 0, 0);
            return finish(1, "", mRules->PauseIntro());
        }));
    if (auto bad = Failed(st, refusal)) return *bad;
    return ApiReply::Ok(RecordJson::ToJson(answer));
}

// The blocking form of the overload below. The callback refers to the local promise, which is
// sound because get() holds this frame until the reply has been set. That overload must therefore
// call `done` once on each path; a path that forgot it would block here for good.
ApiReply StoryService::AsyncStore(const ApiRequest& req) {
    std::promise<ApiReply> answered;
    auto reply = answered.get_future();
    AsyncStore(std::make_shared<ApiRequest>(req),
               [&answered](ApiReply r) { answered.set_value(std::move(r)); });
    return reply.get();
}

// Bad requests are answered through `done` before this returns; a valid save is queued and
// answered once its write has finished. A caller must be ready for both, as `done` may run while
// this call is still on the stack.
void StoryService::AsyncStore(std::shared_ptr<const ApiRequest> req, std::function<void(ApiReply)> done) {
    auto info = SealedRecord<JReqStoreInfo>(*req, "storeinfo", "a saved position");
    if (!info.ok()) return done(ApiReply::Refuse(info.error()));
    const RuleChapter* chapter = mRules->Chapter(info->chapterid);
    if (!chapter) return done(ApiReply::Refuse("unknown chapter " + std::to_string(info->chapterid)));
    // Checked against the rules before queueing, so a position that does not exist in the story
    // costs no database work.
    if (!chapter->HasItem(info->conid)) {
        return done(ApiReply::Refuse("item " + std::to_string(info->conid) + " is not in chapter " +
                                     std::to_string(info->chapterid)));
    }
    // The save waits in the writer queue; nothing of this call's stack is used after it returns.
    int64_t uid = req->uid;
    int64_t now = req->now;
    PositionRow pos{chapter->chapterid, info->conid};
    // Shared by the write body, which sets the text, and the completion callback, which reads it
    // after the write.
    auto refusal = std::make_shared<Refusal>();
    auto body = [uid, now, pos, refusal](DbTx& tx) -> Eng::Status {
        // The check for an open chapter and the write are a single store call here, in place of
        // the InOpenChapter wrapper, in line with the oneStatement flag given below. A false value
        // means the chapter was not open.
        auto saved = Store::SetPositionInOpenChapter(tx, uid, pos, now);
        if (!saved.ok()) return Eng::Fail(saved.error());
        refusal->msg = saved.value() ? "" : MSG_NOT_OPENED;  // a retried batch runs the body again
        return {};
    };
    // The size handed over with the write: 64 plus the names and values of the form. A lone
    // "storeinfo" field (9 characters) with a value of 100 gives 173.
    size_t bytes = 64;
    for (const auto& [k, v] : req->form) bytes += k.size() + v.size();
    mDb->SubmitWrite(
        std::move(body),
        [refusal, done = std::move(done)](Eng::Status st) {
            if (auto bad = Failed(st, *refusal)) return done(*bad);
            done(ApiReply::Ok("null"));
        },
        bytes, uid, /*oneStatement=*/true);
}

// ---- choices and checks ----

ApiReply StoryService::CommitOption(const ApiRequest& req) {
    // The fields and the option are checked against the rules before the transaction starts, so it
    // is left to test only whether the chapter is open.
    auto chapterid = req.IntField("chapterid");
    if (!chapterid.ok()) return ApiReply::Refuse(chapterid.error());
    auto conid = req.IntField("conid");
    if (!conid.ok()) return ApiReply::Refuse(conid.error());
    auto opid = req.IntField("opid");
    if (!opid.ok()) return ApiReply::Refuse(opid.error());
    const RuleChapter* chapter = mRules->Chapter(static_cast<int>(chapterid.value()));
    if (!chapter) return ApiReply::Refuse("unknown chapter " + std::to_string(chapterid.value()));
    const RuleBranchPoint* point = chapter->BranchPoint(static_cast<int>(conid.value()));
    if (!point) return ApiReply::Refuse("item " + std::to_string(conid.value()) + " has no options");
    const RuleOption* option = nullptr;
    for (const auto& o : point->options)
        if (o.opid == opid.value()) option = &o;
    if (!option) return ApiReply::Refuse("unknown option " + std::to_string(opid.value()));

    Refusal refusal;
    auto st = mDb->Transact(
        true, InOpenChapter(req.uid, chapter->chapterid, refusal, [&](DbTx& tx) -> Eng::Status {
            // The row keeps the option's target chapter beside the option itself, 0 when it leads
            // nowhere. The ids come from the rules, not from the request.
            TRY_STATUS(Store::AddChoice(
                tx, req.uid, ChoiceRow{chapter->chapterid, point->conid, option->opid, option->chapterid},
                req.now));
            // Opened together with the recorded choice, so that a later command for the target is
            // not refused. The saved position is not moved here: the reply points to the target,
            // and AsyncStore or NextChapter stores a position.
            if (option->chapterid) TRY_STATUS(Store::OpenChapter(tx, req.uid, option->chapterid));
            return {};
        }));
    if (auto bad = Failed(st, refusal)) return *bad;
    // Built from the rules once the transaction has succeeded, so a refused or failed choice
    // reveals neither the replies nor the target.
    JOptionResult result;
    result.title = option->title;
    result.replyconids = option->replyconids;
    if (option->chapterid) result.showinfo = Position(option->chapterid, 0);
    return ApiReply::Ok(RecordJson::ToJson(result));
}

ApiReply StoryService::Check(const ApiRequest& req) {
    // The role check carries "type" and "roleid"; the branch check only chapter and item.
    if (req.Field("type") || req.Field("roleid")) return RoleCheck(req);
    return BranchCheck(req);
}

// Tells whether the choices so far lead from this item to another chapter. A condition that does
// not hold is a normal answer without showinfo, not a refusal.
ApiReply StoryService::BranchCheck(const ApiRequest& req) {
    auto chapterid = req.IntField("chapterid");
    if (!chapterid.ok()) return ApiReply::Refuse(chapterid.error());
    auto conid = req.IntField("conid");
    if (!conid.ok()) return ApiReply::Refuse(conid.error());
    const RuleChapter* chapter = mRules->Chapter(static_cast<int>(chapterid.value()));
    if (!chapter) return ApiReply::Refuse("unknown chapter " + std::to_string(chapterid.value()));
    // May be null: an item without a check is accepted and answered with the roles alone.
    const RuleBranchCheck* check = chapter->BranchCheck(static_cast<int>(conid.value()));
    JStartRead answer;
    Refusal refusal;
    auto st =
        mDb->Transact(true, InOpenChapter(req.uid, chapter->chapterid, refusal, [&](DbTx& tx) -> Eng::Status {
                          TRY_ROWS(roles, Store::Roles(tx, req.uid));
                          // Set before the early returns below, so that each successful answer
                          // carries the unlocked roles, whichever way the check goes.
                          answer.unlockrole = roles.value();
                          if (!check) return {};
                          TRY_ROWS(choices, Store::Choices(tx, req.uid));
                          std::set<int> chosen;
                          // Options from all chapters count, so a check can depend on a choice
                          // made much earlier. The set ignores repeated choices.
                          for (const auto& c : *choices) chosen.insert(c.opid);
                          if (!ChoiceHolds(*check, chosen)) return {};
                          // The target becomes open but the saved position stays, as in
                          // CommitOption.
                          TRY_STATUS(Store::OpenChapter(tx, req.uid, check->chapterid));
                          answer.showinfo = Position(check->chapterid, 0);
                          return {};
                      }));
    if (auto bad = Failed(st, refusal)) return *bad;
    return ApiReply::Ok(RecordJson::ToJson(answer));
}

// Renames a role or restores its name, as the story item prescribes. The request has to agree with
// the rule on item, type and role; it cannot bring a name of its own.
ApiReply StoryService::RoleCheck(const ApiRequest& req) {
    auto chapterid = req.IntField("chapterid");
    if (!chapterid.ok()) return ApiReply::Refuse(chapterid.error());
    auto type = req.IntField("type");
    if (!type.ok()) return ApiReply::Refuse(type.error());
    auto roleid = req.IntField("roleid");
    if (!roleid.ok()) return ApiReply::Refuse(roleid.error());
    auto conid = req.IntField("conid");
    if (!conid.ok()) return ApiReply::Refuse(conid.error());
    const auto kind = static_cast<eConType>(type.value());
    if (kind != eConType::ChangeCharacter101 && kind != eConType::RecoverCharacter102)
        return ApiReply::Refuse("field type must be 101 or 102");
    const RuleChapter* chapter = mRules->Chapter(static_cast<int>(chapterid.value()));
    if (!chapter) return ApiReply::Refuse("unknown chapter " + std::to_string(chapterid.value()));
    if (!mRules->Role(static_cast<int>(roleid.value()))) {
        return ApiReply::Refuse("unknown role " + std::to_string(roleid.value()));
    }
    const RuleRoleCheck* rule = chapter->RoleCheck(static_cast<int>(conid.value()));
    // The item must carry a rule of the same kind: asking for 102 at an item that renames is
    // refused just like asking at an item without a rule.
    if (!rule || rule->type != kind) {
        return ApiReply::Refuse(
            "item " + std::to_string(conid.value()) +
            (kind == eConType::ChangeCharacter101 ? " renames no role" : " restores no role"));
    }
    if (rule && rule->roleid != roleid.value()) return ApiReply::Refuse("item names another role");
    std::vector<std::shared_ptr<JRoleName>> roles;
    Refusal refusal;
    auto st =
        mDb->Transact(true, InOpenChapter(req.uid, chapter->chapterid, refusal, [&](DbTx& tx) -> Eng::Status {
                          int id = static_cast<int>(roleid.value());
                          if (kind == eConType::ChangeCharacter101) {
                              // The new name is the one in the rules. Restoring deletes the stored
                              // row instead, and OpenRoles then falls back to the rules' name.
                              TRY_STATUS(Store::SetRoleName(tx, req.uid, id, rule->rolename));
                          } else {
                              TRY_STATUS(Store::DeleteRoleName(tx, req.uid, id));
                          }
                          // Read after the change and in the same transaction, so the list already
                          // shows the new name.
                          TRY_ROWS(list, OpenRoles(tx, *mRules, req.uid));
                          roles = std::move(list.value());
                          return {};
                      }));
    if (auto bad = Failed(st, refusal)) return *bad;
    return ApiReply::Ok(RolesJson(roles));
}

// ---- unlocks ----

ApiReply StoryService::UnlockRole(const ApiRequest& req) {
    auto text = req.TextField("roleids");
    if (!text.ok()) return ApiReply::Refuse(text.error());
    auto conid = req.IntField("conid");
    if (!conid.ok()) return ApiReply::Refuse(conid.error());
    auto chapterid = req.IntField("chapterid");
    if (!chapterid.ok()) return ApiReply::Refuse(chapterid.error());
    // With exceptions switched off, malformed text yields a discarded value, which the next line
    // refuses together with valid JSON that is no array.
    auto parsed = nlohmann::json::parse(text.value(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return ApiReply::Refuse("field roleids must be a JSON array");
    // Keeps the order of the request without repeats or unknown ids: [7,7,999,3] becomes 7, 3 when
    // the story has no role 999.
    std::vector<int> asked;
    for (const auto& v : parsed) {
        // Ids are 31-bit: a wider number is refused, never wrapped onto a real role.
        bool fits = v.is_number_unsigned()
                        ? v.get<uint64_t>() <= INT32_MAX
                        : v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= INT32_MAX;
        // One unfit entry refuses the whole request before anything is written. That covers -1,
        // 1.5, "3" and 4294967297, which would become 1 if cut to 32 bits.
        if (!fits) return ApiReply::Refuse("field roleids must hold role ids");
        int id = static_cast<int>(v.get<int64_t>());
        // Ids the story does not know are not roles anyone can unlock.
        if (mRules->Role(id) && std::find(asked.begin(), asked.end(), id) == asked.end()) asked.push_back(id);
    }
    // Roles come on stage at an item the player is reading: the item must be in a chapter
    // the player has opened.
    const RuleChapter* chapter = mRules->Chapter(static_cast<int>(chapterid.value()));
    if (!chapter) return ApiReply::Refuse("unknown chapter " + std::to_string(chapterid.value()));
    if (!chapter->HasItem(static_cast<int>(conid.value()))) {
        return ApiReply::Refuse("item " + std::to_string(conid.value()) + " is not in chapter " +
                                std::to_string(chapter->chapterid));
    }
    Refusal refusal;
    auto st =
        mDb->Transact(true, InOpenChapter(req.uid, chapter->chapterid, refusal, [&](DbTx& tx) -> Eng::Status {
                          for (int id : asked) {
                              // The returned value is not looked at, since a role the player
                              // already had is answered like a new one. The macro is here to stop
                              // the transaction on a failure.
                              TRY_ROWS(added, Store::AddRole(tx, req.uid, id));
                          }
                          return {};
                      }));
    if (auto bad = Failed(st, refusal)) return *bad;
    // Every asked role the story knows is unlocked now, whether or not it was before: a
    // client that records the answer then holds them all and does not ask again.
    return ApiReply::Ok(IntList(asked));
}

// Lists the unlocked roles alone. A role that is merely renamed shows up in UserData, through
// OpenRoles, but not here.
ApiReply StoryService::UnlockedRoles(const ApiRequest& req) {
    std::vector<int> roles;
    auto st = mDb->Transact(false, [&](DbTx& tx) -> Eng::Status {
        TRY_ROWS(r, Store::Roles(tx, req.uid));
        roles = r.value();
        return {};
    });
    if (!st.ok()) return Busy(st);
    return ApiReply::Ok(IntList(roles));
}

// The scene in the request only has to confirm the one in the rules; the stored row takes both ids
// from the rules.
ApiReply StoryService::CollectProp(const ApiRequest& req) {
    auto sceneid = req.IntField("sceneid");
    if (!sceneid.ok()) return ApiReply::Refuse(sceneid.error());
    auto proid = req.IntField("proid");
    if (!proid.ok()) return ApiReply::Refuse(proid.error());
    const RuleProp* prop = mRules->Prop(static_cast<int>(proid.value()));
    if (!prop) return ApiReply::Refuse("unknown prop " + std::to_string(proid.value()));
    if (prop->sceneid != sceneid.value())
        return ApiReply::Refuse("prop is not in scene " + std::to_string(sceneid.value()));
    // Props are found while reading: a player who has opened no chapter has found none.
    Refusal refusal;
    // A prop belongs to a scene and not to a chapter, so InOpenChapter does not fit: here one
    // opened chapter of any kind is enough.
    auto st = mDb->Transact(true, [&](DbTx& tx) -> Eng::Status {
        TRY_ROWS(opened, Store::OpenedChapters(tx, req.uid));
        if (opened->empty()) {
            refusal.msg = "no chapter opened yet";
            return {};
        }
        return Store::AddProp(tx, req.uid, prop->proid, prop->sceneid, req.now);
    });
    if (auto bad = Failed(st, refusal)) return *bad;
    return ApiReply::Ok("null");
}

// Returns the collected props as full records, joined from the texts the constructor prepared.
ApiReply StoryService::UnlockProp(const ApiRequest& req) {
    std::vector<int> props;
    auto st = mDb->Transact(false, [&](DbTx& tx) -> Eng::Status {
        TRY_ROWS(p, Store::Props(tx, req.uid));
        props = p.value();
        return {};
    });
    if (!st.ok()) return Busy(st);
    std::string out = "[";
    // A flag rather than an index decides on the comma, because ids without a record are skipped:
    // with 5 unknown and 8 known, the list must start with the record of 8 and no comma before it.
    bool first = true;
    for (int id : props) {
        auto it = mPropJson.find(id);
        if (it == mPropJson.end()) continue;
        if (!first) out += ',';
        first = false;
        out += it->second;
    }
    return ApiReply::Ok(out + "]");
}

}  // namespace Qel::Server
