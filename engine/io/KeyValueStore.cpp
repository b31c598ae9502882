// The key-value store on SQLite: one table (key, kind, value), loaded whole into a cache
// when opened and written back in one transaction by Save(). A file SQLite calls damaged
// is renamed aside with a ".corrupt-<time>" suffix so the player's data can still be
// recovered by hand, and the store starts again empty.
#include "engine/io/KeyValueStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/io/Paths.h"

namespace fs = std::filesystem;

namespace Eng {

namespace {

// These numbers are stored in the kind column of the file, so an existing value must keep its
// number or older stores are read back as another type.
enum Kind { KIND_INT = 0, KIND_FLOAT = 1, KIND_STRING = 2 };

// The path lives inside a function so that it is constructed on first use, which lets
// SetDefaultPath run even during static initialisation of another file.
fs::path& DefaultPath() {
    static fs::path path;
    return path;
}

// Codes that mean the file's content is unusable. SQLITE_ERROR counts: our statements are
// fixed, so it means a damaged header or schema ("unsupported file format", "no such
// column"). I/O, permission, full-disk and lock errors do not: the file may be fine.
bool IsDamage(int code) {
    // The low byte of an extended SQLite code is its primary code. SQLITE_CORRUPT_INDEX, for
    // example, is 779, and 779 & 0xff gives 11, which is SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR;
}

// Runs SQL without results; returns the SQLite result code.
int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// On failure the returned Stmt is null and rc holds the reason, so callers test rc before they use
// the statement.
Stmt Prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    return Stmt(s);
}

// The time is UTC, so the suffix does not depend on the player's time zone. The text takes 15
// characters plus the terminator.
std::string TimeSuffix() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

KeyValueStore& KeyValueStore::Instance() {
    // The path is picked once, during the first call; the static store is destroyed at program
    // exit, and its destructor then saves what is pending.
    static KeyValueStore store(DefaultPath().empty() ? Paths::DataDir() / FILE_NAME : DefaultPath());
    return store;
}

void KeyValueStore::SetDefaultPath(fs::path file) {
    DefaultPath() = std::move(file);
}

KeyValueStore::KeyValueStore(fs::path file) : mPath(std::move(file)) {
    // When opening fails, mDb stays null and the cache starts empty; the setters still work, and
    // Save tries to open the file again.
    if (OpenDatabase()) LoadAll();
}

KeyValueStore::~KeyValueStore() {
    // A bare DeleteAll leaves mDirty empty, so mCleared has to be tested as well or the deletion
    // would be lost at exit.
    if (!mDirty.empty() || mCleared) {
        Status saved = Save();
        if (!saved) Log::Error("key-value store: changes lost at close: " + saved.error());
    }
    CloseDatabase();
}

void KeyValueStore::CloseDatabase() {
    if (mDb) sqlite3_close_v2(mDb);
    // A null mDb is how LoadAll and Save know that there is no connection, and it makes a second
    // close harmless.
    mDb = nullptr;
}

// Opens the file, checks it and creates the table, in at most two rounds. Damage found in the
// first round sends the file to MoveAside, and the second round then creates a new one at the same
// path. If the rename failed, the second round meets the same file again and gives up instead of
// looping.
bool KeyValueStore::OpenDatabase() {
    std::error_code ec;
    // The error code is not looked at here, because a missing directory makes the open below fail
    // with its own message.
    if (mPath.has_parent_path()) fs::create_directories(mPath.parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc = sqlite3_open_v2(mPath.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a connection even when opening fails, and it carries the
            // message and must be closed. It is null only when memory ran out, hence the fallback
            // to sqlite3_errstr.
            mLastError =
                "cannot open " + mPath.string() + ": " + (mDb ? sqlite3_errmsg(mDb) : sqlite3_errstr(rc));
            CloseDatabase();
            Log::Error("key-value store: " + mLastError + "; keeping settings in memory only");
            return false;
        }
        // Waits up to 2000 ms for a lock held by another connection before a statement fails with
        // SQLITE_BUSY, which IsDamage does not count as damage.
        sqlite3_busy_timeout(mDb, 2000);
        // Everything that can find damage only reads, so a damaged file is moved aside
        // exactly as it was found; the file is changed (journal mode, table) only after.
        std::string check;
        {
            Stmt st = Prepare(mDb, "PRAGMA quick_check", rc);
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(st.get());
                if (rc == SQLITE_ROW) {
                    const unsigned char* t = sqlite3_column_text(st.get(), 0);
                    check = t ? reinterpret_cast<const char*>(t) : "";
                    // quick_check reports problems as ordinary result rows, so a text other than
                    // "ok" must be turned into an error code by hand to reach the damage branch.
                    rc = check == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
                }
            }
        }
        if (rc == SQLITE_OK) {
            // A table of this name but another layout is not ours to change.
            Stmt st =
                Prepare(mDb, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", rc);
            if (rc == SQLITE_OK && sqlite3_step(st.get()) == SQLITE_ROW) {
                // Compiling the query is enough: a missing column makes Prepare set rc to
                // SQLITE_ERROR, which counts as damage. The statement is never stepped and is
                // finalized at once.
                Prepare(mDb, "SELECT key, kind, value FROM prefs LIMIT 0", rc);
            }
        }
        if (rc == SQLITE_OK) rc = Exec(mDb, "PRAGMA journal_mode=WAL");
        // WAL mode is remembered in the file, but synchronous belongs to the connection and has to
        // be set at every open.
        if (rc == SQLITE_OK) rc = Exec(mDb, "PRAGMA synchronous=FULL");
        if (rc == SQLITE_OK) {
            // The value column has no declared type, so SQLite keeps integers, floats and texts in
            // the form in which Save binds them.
            rc = Exec(mDb,
                      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
                      "kind INTEGER NOT NULL, value) WITHOUT ROWID");
        }
        if (rc == SQLITE_OK) return true;
        // After a failed quick_check no SQLite call has gone wrong, so sqlite3_errmsg would say
        // nothing useful; the text of the check is used instead.
        std::string why = check.empty() || check == "ok" ? sqlite3_errmsg(mDb) : check;
        if (IsDamage(rc) && attempt == 0) {
            MoveAside(why);
            continue;
        }
        mLastError = "cannot use " + mPath.string() + ": " + why;
        Log::Error("key-value store: " + mLastError + "; keeping settings in memory only");
        CloseDatabase();
        return false;
    }
    return false;
}

void KeyValueStore::MoveAside(const std::string& why) {
    // Closing would fold the journal into the damaged file; keep both as they were found.
    if (mDb) sqlite3_db_config(mDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    CloseDatabase();
    std::error_code ec;
    fs::path aside = mPath;
    aside += ".corrupt-" + TimeSuffix();
    // Two moves within one second would get the same name, so a counter is added:
    // ".corrupt-<time>", then "-2", "-3" and so on until the name is free.
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = mPath;
        aside += ".corrupt-" + TimeSuffix() + "-" + std::to_string(n);
    }
    fs::rename(mPath, aside, ec);
    if (ec) {
        // Without the rename the damaged file would be overwritten; stay in memory instead.
        mLastError =
            "damaged store " + mPath.string() + " (" + why + ") could not be moved aside: " + ec.message();
        Log::Error("key-value store: " + mLastError);
        return;
    }
    // The journal files belong to the damaged database; they travel with it.
    for (const char* suffix : {"-wal", "-shm"}) {
        // SQLite finds a journal by adding the suffix to the database name, so the moved files
        // keep that pattern. A "-wal" left behind would sit beside the new database that takes
        // over the old path.
        fs::path side = mPath;
        side += suffix;
        if (fs::exists(side, ec)) {
            fs::path sideAside = aside;
            sideAside += suffix;
            fs::rename(side, sideAside, ec);
        }
    }
    // Set only after the rename succeeded; LoadAll and Save look at it before they open a fresh
    // file.
    mMovedAside = aside;
    mLastError = "damaged store " + mPath.string() + " (" + why + ") moved to " + aside.string();
    Log::Error("key-value store: " + mLastError + "; starting with empty settings");
}

// Fills the cache from the table. Damage that shows up only while reading rows drops what was read
// so far, moves the file aside and runs the loop once more on the new, empty store.
bool KeyValueStore::LoadAll() {
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 2 && mDb; ++attempt) {
        mValues.clear();
        Stmt st = Prepare(mDb, "SELECT key, kind, value FROM prefs", rc);
        // If Prepare failed, the loop is skipped and rc carries its error to the checks below;
        // otherwise only SQLITE_DONE means that every row was read.
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(st.get());
            if (rc != SQLITE_ROW) break;
            const unsigned char* k = sqlite3_column_text(st.get(), 0);
            if (!k) continue;
            // The length is asked for after the text, so it counts the bytes of that UTF-8 form,
            // and a key containing a NUL byte is kept whole.
            std::string key(reinterpret_cast<const char*>(k), sqlite3_column_bytes(st.get(), 0));
            switch (sqlite3_column_int(st.get(), 1)) {
                case KIND_INT:
                    mValues[key] = static_cast<int>(sqlite3_column_int64(st.get(), 2));
                    break;
                case KIND_FLOAT:
                    // A float survives the trip through SQLite's double unchanged, since every
                    // float value can be represented exactly as a double.
                    mValues[key] = static_cast<float>(sqlite3_column_double(st.get(), 2));
                    break;
                // An unknown kind number is read as text too, and a NULL value becomes an empty
                // string.
                default: {
                    const unsigned char* v = sqlite3_column_text(st.get(), 2);
                    mValues[key] =
                        v ? std::string(reinterpret_cast<const char*>(v), sqlite3_column_bytes(st.get(), 2))
                          : std::string();
                }
            }
        }
        if (rc == SQLITE_DONE) return true;
        std::string why = sqlite3_errmsg(mDb);
        // The statement is finalized before MoveAside closes the connection, because
        // sqlite3_close_v2 would otherwise keep the database open until the statement is gone. The
        // message was copied first.
        st.reset();
        if (IsDamage(rc) && attempt == 0) {
            mValues.clear();
            MoveAside(why);
            if (!mMovedAside.empty() && OpenDatabase()) continue;
            return false;
        }
        mLastError = "cannot read " + mPath.string() + ": " + why;
        Log::Error("key-value store: " + mLastError);
        return false;
    }
    return false;
}

