// The qel program run as a player runs it: its command line (help, bad run times and
// server addresses refused before anything starts), the embedded game server in the data
// directory, and the headless run taken without a display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/io/TempDir.h"

namespace {

struct Outcome {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string err;  // standard error
    std::string out;  // standard output
};

// Runs qel with `args`, its data directory in `home`, with the video driver `video`
// (default: the one of the test run). A qel that accepted an endless run time would
// never stop on its own: the CPU-time limit ends it.
Outcome RunQel(const std::filesystem::path& home, const std::vector<std::string>& args,
               const char* video = nullptr) {
    // Everything the child needs is made before fork: it may only exec afterwards.
    std::vector<std::string> env = {"HOME=" + home.string(), "QEL_DATA_DIR=" + (home / "data").string()};
    for (const char* keep : {"PATH", "SDL_AUDIODRIVER", "ALSOFT_DRIVERS"})
        if (const char* v = ::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    if (video) {
        env.push_back(std::string("SDL_VIDEODRIVER=") + video);
    } else if (const char* v = ::getenv("SDL_VIDEODRIVER")) {
        env.push_back(std::string("SDL_VIDEODRIVER=") + v);
    }
    const std::string outPath = (home / "stdout.txt").string();
    std::vector<char*> envp, argv = {const_cast<char*>(QEL_PROGRAM)};
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> owned = args;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 2);
        int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd >= 0) ::dup2(outFd, 1);
        ::close(pipeFd[0]);
        rlimit cpu{10, 10};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::execve(QEL_PROGRAM, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    Outcome out;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;)
        out.err.append(buf, static_cast<size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) out.status = WEXITSTATUS(status);
    std::ifstream stdoutFile(outPath);
    std::stringstream text;
    text << stdoutFile.rdbuf();
    out.out = text.str();
    return out;
}

