// Eng::KeyValueStore: the game's small stored settings (integers, floats, texts under string
// keys), kept in one SQLite file in the data directory with an in-memory cache. Setters
// change the cache; Save() writes the changes in one transaction and returns only once they
// are on disk. A damaged file is moved aside (never deleted) and the store starts empty.
//
// Thread-safety: main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Result.h"

struct sqlite3;

namespace Eng {

class KeyValueStore {
public:
    // The game's store: the file set by SetDefaultPath, else DataDir()/"prefs.sqlite3".
    // Opened on first use.
    static KeyValueStore& Instance();
    // Chooses the file Instance() opens (tests, the app's own layout). Call before first use.
    static void SetDefaultPath(std::filesystem::path file);
    // Name of the store file inside the data directory.
    static constexpr const char* FILE_NAME = "prefs.sqlite3";

    // Opens (creating when missing) the store in `file`. Failures are logged and leave a
    // working in-memory store; LastError() tells what happened.
    explicit KeyValueStore(std::filesystem::path file);
    // Saves pending changes (best effort) and closes the file.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Getters return `def` when the key is missing or holds another kind of value.
    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Writes every change since the last Save durably (WAL, synchronous=FULL). On failure
    // the changes stay in the cache and a later Save tries again.
    Status Save();

    const std::filesystem::path& Path() const { return mPath; }
    // Where a damaged store file was moved; empty when none was found.
    const std::filesystem::path& MovedAsidePath() const { return mMovedAside; }
    // The last open or save failure; "" when none.
    const std::string& LastError() const { return mLastError; }

private:
    using Value = std::variant<int, float, std::string>;

    bool OpenDatabase();
    bool LoadAll();
    void CloseDatabase();
    void MoveAside(const std::string& why);
    void Touch(std::string_view key);

    std::filesystem::path mPath;                        // the store file
    std::filesystem::path mMovedAside;                  // where a damaged file went
    sqlite3* mDb = nullptr;                             // open connection; null when unusable
    std::map<std::string, Value, std::less<>> mValues;  // the cache: every stored key
    std::set<std::string, std::less<>> mDirty;          // keys changed or deleted since Save
    bool mCleared = false;                              // DeleteAll since Save
    std::string mLastError;                             // last failure text
};

}  // namespace Eng
