// KeyValueStore on real SQLite files: values across reopen, durability of Save() when the
// process is killed right after it, and damaged or unusable store files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/KeyValueStore.h"
#include "tests/engine/io/TempDir.h"

namespace Eng {
namespace {

using Test::TempDir;
namespace fs = std::filesystem;

// Persistence is judged here by what a second store on the same path reads, not by what the
// writing store still holds in memory. Block scopes therefore matter: the closing brace destroys
// the writing store before the next one opens the file. Each test makes its own TempDir and
// declares it ahead of its stores, so the stores are closed before the directory is removed. The
// kill test replaces the closing brace with a child process that dies without running destructors.
// The damage test also swaps the log sink for a moment and has to put it back.
TEST(KeyValueStoreTest, SavedValuesSurviveReopening) {
    TempDir dir;
    fs::path file = dir / "prefs.sqlite3";
    {
        KeyValueStore store(file);
        EXPECT_TRUE(store.LastError().empty()) << store.LastError();
        store.SetInt("sp_text_speed", 72);
        store.SetInt("negative", -5);
        store.SetFloat("volume", 0.3f);
        // The newline and the multi-byte characters show that text must come back byte for byte.
        store.SetString("InnerSettingInfo", "c2VjcmV0\n中文");
        // A stored empty string has to stay distinct from a missing key. HasKey checks it below,
        // because an empty result from GetString could just as well be a default.
        store.SetString("empty", "");
        // This key is set and deleted before any Save, so the pending value must not reach the
        // file.
        store.SetInt("gone", 1);
        store.DeleteKey("gone");
        ASSERT_TRUE(store.Save());
    }
    KeyValueStore store(file);
    // The default of 50 differs from the stored 72, so a store that lost the value and fell back
    // to the default would fail here.
    EXPECT_EQ(store.GetInt("sp_text_speed", 50), 72);
    EXPECT_EQ(store.GetInt("negative"), -5);
    EXPECT_FLOAT_EQ(store.GetFloat("volume"), 0.3f);
    EXPECT_EQ(store.GetString("InnerSettingInfo"), "c2VjcmV0\n中文");
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_FALSE(store.HasKey("gone"));
    // Missing keys and keys of another kind give the default.
    EXPECT_EQ(store.GetInt("sp_first_open", 1), 1);
    // "volume" holds 0.3 as a float. The result has to be the default 7, not 0 from cutting the
    // float down to an integer.
    EXPECT_EQ(store.GetInt("volume", 7), 7);
    EXPECT_EQ(store.GetString("sp_text_speed", "d"), "d");
    EXPECT_FLOAT_EQ(store.GetFloat("InnerSettingInfo", 2.5f), 2.5f);

    // Overwriting with another kind replaces the value.
    store.SetString("sp_text_speed", "fast");
    // Unlike "gone" above, this key is already in the file, so the deletion has to reach saved
    // data and not just a pending change.
    store.DeleteKey("negative");
    ASSERT_TRUE(store.Save());
    {
        // The outer store is still open at this point, so two stores use the same file at once and
        // the new one must see what the other has saved.
        KeyValueStore again(file);
        EXPECT_EQ(again.GetString("sp_text_speed"), "fast");
        EXPECT_FALSE(again.HasKey("negative"));
        // DeleteAll and the SetInt after it go into the same Save, and their order counts: if the
        // clearing were applied last, "after" would be lost as well.
        again.DeleteAll();
        again.SetInt("after", 3);
        ASSERT_TRUE(again.Save());
    }
    KeyValueStore cleared(file);
    EXPECT_FALSE(cleared.HasKey("volume"));
    EXPECT_FALSE(cleared.HasKey("InnerSettingInfo"));
    EXPECT_EQ(cleared.GetInt("after"), 3);
}

// A child process saves, makes one more change and kills itself with SIGKILL, which can't be
// caught, so no destructor or exit handler gets to write anything. The parent then opens the file
// and must find what was saved and nothing of the later change.
TEST(KeyValueStoreTest, SaveIsDurableWhenTheProcessIsKilledRightAfter) {
    TempDir dir;
    fs::path file = dir / "prefs.sqlite3";
    {
        // This store is closed before the fork because an SQLite connection must not be carried
        // into a child process. It also leaves a value of 1 on disk, so the child's 2 has to
        // replace an existing entry.
        KeyValueStore store(file);
        store.SetInt("before", 1);
        ASSERT_TRUE(store.Save());
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KeyValueStore* store = new KeyValueStore(file);  // never destroyed: the process dies
        store->SetString("saved", "yes");
        store->SetInt("before", 2);
        bool ok = store->Save().ok();
        // This change comes after Save and must be missing later. If it turned up, the store would
        // have been closed normally and the test would prove nothing about Save.
        store->SetString("unsaved", "no");
        // _exit leaves without unwinding this function. Otherwise the child's copy of `dir` would
        // delete the directory the parent still needs, and the child would go on to run the
        // remaining tests.
        if (!ok) ::_exit(3);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    // Waiting makes sure the child is dead before the parent opens the file.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit code of 3 means Save failed in the child, and 4 means that kill returned.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    KeyValueStore store(file);
    EXPECT_EQ(store.GetString("saved"), "yes");
    EXPECT_EQ(store.GetInt("before"), 2);
    EXPECT_FALSE(store.HasKey("unsaved"));
}

TEST(KeyValueStoreTest, ChangesNotSavedExplicitlyAreSavedAtClose) {
    TempDir dir;
    {
        KeyValueStore store(dir / "prefs.sqlite3");
        // The stored 0 is read back with a default of 1, so a lost value can't pass for a saved
        // one.
        store.SetInt("sp_first_open", 0);
    }
    KeyValueStore store(dir / "prefs.sqlite3");
    EXPECT_EQ(store.GetInt("sp_first_open", 1), 0);
}

// Each case builds a bad file, keeps a copy of its bytes, and opens a store on it. The store has
// to log one error, keep the old file under another name and work as a new, empty store that can
// be saved and reopened.
TEST(KeyValueStoreTest, DamagedFileIsMovedAsideAndStoreStartsEmpty) {
    struct Case {
        const char* name;                             // what the case shows
        std::function<void(const fs::path&)> damage;  // makes the damaged file
    };
    // ASSERT_* can be used in these lambdas because they return void. A failure leaves only the
    // lambda, and the loop below still runs its checks for that case.
    std::vector<Case> cases = {
        {"not a database",
         [](const fs::path& f) { ASSERT_TRUE(WriteFileAtomic(f, std::string(8192, 'x'))); }},
        {"truncated database",
         [](const fs::path& f) {
             {
                 KeyValueStore store(f);
                 // 2000 values of 100 bytes make at least 200,000 bytes, so the database is large
                 // enough that cutting it in half takes real content away.
                 for (int i = 0; i < 2000; ++i)
                     store.SetString("key" + std::to_string(i), std::string(100, 'v'));
                 ASSERT_TRUE(store.Save());
             }
             // Fold the journal into the file, then cut the file in half.
             fs::remove(fs::path(f.string() + "-wal"));
             // fs::remove returns false instead of throwing when the file is not there, so this
             // also works if closing the store has already removed it.
             fs::remove(fs::path(f.string() + "-shm"));
             // The first half keeps the SQLite header, so the file still begins like a database,
             // unlike the case before.
             fs::resize_file(f, fs::file_size(f) / 2);
         }},
        {"damaged header",
         [](const fs::path& f) {
             {
                 KeyValueStore store(f);
                 store.SetInt("a", 1);
                 ASSERT_TRUE(store.Save());
             }
             auto bytes = ReadFile(f);
             ASSERT_TRUE(bytes);
             std::string b = bytes.value();
             // An SQLite file starts with a 100-byte header whose first 16 bytes are the format's
             // signature. Starting at 16 keeps the signature and ruins the fields after it.
             for (size_t i = 16; i < 100 && i < b.size(); ++i) b[i] = static_cast<char>(0xff);
             ASSERT_TRUE(WriteFileAtomic(f, b));
         }},
    };
    cases.push_back({"table of another layout", [](const fs::path& f) {
                         sqlite3* db = nullptr;
                         ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
                         // This file is a sound SQLite database. Only the columns of its `prefs`
                         // table are wrong, so the trouble can't be found by checking the file
                         // format alone.
                         sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, data BLOB)", nullptr, nullptr,
                                      nullptr);
                         sqlite3_close(db);
                     }});
    for (const auto& c : cases) {
        TempDir dir;
        fs::path file = dir / "prefs.sqlite3";
        c.damage(file);
        // The copy is taken before the store opens the file, since afterwards the path no longer
        // holds these bytes.
        auto original = ReadFile(file);
        ASSERT_TRUE(original) << c.name;
        {
            std::vector<std::string> errors;
            // The sink holds a reference to `errors`, so it must be reset before that vector goes
            // out of scope. Resetting it right after the constructor also limits the count to what
            // opening the store logs.
            Log::SetSink(
                [&](LogLevel level, std::string_view line) {
                    if (level == LogLevel::Error) errors.emplace_back(line);
                },
                false);
            KeyValueStore store(file);
            Log::SetSink(nullptr);
            // This has to be an ASSERT, because the next line reads errors[0].
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_NE(errors[0].find(store.MovedAsidePath().string()), std::string::npos) << errors[0];
            EXPECT_FALSE(store.LastError().empty()) << c.name;
            ASSERT_FALSE(store.MovedAsidePath().empty()) << c.name << ": " << store.LastError();
            EXPECT_FALSE(store.HasKey("a")) << c.name;
            // The damaged bytes are kept for recovery, untouched.
            auto aside = ReadFile(store.MovedAsidePath());
            ASSERT_TRUE(aside) << c.name;
            EXPECT_TRUE(aside.value() == original.value()) << c.name;
            store.SetInt("fresh", 9);
            EXPECT_TRUE(store.Save()) << c.name;
        }
        // The first store is closed by now. An empty MovedAsidePath shows that the replacement
        // file is sound and was not moved away in its turn.
        KeyValueStore reopened(file);
        EXPECT_EQ(reopened.GetInt("fresh"), 9) << c.name;
        EXPECT_TRUE(reopened.MovedAsidePath().empty()) << c.name;
    }
}

// The parent of the store's path is a plain file, so no directory can be made there, not even by
// root, whom a read-only directory would not stop.
TEST(KeyValueStoreTest, UnusableLocationKeepsValuesInMemoryAndReportsSaveFailure) {
    TempDir dir;
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the store is created.
    std::ofstream(dir / "blocker") << "a file where a directory should be";
    KeyValueStore store(dir / "blocker" / "prefs.sqlite3");
    EXPECT_FALSE(store.LastError().empty());
    store.SetInt("sp_windows", 1);
    EXPECT_EQ(store.GetInt("sp_windows"), 1);
    Status saved = store.Save();
    EXPECT_FALSE(saved);
    // The error has to name the path so that a user can tell which location failed.
    EXPECT_NE(saved.error().find("blocker"), std::string::npos) << saved.error();
}

}  // namespace
}  // namespace Eng