int KeyValueStore::GetInt(std::string_view key, int def) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) return def;
    // Kinds are not converted: after SetFloat(key, 3.0f), GetInt(key, 7) finds no int and returns
    // 7.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float KeyValueStore::GetFloat(std::string_view key, float def) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view def) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) return std::string(def);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

void KeyValueStore::Touch(std::string_view key) {
    // Only the key is noted, and Save looks up the value. Ten changes to one key therefore cost
    // one write, and a noted key without a cached value means that its row is to be deleted.
    mDirty.emplace(key);
}

void KeyValueStore::SetInt(std::string_view key, int value) {
    mValues.insert_or_assign(std::string(key), value);
    Touch(key);
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
    mValues.insert_or_assign(std::string(key), value);
    Touch(key);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    mValues.insert_or_assign(std::string(key), std::string(value));
    Touch(key);
}

bool KeyValueStore::HasKey(std::string_view key) const {
    return mValues.find(key) != mValues.end();
}

void KeyValueStore::DeleteKey(std::string_view key) {
    auto it = mValues.find(key);
    if (it == mValues.end()) return;
    mValues.erase(it);
    Touch(key);
}

void KeyValueStore::DeleteAll() {
    mValues.clear();
    // Earlier changes are covered by the one DELETE that mCleared requests; keys set after this
    // call are noted again and written after that DELETE.
    mDirty.clear();
    mCleared = true;
}

