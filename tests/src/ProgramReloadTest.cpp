// The qel program against a running qel-server that publishes a new release without
// stopping: the autoplay's first start installs release 1 through the update screen; the
// operator puts release 2 into the server's content folder and sends SIGHUP; the next
// start updates to release 2 and plays on to the home screen, against the same server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/io/TempDir.h"
#include "tests/src/QelChild.h"

namespace {

namespace fs = std::filesystem;
using namespace QelTest;

// qel-server as a child on a free loopback port, its log in a file.
class ServerChild {
public:
    ServerChild(const fs::path& content, const fs::path& db, const fs::path& log) : mLog(log) {
        int out[2];
        if (::pipe(out) != 0) return;
        const std::string dbArg = "sqlite:" + db.string(), contentArg = content.string(),
                          logArg = log.string();
        mPid = ::fork();
        if (mPid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            if (FILE* f = std::freopen(logArg.c_str(), "w", stderr)) (void)f;
            ::execl(QEL_SERVER_PROGRAM, QEL_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", dbArg.c_str(),
                    "--content", contentArg.c_str(), "--threads", "1", "--hash-threads", "1", "--dev-login",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        if (FILE* f = ::fdopen(out[0], "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, f)) {
                std::string s(line);
                if (s.rfind("listening on ", 0) == 0) mApi = s.substr(13, s.find_last_not_of("\r\n") - 12);
            }
            std::fclose(f);
        }
    }
    ~ServerChild() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGTERM);
        int status = 0;
        ::waitpid(mPid, &status, 0);
    }
    const std::string& Api() const { return mApi; }
    pid_t Pid() const { return mPid; }
    // Waits until the log holds `text` `times` times (the log is written in batches).
    bool WaitForLog(const std::string& text, int times, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (CountOf(ReadAll(mLog), text) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    fs::path mLog;
    pid_t mPid = -1;
    std::string mApi;
};

TEST(QelProgramAgainstARunningServer,
     FirstStartInstallsReleaseOneAndAfterTheServersReloadTheNextStartUpdates) {
    Eng::Test::TempDir home("reload");
    const fs::path bin = fs::path(QEL_PROGRAM).parent_path();
    const fs::path content = home / "content";
    fs::copy(bin / "server", content, fs::copy_options::recursive);
    ServerChild server(content, home / "server.sqlite3", home / "server.log");
    ASSERT_FALSE(server.Api().empty()) << ReadAll(home / "server.log");

    const fs::path data = home / "player";
    auto start = [&](const std::string& transcript) {
        return RunQel(home.path(),
                      {"--server", server.Api(), "--autoplay", "first", "--seconds", "30", "--data-dir",
                       data.string(), "--transcript", (home / transcript).string()},
                      nullptr, 20);
    };
    // The stretch of a transcript from the update screen to the home screen.
    auto updatesThenHome = [](const std::string& t) {
        const size_t open = t.find("open UIDownResPanel\n");
        const size_t close = t.find("close UIDownResPanel\n");
        const size_t homeAt = t.find("open UIHomePanel\n");
        return open != std::string::npos && close != std::string::npos && homeAt != std::string::npos &&
               open < close && close < homeAt;
    };

    Outcome first = start("first.txt");
    EXPECT_EQ(first.status, 4) << "stopped by the cap: " << first.err;
    std::string t = ReadAll(home / "first.txt");
    EXPECT_TRUE(updatesThenHome(t)) << t;
    EXPECT_TRUE(fs::exists(data / "CS" / "FilesCache" / "base_1.dat")) << t;
    EXPECT_FALSE(fs::exists(data / "CS" / "FilesCache" / "base_2.dat"));

    // Release 2 goes into the folder the server reads; SIGHUP publishes it.
    const std::string pack = std::string("'") + QEL_PACK_PROGRAM + "' build '" + QEL_SOURCE_DIR +
                             "/content/demo' --out '" + (home / "release2").string() + "' --release 2 > '" +
                             (home / "pack.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(pack.c_str()), 0) << ReadAll(home / "pack.log");
    fs::remove_all(content);
    fs::copy(home / "release2" / "server", content, fs::copy_options::recursive);
    ASSERT_EQ(::kill(server.Pid(), SIGHUP), 0);
    ASSERT_TRUE(server.WaitForLog("content reloaded from", 1, 30)) << ReadAll(home / "server.log");

    Outcome second = start("second.txt");
    EXPECT_EQ(second.status, 4) << second.err;
    t = ReadAll(home / "second.txt");
    EXPECT_TRUE(updatesThenHome(t)) << t;
    EXPECT_TRUE(fs::exists(data / "CS" / "FilesCache" / "base_2.dat")) << t;
    EXPECT_EQ(::kill(server.Pid(), 0), 0) << "the reload did not stop the server";
}

}  // namespace
