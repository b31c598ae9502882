// Qel::Server::Store: every statement the game server runs, grouped by what it keeps
// (accounts, sessions, login throttling, reading state, unlocks). Each operation runs
// inside a transaction the caller opened with Database::Transact; all writes are
// idempotent (upserts and inserts that ignore duplicates), so a retried transaction
// leaves the same state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "server/store/Database.h"

namespace Qel::Server {

// An account row.
struct UserRow {
    int64_t uid = 0;       // player id
    std::string username;  // account name
    std::string pwhash;    // argon2id hash text ("" for accounts of an outside login)
    std::string nickname;  // display name
};

// A saved reading position.
struct PositionRow {
    int chapterid = 0;  // chapter
    int conid = 0;      // item (0 = chapter start)
};

// One chapter the player has opened.
struct OpenedChapterRow {
    int chapterid = 0;      // chapter
    bool complete = false;  // finished at least once
};

// One chosen option.
struct ChoiceRow {
    int chapterid = 0;    // chapter of the branch point
    int conid = 0;        // the branch point item
    int opid = 0;         // the option
    int opchapterid = 0;  // chapter the option leads to (0 = none)
};

// A role display name the player's story changed.
struct RoleNameRow {
    int roleid = 0;        // role
    std::string rolename;  // current name
};

class Store {
public:
    // Accounts. Names match without regard to ASCII case: the account of exactly this
    // spelling (accounts from before that rule may differ only in case), else the one whose
    // name key (the name in lower case) it has.
    static Eng::Result<std::optional<UserRow>> FindUserByName(DbTx& tx, const std::string& username);
    // The name key of an account name: ASCII letters in lower case.
    static std::string NameKey(std::string_view username);
    // Claims the name key of `username` for `uid`; false when another account holds it.
    static Eng::Result<bool> InsertNameKey(DbTx& tx, const std::string& username, int64_t uid);
    static Eng::Result<std::optional<UserRow>> FindUser(DbTx& tx, int64_t uid);
    // False when the uid or the name is taken.
    static Eng::Result<bool> InsertUser(DbTx& tx, const UserRow& user, int64_t now);
    static Eng::Result<std::optional<int64_t>> FindExternalLogin(DbTx& tx, const std::string& provider,
                                                                 const std::string& openid);
    static Eng::Status InsertExternalLogin(DbTx& tx, const std::string& provider, const std::string& openid,
                                           int64_t uid);

    // Sessions, by the hash of their token.
    static Eng::Status InsertSession(DbTx& tx, int64_t uid, const std::string& tokenHash, int64_t expiresAt,
                                     int64_t now);
    // The session's expiry and last use; nullopt when unknown.
    static Eng::Result<std::optional<std::pair<int64_t, int64_t>>> FindSession(DbTx& tx, int64_t uid,
                                                                               const std::string& tokenHash);
    static Eng::Status TouchSession(DbTx& tx, int64_t uid, const std::string& tokenHash, int64_t expiresAt,
                                    int64_t now);
    static Eng::Status DeleteExpiredSessions(DbTx& tx, int64_t uid, int64_t now);

    // Counts one attempt in the bucket's window and returns the window's count.
    static Eng::Result<int> CountAttempt(DbTx& tx, const std::string& bucket, int64_t windowStart);
    static Eng::Status DeleteOldAttempts(DbTx& tx, int64_t before);

    // Reading position.
    static Eng::Result<std::optional<PositionRow>> GetPosition(DbTx& tx, int64_t uid);
    static Eng::Status SetPosition(DbTx& tx, int64_t uid, PositionRow pos, int64_t now);
    // SetPosition only while the player has the position's chapter open (one statement, for
    // the save path); false when the chapter is not open and nothing was written.
    static Eng::Result<bool> SetPositionInOpenChapter(DbTx& tx, int64_t uid, PositionRow pos, int64_t now);
    static Eng::Status ClearPosition(DbTx& tx, int64_t uid);

    // Opened chapters.
    static Eng::Status OpenChapter(DbTx& tx, int64_t uid, int chapterid);
    static Eng::Status CompleteChapter(DbTx& tx, int64_t uid, int chapterid);
    static Eng::Result<std::vector<OpenedChapterRow>> OpenedChapters(DbTx& tx, int64_t uid);
    static Eng::Result<bool> IsChapterOpen(DbTx& tx, int64_t uid, int chapterid);

    // Choices of the current run.
    static Eng::Status AddChoice(DbTx& tx, int64_t uid, const ChoiceRow& choice, int64_t now);
    static Eng::Result<std::vector<ChoiceRow>> Choices(DbTx& tx, int64_t uid);
    static Eng::Status ClearChoices(DbTx& tx, int64_t uid);

    // Endings reached.
    static Eng::Status AddEnding(DbTx& tx, int64_t uid, int chapterid, int64_t now);
    static Eng::Result<std::vector<int>> Endings(DbTx& tx, int64_t uid);

    // Unlocked roles; AddRole answers whether the role was new.
    static Eng::Result<bool> AddRole(DbTx& tx, int64_t uid, int roleid);
    static Eng::Result<std::vector<int>> Roles(DbTx& tx, int64_t uid);

    // Role display names changed by the story.
    static Eng::Status SetRoleName(DbTx& tx, int64_t uid, int roleid, const std::string& name);
    static Eng::Status DeleteRoleName(DbTx& tx, int64_t uid, int roleid);
    static Eng::Result<std::vector<RoleNameRow>> RoleNames(DbTx& tx, int64_t uid);
    static Eng::Status ClearRoleNames(DbTx& tx, int64_t uid);

    // Collected props.
    static Eng::Status AddProp(DbTx& tx, int64_t uid, int proid, int sceneid, int64_t now);
    static Eng::Result<std::vector<int>> Props(DbTx& tx, int64_t uid);
};

}  // namespace Qel::Server
