// Publishing a release without stopping the server: ReloadContent takes a new content
// folder whole or refuses it and keeps the old one; qel-server reloads on SIGHUP.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "ServerTestSupport.h"

namespace QelTest {
namespace {

namespace fs = std::filesystem;

// A copy of the fixture content folder that a test may change.
fs::path CopyContent(const fs::path& dir) {
    fs::path content = dir / "content";
    fs::copy(fs::path(QEL_SERVER_FIXTURES) / "content", content, fs::copy_options::recursive);
    return content;
}

// Adds an art archive of version 5 to the release (a new file and its manifest entry).
void PublishRes5(const fs::path& content, bool withWrongHash = false) {
    std::ofstream(content / "files" / "res_5.zip", std::ios::binary) << "new art archive bytes";
    Json release = Json::parse(std::ifstream(content / "release.json"));
    Json entry = {{"ptype", 1}, {"resversion", 5}, {"file", "res_5.zip"}};
    if (withWrongHash) entry["filehash"] = std::string(32, '0');
    release["archives"].push_back(entry);
    std::ofstream(content / "release.json") << release.dump(2);
}

class ContentReloadTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (!mServer) return;  // the backend is not available: skipped
        mServer->Stop();
        mContent = CopyContent(mDir);
        StartServer();
    }
    int AnnouncedRes() {
        Json env = Call(1000, {{"resversion", "0"}, {"datversion", "0"}, {"hddversion", "0"}});
        const Json& res = env["data"]["resinfo"]["res"];
        return res.is_object() ? res["resversion"].get<int>() : 0;
    }
};
QEL_SERVER_BACKENDS(ContentReloadTest);

TEST_P(ContentReloadTest, NewReleaseIsAnnouncedAndServedAfterTheReload) {
    EXPECT_EQ(AnnouncedRes(), 2);
    PublishRes5(mContent);
    EXPECT_EQ(AnnouncedRes(), 2) << "nothing changes before the reload";
    ASSERT_TRUE(mServer->ReloadContent());
    EXPECT_EQ(AnnouncedRes(), 5);
    HttpReply file = HttpCall("GET", BaseUrl() + "/files/res_5.zip");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "new art archive bytes");
}

TEST_P(ContentReloadTest, BadFolderIsRefusedAndTheOldReleaseKeepsServing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    } cases[] = {
        {"digest that does not match its file", [](const fs::path& c) { PublishRes5(c, true); }},
        {"release.json that is not JSON",
         [](const fs::path& c) { std::ofstream(c / "release.json") << "{"; }},
        {"story.json missing", [](const fs::path& c) { fs::remove(c / "story.json"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mContent);
        mContent = CopyContent(mDir);
        c.spoil(mContent);
        auto st = mServer->ReloadContent();
        EXPECT_FALSE(st);
        EXPECT_EQ(AnnouncedRes(), 2);
        EXPECT_EQ(HttpCall("GET", BaseUrl() + "/files/res_2.zip").status, 200);
    }
}

TEST(ContentReloadProgramTest, SighupReloadsTheContentFolder) {
    fs::path dir = fs::temp_directory_path() / ("qel-reload-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path content = CopyContent(dir);
    const std::string db = "sqlite:" + (dir / "server.sqlite").string();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    int devnull = ::open("/dev/null", O_WRONLY);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        dup2(devnull, 2);
        execl(QEL_SERVER_PROGRAM, QEL_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", db.c_str(),
              "--content", content.c_str(), "--threads", "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(devnull);
    std::string api;
    if (FILE* f = fdopen(out[0], "r")) {
        char line[256] = {};
        if (fgets(line, sizeof line, f)) {
            std::string s(line);
            if (s.rfind("listening on ", 0) == 0) api = s.substr(13, s.find_last_not_of("\r\n") - 12);
        }
        fclose(f);
    }
    ASSERT_FALSE(api.empty());
    auto announced = [&] {
        HttpReply r =
            HttpCall("POST", api + "?" + CommonQuery(1000, 0), "resversion=0&datversion=0&hddversion=0");
        const Json env = r.Envelope();
        if (!env.is_object()) ADD_FAILURE() << r.status << " " << r.body;
        const Json& res = env["data"]["resinfo"]["res"];
        return res.is_object() ? res["resversion"].get<int>() : 0;
    };
    EXPECT_EQ(announced(), 2);
    PublishRes5(content);
    kill(pid, SIGHUP);
    int seen = 0;
    // The reload reads the new folder whole; a loaded machine may take a while.
    for (int i = 0; i < 500 && (seen = announced()) != 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(seen, 5);
    // Reloads asked for faster than they run: the signals that come while the server is
    // busy reloading neither stop it nor end it.
    for (int i = 0; i < 20; ++i) kill(pid, SIGHUP);
    EXPECT_EQ(announced(), 5);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGHUP does not stop the server";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace QelTest
