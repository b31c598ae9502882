// The statements of the game server, written once for SQLite and PostgreSQL.
#include "server/store/Store.h"

namespace Qel::Server {
namespace {

using I = int64_t;

// Maps the server's records to SQL and back, with no state of its own: each operation binds its
// values by position, runs one or two statements on the caller's transaction and passes a failure
// on unchanged. Rows are read by column index, so a select list and the code reading it must
// change together. Lookups keep a missing row (an empty optional) apart from a failed query. Where
// the caller must know whether an insert took effect, RETURNING gives a row only if something was
// written.
Eng::Status Exec(DbTx& tx, std::string_view sql, const SqlParams& params) {
    auto r = tx.Run(sql, params);
    if (!r.ok()) return Eng::Fail(r.error());
    return {};
}

// Collects the first column of each row, in the order of the query; no rows give an empty list.
Eng::Result<std::vector<int>> Ints(DbTx& tx, std::string_view sql, const SqlParams& params) {
    auto r = tx.Run(sql, params);
    if (!r.ok()) return Eng::Fail(r.error());
    std::vector<int> out;
    out.reserve(r->size());
    for (const auto& row : *r) out.push_back(static_cast<int>(row.Int(0)));
    return out;
}

// Takes the query result itself, so callers can wrap tx.Run directly. The select must list uid,
// username, pwhash and nickname in this order. Only the first row is used.
Eng::Result<std::optional<UserRow>> OneUser(Eng::Result<SqlRows> r) {
    if (!r.ok()) return Eng::Fail(r.error());
    if (r->empty()) return std::optional<UserRow>();
    const auto& row = r->front();
    return std::optional<UserRow>(UserRow{row.Int(0), row.Text(1), row.Text(2), row.Text(3)});
}

}  // namespace

// Changes only the bytes A to Z, whatever the locale, so UTF-8 letters outside ASCII pass through:
// "BoB_7" becomes "bob_7". The keys are stored, so a different rule here would no longer find the
// existing ones.
std::string Store::NameKey(std::string_view username) {
    std::string key(username);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

Eng::Result<std::optional<UserRow>> Store::FindUserByName(DbTx& tx, const std::string& username) {
    auto exact =
        OneUser(tx.Run("SELECT uid, username, pwhash, nickname FROM users WHERE username = ?", {username}));
    // A failure or an exact match ends the search. With accounts "Anna" and "anna", each spelling
    // finds its own account, while "ANNA" goes on to the key "anna" and finds the account that
    // claimed it.
    if (!exact.ok() || exact->has_value()) return exact;
    return OneUser(tx.Run(
        "SELECT u.uid, u.username, u.pwhash, u.nickname FROM user_name_keys k JOIN users u ON u.uid = k.uid "
        "WHERE k.name_key = ?",
        {NameKey(username)}));
}

// A skipped insert returns no row, so false means that the key was already claimed, even if by
// this same uid.
Eng::Result<bool> Store::InsertNameKey(DbTx& tx, const std::string& username, int64_t uid) {
    auto r = tx.Run(
        "INSERT INTO user_name_keys (name_key, uid) VALUES (?, ?) ON CONFLICT DO NOTHING RETURNING uid",
        {NameKey(username), uid});
    if (!r.ok()) return Eng::Fail(r.error());
    return !r->empty();
}

Eng::Result<std::optional<UserRow>> Store::FindUser(DbTx& tx, int64_t uid) {
    return OneUser(tx.Run("SELECT uid, username, pwhash, nickname FROM users WHERE uid = ?", {uid}));
}

// ON CONFLICT names no column, so it covers a clash of any unique value, and false does not tell
// which one it was. A clash is thus no error, which on PostgreSQL would abort the whole
// transaction.
Eng::Result<bool> Store::InsertUser(DbTx& tx, const UserRow& user, int64_t now) {
    auto r = tx.Run(
        "INSERT INTO users (uid, username, pwhash, nickname, created_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT DO NOTHING RETURNING uid",
        {user.uid, user.username, user.pwhash, user.nickname, now});
    if (!r.ok()) return Eng::Fail(r.error());
    return !r->empty();
}

Eng::Result<std::optional<int64_t>> Store::FindExternalLogin(DbTx& tx, const std::string& provider,
                                                             const std::string& openid) {
    auto r = tx.Run("SELECT uid FROM external_logins WHERE provider = ? AND openid = ?", {provider, openid});
    if (!r.ok()) return Eng::Fail(r.error());
    if (r->empty()) return std::optional<int64_t>();
    return std::optional<int64_t>(r->front().Int(0));
}

// An existing link stays as it is, even if it points to another uid, and the caller gets the same
// success; FindExternalLogin tells which uid holds it.
Eng::Status Store::InsertExternalLogin(DbTx& tx, const std::string& provider, const std::string& openid,
                                       int64_t uid) {
    return Exec(tx,
                "INSERT INTO external_logins (provider, openid, uid) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
                {provider, openid, uid});
}

// Storing the same token hash again for a uid renews its expiry and last use instead of adding a
// second row.
Eng::Status Store::InsertSession(DbTx& tx, int64_t uid, const std::string& tokenHash, int64_t expiresAt,
                                 int64_t now) {
    return Exec(tx,
                "INSERT INTO sessions (uid, token_hash, expires_at, last_used) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (uid, token_hash) DO UPDATE SET expires_at = excluded.expires_at, "
                "last_used = excluded.last_used",
                {uid, tokenHash, expiresAt, now});
}

// Expired sessions are returned too: the caller has to compare the first value, the expiry, with
// the current time. The second is the last use.
Eng::Result<std::optional<std::pair<int64_t, int64_t>>> Store::FindSession(DbTx& tx, int64_t uid,
                                                                           const std::string& tokenHash) {
    auto r = tx.Run("SELECT expires_at, last_used FROM sessions WHERE uid = ? AND token_hash = ?",
                    {uid, tokenHash});
    if (!r.ok()) return Eng::Fail(r.error());
    if (r->empty()) return std::optional<std::pair<int64_t, int64_t>>();
    return std::optional<std::pair<int64_t, int64_t>>(std::make_pair(r->front().Int(0), r->front().Int(1)));
}

// Updates only: if the session has been deleted meanwhile, nothing is written, no session is
// created and the call still succeeds.
Eng::Status Store::TouchSession(DbTx& tx, int64_t uid, const std::string& tokenHash, int64_t expiresAt,
                                int64_t now) {
    return Exec(tx, "UPDATE sessions SET expires_at = ?, last_used = ? WHERE uid = ? AND token_hash = ?",
                {expiresAt, now, uid, tokenHash});
}

// The bound is inclusive: a session with expires_at 1000 is deleted when now is 1000. Sessions of
// other players stay.
Eng::Status Store::DeleteExpiredSessions(DbTx& tx, int64_t uid, int64_t now) {
    return Exec(tx, "DELETE FROM sessions WHERE uid = ? AND expires_at <= ?", {uid, now});
}

// Insert and increment are one statement, so concurrent attempts are not lost between a read and a
// write. The first call for a bucket and window returns 1, the second 2; another windowStart
// begins again at 1. The column is qualified because the bare name could also mean the excluded
// row.
Eng::Result<int> Store::CountAttempt(DbTx& tx, const std::string& bucket, int64_t windowStart) {
    auto r = tx.Run(
        "INSERT INTO login_throttle (bucket, window_start, attempts) VALUES (?, ?, 1) "
        "ON CONFLICT (bucket, window_start) DO UPDATE SET attempts = login_throttle.attempts + 1 "
        "RETURNING attempts",
        {bucket, windowStart});
    if (!r.ok()) return Eng::Fail(r.error());
    return r->empty() ? 1 : static_cast<int>(r->front().Int(0));
}

// The bound is exclusive, so the window that starts exactly at `before` keeps its count.
Eng::Status Store::DeleteOldAttempts(DbTx& tx, int64_t before) {
    return Exec(tx, "DELETE FROM login_throttle WHERE window_start < ?", {before});
}

// An empty optional means that no position is saved, which differs from a saved position with
// conid 0.
Eng::Result<std::optional<PositionRow>> Store::GetPosition(DbTx& tx, int64_t uid) {
    auto r = tx.Run("SELECT chapterid, conid FROM positions WHERE uid = ?", {uid});
    if (!r.ok()) return Eng::Fail(r.error());
    if (r->empty()) return std::optional<PositionRow>();
    return std::optional<PositionRow>(
        PositionRow{static_cast<int>(r->front().Int(0)), static_cast<int>(r->front().Int(1))});
}

// Keeps one row per player: a later save replaces chapter, item and time together.
Eng::Status Store::SetPosition(DbTx& tx, int64_t uid, PositionRow pos, int64_t now) {
    return Exec(tx,
                "INSERT INTO positions (uid, chapterid, conid, updated_at) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (uid) DO UPDATE SET chapterid = excluded.chapterid, conid = excluded.conid, "
                "updated_at = excluded.updated_at",
                {uid, I{pos.chapterid}, I{pos.conid}, now});
}

// The EXISTS test and the write are one statement, so no second round trip is needed. If the test
// fails, the SELECT gives no row, nothing is inserted or updated, and RETURNING stays empty.
// SQLite also needs the WHERE clause to parse ON CONFLICT after a SELECT. The casts spell out
// types that bare placeholders in a select list lack. uid and chapterid are bound twice because
// each "?" takes its own value.
Eng::Result<bool> Store::SetPositionInOpenChapter(DbTx& tx, int64_t uid, PositionRow pos, int64_t now) {
    auto r = tx.Run(
        "INSERT INTO positions (uid, chapterid, conid, updated_at) "
        "SELECT CAST(? AS BIGINT), CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS BIGINT) "
        "WHERE EXISTS (SELECT 1 FROM opened_chapters WHERE uid = ? AND chapterid = ?) "
        "ON CONFLICT (uid) DO UPDATE SET chapterid = excluded.chapterid, conid = excluded.conid, "
        "updated_at = excluded.updated_at RETURNING uid",
        {uid, I{pos.chapterid}, I{pos.conid}, now, uid, I{pos.chapterid}});
    if (!r.ok()) return Eng::Fail(r.error());
    return !r->empty();
}

Eng::Status Store::ClearPosition(DbTx& tx, int64_t uid) {
    return Exec(tx, "DELETE FROM positions WHERE uid = ?", {uid});
}

// Opening a chapter again changes nothing, so one already marked complete stays complete.
Eng::Status Store::OpenChapter(DbTx& tx, int64_t uid, int chapterid) {
    return Exec(
        tx, "INSERT INTO opened_chapters (uid, chapterid, complete) VALUES (?, ?, 0) ON CONFLICT DO NOTHING",
        {uid, I{chapterid}});
}

// Also opens the chapter if it has no row yet, so OpenChapter need not come first.
Eng::Status Store::CompleteChapter(DbTx& tx, int64_t uid, int chapterid) {
    return Exec(tx,
                "INSERT INTO opened_chapters (uid, chapterid, complete) VALUES (?, ?, 1) "
                "ON CONFLICT (uid, chapterid) DO UPDATE SET complete = 1",
                {uid, I{chapterid}});
}

Eng::Result<std::vector<OpenedChapterRow>> Store::OpenedChapters(DbTx& tx, int64_t uid) {
    auto r =
        tx.Run("SELECT chapterid, complete FROM opened_chapters WHERE uid = ? ORDER BY chapterid", {uid});
    if (!r.ok()) return Eng::Fail(r.error());
    std::vector<OpenedChapterRow> out;
    for (const auto& row : *r) out.push_back({static_cast<int>(row.Int(0)), row.Int(1) != 0});
    return out;
}

// Asks only whether the row exists, so a completed chapter counts as open too.
Eng::Result<bool> Store::IsChapterOpen(DbTx& tx, int64_t uid, int chapterid) {
    auto r = tx.Run("SELECT 1 FROM opened_chapters WHERE uid = ? AND chapterid = ?", {uid, I{chapterid}});
    if (!r.ok()) return Eng::Fail(r.error());
    return !r->empty();
}

// The bind order follows the column list, not the field order of ChoiceRow. A repeated choice
// keeps its first row and with it the first chosen_at, so its place in Choices does not move.
Eng::Status Store::AddChoice(DbTx& tx, int64_t uid, const ChoiceRow& c, int64_t now) {
    return Exec(
        tx,
        "INSERT INTO choices (uid, conid, opid, chapterid, opchapterid, chosen_at) VALUES (?, ?, ?, ?, ?, ?) "
        "ON CONFLICT DO NOTHING",
        {uid, I{c.conid}, I{c.opid}, I{c.chapterid}, I{c.opchapterid}, now});
}

// Oldest first; conid and opid settle equal times, so the order is the same on each read. The
// columns are selected in the field order of ChoiceRow, which the braces below rely on.
Eng::Result<std::vector<ChoiceRow>> Store::Choices(DbTx& tx, int64_t uid) {
    auto r = tx.Run(
        "SELECT chapterid, conid, opid, opchapterid FROM choices WHERE uid = ? ORDER BY chosen_at, conid, "
        "opid",
        {uid});
    if (!r.ok()) return Eng::Fail(r.error());
    std::vector<ChoiceRow> out;
    for (const auto& row : *r) {
        out.push_back({static_cast<int>(row.Int(0)), static_cast<int>(row.Int(1)),
                       static_cast<int>(row.Int(2)), static_cast<int>(row.Int(3))});
    }
    return out;
}

// Touches no other table: endings, roles and opened chapters outlast the choices.
Eng::Status Store::ClearChoices(DbTx& tx, int64_t uid) {
    return Exec(tx, "DELETE FROM choices WHERE uid = ?", {uid});
}

// Reaching an ending again keeps the time it was first reached.
Eng::Status Store::AddEnding(DbTx& tx, int64_t uid, int chapterid, int64_t now) {
    return Exec(tx,
                "INSERT INTO endings (uid, chapterid, reached_at) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
                {uid, I{chapterid}, now});
}

// Sorted by chapter id, not by the time the ending was reached.
Eng::Result<std::vector<int>> Store::Endings(DbTx& tx, int64_t uid) {
    return Ints(tx, "SELECT chapterid FROM endings WHERE uid = ? ORDER BY chapterid", {uid});
}

// RETURNING gives a row only for a new unlock, so a repeated call answers false.
Eng::Result<bool> Store::AddRole(DbTx& tx, int64_t uid, int roleid) {
    auto r = tx.Run(
        "INSERT INTO unlocked_roles (uid, roleid) VALUES (?, ?) ON CONFLICT DO NOTHING RETURNING roleid",
        {uid, I{roleid}});
    if (!r.ok()) return Eng::Fail(r.error());
    return !r->empty();
}

Eng::Result<std::vector<int>> Store::Roles(DbTx& tx, int64_t uid) {
    return Ints(tx, "SELECT roleid FROM unlocked_roles WHERE uid = ? ORDER BY roleid", {uid});
}

// The latest name wins; no earlier one is kept. DeleteRoleName removes the row altogether rather
// than storing an empty name.
Eng::Status Store::SetRoleName(DbTx& tx, int64_t uid, int roleid, const std::string& name) {
    return Exec(tx,
                "INSERT INTO role_names (uid, roleid, rolename) VALUES (?, ?, ?) "
                "ON CONFLICT (uid, roleid) DO UPDATE SET rolename = excluded.rolename",
                {uid, I{roleid}, name});
}

Eng::Status Store::DeleteRoleName(DbTx& tx, int64_t uid, int roleid) {
    return Exec(tx, "DELETE FROM role_names WHERE uid = ? AND roleid = ?", {uid, I{roleid}});
}

Eng::Result<std::vector<RoleNameRow>> Store::RoleNames(DbTx& tx, int64_t uid) {
    auto r = tx.Run("SELECT roleid, rolename FROM role_names WHERE uid = ? ORDER BY roleid", {uid});
    if (!r.ok()) return Eng::Fail(r.error());
    std::vector<RoleNameRow> out;
    for (const auto& row : *r) out.push_back({static_cast<int>(row.Int(0)), row.Text(1)});
    return out;
}

Eng::Status Store::ClearRoleNames(DbTx& tx, int64_t uid) {
    return Exec(tx, "DELETE FROM role_names WHERE uid = ?", {uid});
}

// Collecting a prop again keeps the scene and time of the first find, so its place in Props stays.
Eng::Status Store::AddProp(DbTx& tx, int64_t uid, int proid, int sceneid, int64_t now) {
    return Exec(tx,
                "INSERT INTO collected_props (uid, proid, sceneid, collected_at) VALUES (?, ?, ?, ?) "
                "ON CONFLICT DO NOTHING",
                {uid, I{proid}, I{sceneid}, now});
}

// In the order of collection; proid settles equal times.
Eng::Result<std::vector<int>> Store::Props(DbTx& tx, int64_t uid) {
    return Ints(tx, "SELECT proid FROM collected_props WHERE uid = ? ORDER BY collected_at, proid", {uid});
}

}  // namespace Qel::Server
