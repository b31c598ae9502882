// The update check: which archives are announced for which installed versions, the
// installation-update flag, the package files list, and the announcement.
#include <unistd.h>

#include <fstream>

#include "ServerTestSupport.h"
#include "server/story/ReleaseManifest.h"

namespace QelTest {
namespace {

// Sends update checks with chosen installed versions to a running server and compares the answer
// with the release the test server offers: res 2, dat 3 and hdd 1. The server-backed tests run
// once per storage backend and go through the HTTP interface, following announced addresses to
// download the archives. The manifest test at the end needs no server: it writes small manifests
// to a temporary directory and loads them directly, first ones that must be refused, then one that
// must load.
class UpdateTest : public ServerTest {
protected:
    // The default client version 10 lies above the minimum of 5 tested below, so archive tests
    // vary only the three installed versions. No player is passed, so the check works before
    // login.
    Json Check(int res, int dat, int hdd, int versionCode = 10) {
        return Call(1000,
                    {{"resversion", std::to_string(res)},
                     {"datversion", std::to_string(dat)},
                     {"hddversion", std::to_string(hdd)}},
                    nullptr, versionCode);
    }
};
QEL_SERVER_BACKENDS(UpdateTest);

TEST_P(UpdateTest, AnnouncesTheNewestArchiveAboveEachInstalledVersion) {
    // An outdated installation is offered the newest archive directly, not the next step: res 0
    // and res 1 both get 2. The kinds are independent, so {2, 2, 1} is offered dat 3 alone.
    struct Case {
        int res, dat, hdd;
        int wantRes, wantDat, wantHdd;  // announced version, 0 = none
    } cases[] = {
        {0, 0, 0, 2, 3, 1},
        {1, 2, 0, 2, 3, 1},
        {2, 2, 1, 0, 3, 0},
        {2, 3, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        Json env = Check(c.res, c.dat, c.hdd);
        ASSERT_EQ(env["code"], 1) << env.dump();
        const Json& info = env["data"]["resinfo"];
        ASSERT_TRUE(info.is_object());
        const char* keys[] = {"res", "dat", "hdd"};
        int want[] = {c.wantRes, c.wantDat, c.wantHdd};
        for (int k = 0; k < 3; ++k) {
            if (want[k] == 0) {
                EXPECT_TRUE(info[keys[k]].is_null()) << keys[k];
                continue;
            }
            EXPECT_EQ(info[keys[k]]["resversion"], want[k]) << keys[k];
            // The order of keys matters here: ptype is the index plus one, so res is 1, dat is 2
            // and hdd is 3.
            EXPECT_EQ(info[keys[k]]["ptype"], k + 1);
            EXPECT_EQ(info[keys[k]]["filehash"].get<std::string>().size(), 32u);
            std::string url = info[keys[k]]["url"];
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // check.
            EXPECT_EQ(url.rfind(BaseUrl() + "/files/", 0), 0u) << url;
            // The announced address serves exactly the announced bytes.
            auto file = HttpCall("GET", url);
            EXPECT_EQ(file.status, 200);
            EXPECT_EQ(static_cast<int64_t>(file.body.size()), info[keys[k]]["filesize"].get<int64_t>());
        }
        // The package files list accompanies a dat archive only; with dat already at 3 it is null
        // even though hdd is still announced.
        if (c.wantDat) {
            ASSERT_TRUE(info["files"].is_array());
            EXPECT_EQ(info["files"][0],
                      Json::parse(R"({"resversion":3,"type":110,"filename":"base_3.dat"})"));
        } else {
            EXPECT_TRUE(info["files"].is_null());
        }
    }
    // Keys come in the client's order.
    auto raw =
        HttpCall("POST", ApiUrl() + "?" + CommonQuery(1000, 0), "resversion=2&datversion=2&hddversion=1");
    // Searching the raw text pins the key order, which comparing parsed objects need not reveal.
    EXPECT_NE(raw.body.find(R"({"resversion":3,"type":110,"filename":"base_3.dat"})"), std::string::npos);
    EXPECT_EQ(raw.body.rfind(R"({"code":1,"msg":"","data":{"config":{"time":0,)", 0), 0u);
    // With nothing to announce, resinfo itself is null, not an object of null entries.
    Json current = Check(2, 3, 1);
    EXPECT_TRUE(current["data"]["resinfo"].is_null());
    EXPECT_EQ(current["data"]["config"]["qqgroup"], "123456");
    EXPECT_EQ(current["data"]["serverlist"], Json::array());
}

TEST_P(UpdateTest, FlagsAnInstallationBelowTheMinimumVersion) {
    // Versions 4 and 5 straddle the limit: the minimum itself is still accepted. The message text
    // is sent even when the flag is 0.
    EXPECT_EQ(Check(2, 3, 1, 4)["data"]["update"]["checkupdate"], 1);
    EXPECT_EQ(Check(2, 3, 1, 5)["data"]["update"]["checkupdate"], 0);
    EXPECT_EQ(Check(2, 3, 1, 5)["data"]["update"]["content"], "请更新到最新版本");
}

TEST_P(UpdateTest, AnswersTheAnnouncement) {
    Json env = Call(1010);
    ASSERT_EQ(env["code"], 1);
    EXPECT_EQ(env["data"]["aid"], 1);
    EXPECT_EQ(env["data"]["title"], "测试公告");
}

TEST(ReleaseManifestTest, RefusesArchivesThatDoNotMatchTheirFiles) {
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("qel-release-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "files");
    { std::ofstream(dir / "files" / "a.zip") << "abc"; }
    // Each manifest has one defect, and the error must name the field at fault. For instance,
    // a.zip holds 3 bytes, so a filesize of 99 is refused.
    struct Case {
        std::string manifest;
        std::string errorPart;
    } cases[] = {
        {R"({"archives":[{"ptype":1,"resversion":1,"file":"a.zip","filehash":"00000000000000000000000000000000"}]})",
         "filehash"},
        {R"({"archives":[{"ptype":1,"resversion":1,"file":"a.zip","filesize":99}]})", "filesize"},
        {R"({"archives":[{"ptype":1,"resversion":1,"file":"../release.json"}]})", "file"},
        {R"({"archives":[{"ptype":7,"resversion":1,"file":"a.zip"}]})", "ptype"},
        {R"({"archives":[{"ptype":1,"file":"a.zip"}]})", "resversion"},
    };
    for (const auto& c : cases) {
        { std::ofstream(dir / "release.json") << c.manifest; }
        // The unnamed stream above closes at the end of its statement, so the manifest is fully
        // written before it is loaded.
        auto m = Qel::Server::ReleaseManifest::Load(dir / "release.json", dir / "files");
        ASSERT_FALSE(m.ok()) << c.manifest;
        EXPECT_NE(m.error().find(c.errorPart), std::string::npos) << m.error();
    }
    { std::ofstream(dir / "release.json") << R"({"archives":[{"ptype":1,"resversion":4,"file":"a.zip"}]})"; }
    auto good = Qel::Server::ReleaseManifest::Load(dir / "release.json", dir / "files");
    ASSERT_TRUE(good.ok()) << good.error();
    // This manifest gives neither hash nor size, so both are computed from the file: the MD5 of
    // "abc" and its 3 bytes.
    EXPECT_EQ(good->Archives()[0].filehash, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(good->Archives()[0].filesize, 3);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace QelTest