int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(QelProgram, RefusesRunAndScreenshotTimesOutsideADay) {
    Eng::Test::TempDir home("program");
    const std::string shot = (home / "shot.png").string();
    for (const char* value : {"-1", "-0.01", "nan", "inf", "-inf", "1e30", "86401"}) {
        for (const auto& [option, args] :
             {std::pair{"--seconds", std::vector<std::string>{"--headless", "--seconds", value}},
              std::pair{"--at", std::vector<std::string>{"--screenshot", shot, "--at", value}}}) {
            Outcome r = RunQel(home.path(), args);
            EXPECT_EQ(r.status, 2) << option << " " << value << ": " << r.err;
            EXPECT_EQ(r.err, std::string("qel: ") + option + " wants seconds from 0 to 86400\n")
                << option << " " << value;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(shot));

    // The bounds themselves are times of a run (0 runs the default second).
    Outcome zero = RunQel(home.path(), {"--headless", "--seconds", "0"});
    EXPECT_EQ(zero.status, 0) << zero.err;
}

TEST(QelProgram, HelpExplainsEveryOption) {
    Eng::Test::TempDir home("program");
    Outcome r = RunQel(home.path(), {"--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* option :
         {"--headless", "--log", "--seconds", "--screenshot", "--server", "--data-dir", "--assets-dir",
          "--size", "--template", "--gallery", "--autoplay", "--transcript", "--shots"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << " missing from\n" << r.out;
    EXPECT_NE(r.out.find("embedded game server"), std::string::npos) << r.out;
}

TEST(QelProgram, RefusesServerAddressesThatAreNotHttp) {
    Eng::Test::TempDir home("program");
    for (const char* url :
         {"", "localhost:8080", "ftp://127.0.0.1:21", "http://", "http://:80", "http://host:0",
          "http://host:99999", "http://host:80x", "http://a b:80", "https://user@host"}) {
        Outcome r = RunQel(home.path(), {"--headless", "--server", url});
        EXPECT_EQ(r.status, 2) << url << ": " << r.err;
        EXPECT_EQ(r.err, std::string("qel: --server wants an address like http://127.0.0.1:8080, got '") +
                             url + "'\n");
    }
    // Nothing started: no data was written for a refused address.
    EXPECT_FALSE(std::filesystem::exists(home / "data" / "server.sqlite3"));
}

TEST(QelProgram, EmbeddedServerKeepsItsPlayersInTheDataDirectoryAndLogsOnlyWhenAsked) {
    Eng::Test::TempDir home("program");
    const auto dataDir = home / "elsewhere";
    Outcome quiet = RunQel(home.path(), {"--headless", "--data-dir", dataDir.string()});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ((quiet.err + quiet.out).find("database schema"), std::string::npos) << quiet.err << quiet.out;
    EXPECT_FALSE(std::filesystem::exists(home / "data")) << "--data-dir replaces the default";

    // The server's database is a real SQLite file with the player tables in it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dataDir / "server.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_GT(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);

    Eng::Test::TempDir fresh("program");
    Outcome logged = RunQel(fresh.path(), {"--headless", "--log"});
    EXPECT_EQ(logged.status, 0) << logged.err;
    EXPECT_NE(logged.err.find("[server] database schema version 1 applied"), std::string::npos) << logged.err;
    EXPECT_NE(logged.err.find("[server] embedded game server at http://127.0.0.1:"), std::string::npos)
        << logged.err;

    // An external server replaces the embedded one: nothing listens or writes here.
    Eng::Test::TempDir other("program");
    Outcome external = RunQel(other.path(), {"--headless", "--log", "--server", "http://127.0.0.1:9"});
    EXPECT_EQ(external.status, 0) << external.err;
    EXPECT_EQ(external.err.find("embedded game server"), std::string::npos) << external.err;
    EXPECT_FALSE(std::filesystem::exists(other / "data" / "server.sqlite3"));
}

TEST(QelProgram, WithoutADisplaySaysSoInOneLineAndPlaysHeadless) {
    Eng::Test::TempDir home("program");
    // The X11 driver with no DISPLAY: no window can open.
    Outcome r = RunQel(home.path(), {}, "x11");
    // The reason and what happens instead are the first line, said once, before
    // anything of the game.
    const std::string first = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(first.rfind("qel: no display", 0), 0u) << r.err;
    EXPECT_NE(first.find("; playing headless (--headless --autoplay first)"), std::string::npos) << r.err;
    EXPECT_EQ(CountOf(r.err, "no display"), 1) << r.err;
    EXPECT_TRUE(std::filesystem::exists(home / "data" / "server.sqlite3"));
    // The autoplay ran and said how its run ended.
    EXPECT_NE(r.err.find("\nqel: autoplay: "), std::string::npos) << r.err;
}

TEST(QelProgram, AutoplayStopsAtTheCapWithStatusFourAndWritesItsTranscript) {
    Eng::Test::TempDir home("program");
    const auto transcript = home / "run.txt";
    Outcome r = RunQel(home.path(), {"--headless", "--autoplay", "last", "--seconds", "3", "--transcript",
                                     transcript.string()});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("qel: autoplay: the --seconds cap of 3 s came before an ending\n"),
              std::string::npos)
        << r.err;
    std::ifstream in(transcript);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "start last");

    // The same run written to standard output.
    Outcome out = RunQel(home.path(), {"--autoplay", "first", "--seconds", "1", "--transcript", "-"});
    EXPECT_EQ(out.status, 4) << out.err;
    EXPECT_EQ(out.out.rfind("start first\n", 0), 0u) << out.out;
}

TEST(QelProgram, RefusesAutoplayOptionsItCannotFollow) {
    Eng::Test::TempDir home("program");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--autoplay", "random:x"}, "qel: --autoplay random:SEED wants a whole number, got 'x'\n"},
        {{"--autoplay", "0,1"}, "qel: --autoplay: option positions count from 1, got '0'\n"},
        {{"--transcript", "-"}, "qel: --transcript and --shots go with --autoplay\n"},
        {{"--headless", "--shots", "shots"}, "qel: --transcript and --shots go with --autoplay\n"},
        {{"--autoplay", "first", "--transcript", (home / "none" / "t.txt").string()},
         "qel: cannot write the transcript " + (home / "none" / "t.txt").string() +
             ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        Outcome r = RunQel(home.path(), c.args);
        EXPECT_EQ(r.status, 2) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(QelProgram, RefusesAMissingAssetsDirectory) {
    Eng::Test::TempDir home("program");
    Outcome r = RunQel(home.path(), {"--headless", "--assets-dir", (home / "none").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qel: --assets-dir: no directory '" + (home / "none").string() + "'\n");
}

}  // namespace
