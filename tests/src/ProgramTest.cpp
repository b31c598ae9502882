// The qel program run as a player runs it: its command line (help, bad run times and
// server addresses refused before anything starts), the embedded game server in the data
// directory, the headless run taken without a display, and the autoplay's first start
// that installs release 1 through the update screen and then updates to release 2.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/io/TempDir.h"
#include "tests/src/QelChild.h"

namespace {

using namespace QelTest;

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
    // The X11 driver with no DISPLAY: no window can open. The cap keeps the headless play
    // that follows short.
    Outcome r = RunQel(home.path(), {"--seconds", "3"}, "x11");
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

TEST(QelProgram, FirstStartInstallsReleaseOneThenANewReleaseIsInstalledOnTheNextStart) {
    namespace fs = std::filesystem;
    Eng::Test::TempDir home("program");
    // The game's assets as the build made them, with a server folder of our own beside them.
    const fs::path bin = fs::path(QEL_PROGRAM).parent_path();
    fs::create_directories(home / "game");
    fs::create_directory_symlink(bin / "assets", home / "game" / "assets");
    fs::copy(bin / "server", home / "game" / "server", fs::copy_options::recursive);
    const fs::path data = home / "player";
    const std::vector<std::string> run = {
        "--autoplay",  "first",       "--seconds",    "20",
        "--data-dir",  data.string(), "--assets-dir", (home / "game" / "assets").string(),
        "--transcript"};
    auto start = [&](const std::string& transcript) {
        std::vector<std::string> args = run;
        args.push_back((home / transcript).string());
        return RunQel(home.path(), args);
    };

    Outcome first = start("first.txt");
    EXPECT_NE(first.status, 2) << first.err;
    std::string t = ReadAll(home / "first.txt");
    for (const char* line : {"open UISplashPanel\n", "server cmd=1000 code=1\n", "open UIDownResPanel\n",
                             "close UIDownResPanel\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << " missing from\n" << t;
    EXPECT_TRUE(fs::exists(data / "CS" / "FilesCache" / "base_1.dat")) << t;

    // Up to date: the next start goes past the update screen.
    Outcome again = start("again.txt");
    t = ReadAll(home / "again.txt");
    EXPECT_NE(t.find("server cmd=1000 code=1\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("open UIDownResPanel"), std::string::npos) << t;

    // The operator publishes release 2 of the demo; the next start installs it.
    const std::string pack = std::string("'") + QEL_PACK_PROGRAM + "' build '" + QEL_SOURCE_DIR +
                             "/content/demo' --out '" + (home / "release2").string() + "' --release 2 > '" +
                             (home / "pack.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(pack.c_str()), 0) << ReadAll(home / "pack.log");
    fs::remove_all(home / "game" / "server");
    fs::copy(home / "release2" / "server", home / "game" / "server", fs::copy_options::recursive);
    Outcome second = start("second.txt");
    t = ReadAll(home / "second.txt");
    EXPECT_NE(t.find("open UIDownResPanel\n"), std::string::npos) << t;
    EXPECT_TRUE(fs::exists(data / "CS" / "FilesCache" / "base_2.dat")) << t;
}

}  // namespace