// Writes the noted keys in one transaction. If the file proves damaged, it is moved aside and the
// whole cache is written to a new one in a second round; other errors roll back and return, with
// mDirty and mCleared untouched for the next try.
Status KeyValueStore::Save() {
    if (mDirty.empty() && !mCleared) return {};
    if (!mDb && !OpenDatabase()) return Fail(mLastError);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // IMMEDIATE takes the write lock at the start, so waiting for another connection happens
        // here and not halfway through the changes.
        int rc = Exec(mDb, "BEGIN IMMEDIATE");
        if (rc == SQLITE_OK && mCleared) rc = Exec(mDb, "DELETE FROM prefs");
        if (rc == SQLITE_OK) {
            Stmt put = Prepare(mDb, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)", rc);
            Stmt del;
            if (rc == SQLITE_OK) del = Prepare(mDb, "DELETE FROM prefs WHERE key = ?", rc);
            for (auto d = mDirty.begin(); rc == SQLITE_OK && d != mDirty.end(); ++d) {
                auto it = mValues.find(*d);
                sqlite3_stmt* s = it == mValues.end() ? del.get() : put.get();
                // A statement that has been stepped must be reset before it accepts new bindings;
                // on a fresh statement this does nothing.
                sqlite3_reset(s);
                sqlite3_bind_text(s, 1, d->data(), static_cast<int>(d->size()), SQLITE_TRANSIENT);
                if (it != mValues.end()) {
                    const Value& v = it->second;
                    if (const int* i = std::get_if<int>(&v)) {
                        sqlite3_bind_int(s, 2, KIND_INT);
                        sqlite3_bind_int64(s, 3, *i);
                    } else if (const float* f = std::get_if<float>(&v)) {
                        sqlite3_bind_int(s, 2, KIND_FLOAT);
                        sqlite3_bind_double(s, 3, *f);
                    } else {
                        const std::string& t = std::get<std::string>(v);
                        sqlite3_bind_int(s, 2, KIND_STRING);
                        sqlite3_bind_text(s, 3, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                    }
                }
                rc = sqlite3_step(s);
                // A finished INSERT or DELETE reports SQLITE_DONE. It is mapped to SQLITE_OK so
                // that the loop and the COMMIT go on, while any other code stops both.
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
        }
        if (rc == SQLITE_OK) rc = Exec(mDb, "COMMIT");
        if (rc == SQLITE_OK) {
            mDirty.clear();
            mCleared = false;
            return {};
        }
        // Copied before ROLLBACK, which replaces the connection's message.
        std::string why = sqlite3_errmsg(mDb);
        Exec(mDb, "ROLLBACK");
        if (IsDamage(rc) && attempt == 0) {
            // The cache holds every value; write all of it into a fresh file.
            MoveAside(why);
            if (mMovedAside.empty() || !OpenDatabase()) break;
            for (const auto& [key, value] : mValues) mDirty.insert(key);
            // The new file has no rows to clear, and keys that were deleted simply match nothing
            // there.
            mCleared = false;
            continue;
        }
        mLastError = "cannot save " + mPath.string() + ": " + why;
        Log::Error("key-value store: " + mLastError);
        return Fail(mLastError);
    }
    return Fail(mLastError);
}

}  // namespace Eng
