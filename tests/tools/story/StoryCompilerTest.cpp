// qel-pack build on a small fixture story: the encrypted files decrypt with the openssl
// command into the expected records, the server accepts the rules and the manifest, two
// builds are byte-identical, and release 2 differs from release 1 where the source says.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/io/Crypto.h"
#include "engine/io/ZipReader.h"
#include "server/story/ReleaseManifest.h"
#include "server/story/StoryRules.h"
#include "src/data/AesEncryptUtil.h"
#include "tools/story/StoryCompiler.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace Qel::Story;

namespace {

// Builds a small story with StoryCompiler::Build and reads the result back by other routes:
// openssl for the encrypted packages, ZipReader for the archives, and the server's own loaders for
// rules and manifest. Tests that expect success go through the fixture's Build; those that expect
// a refusal mostly fill BuildOptions themselves, to look at the diagnostics. Tree takes a snapshot
// of an output folder, so that two builds, or one folder before and after a failed build, can be
// compared. Everything is written below one temporary folder that TearDown removes.
fs::path Fixture() {
    return fs::path(QEL_SOURCE_DIR) / "tests/tools/story/fixtures/mini";
}

// A missing file reads as "", so a comparison with expected content fails instead of throwing.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decrypts a file with the openssl command line tool under the data key.
std::string OpensslDecrypt(const fs::path& file) {
    std::string key = AesEncryptUtil::Md5Sum(AesEncryptUtil::Key);
    // The path is quoted because the line goes through a shell; -A matches Base64 written on a
    // single line.
    std::string cmd = "openssl enc -d -aes-128-ecb -K " + key + " -base64 -A -in '" + file.string() + "'";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    // An empty result makes Json::parse throw in the caller, so a failed start still fails the
    // test.
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Keys are paths relative to root, so trees in different folders can be equal. Empty folders leave
// no trace in the map.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> m;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) m[fs::relative(e.path(), root).generic_string()] = Slurp(e.path());
    return m;
}

class StoryBuild : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("qel-story-test-" + std::to_string(::getpid()));
    // There is no SetUp: a test that writes below dir before building creates the folders itself.
    // Removing a folder that does not exist is no error.
    void TearDown() override { fs::remove_all(dir); }
    // Returns the output folder whether or not the build worked. Failure counts as a test error
    // only when no built-in folder is given, since a clash with one may be intended.
    fs::path Build(const std::string& name, int release, const fs::path& builtin = {}) {
        BuildOptions o;
        o.source = Fixture();
        o.out = dir / name;
        o.release = release;
        o.builtinAssets = builtin;
        std::vector<Diagnostic> d;
        bool ok = StoryCompiler::Build(o, d);
        // Collected over the builds of one test and never cleared, so a later failure also shows
        // earlier messages.
        for (auto& x : d) lastDiags += x.Format() + "\n";
        EXPECT_TRUE(ok || !builtin.empty()) << lastDiags;
        return o.out;
    }
    std::string lastDiags;
};

}  // namespace

TEST_F(StoryBuild, PackagesDecryptWithOpensslIntoTheStoryRecords) {
    fs::path out = Build("r1", 1);
    const fs::path cache = out / "assets/CS/FilesCache";

    Json config = Json::parse(OpensslDecrypt(out / "assets/config.json"));
    EXPECT_EQ(config["ResVersion"], 1);
    EXPECT_EQ(config["DatVersion"], 1);
    EXPECT_EQ(config["HddVersion"], 1);
    EXPECT_EQ(config["BaseDat"], "base_1.dat");
    EXPECT_EQ(config["ReadDat"], "read_1.dat");
    // Slurp sees the raw file here: the newline follows the cipher text and is not part of the
    // JSON.
    EXPECT_EQ(Slurp(out / "assets/config.json").back(), '\n');

    Json base = Json::parse(OpensslDecrypt(cache / "base_1.dat"));
    // ASSERT, because the next lines index into the array.
    ASSERT_EQ(base["roles"].size(), 2u);
    EXPECT_EQ(base["roles"][0]["roleid"], 13783);
    EXPECT_EQ(base["roles"][0]["spinecover"], "role/me");
    EXPECT_EQ(base["scenes"][0]["sceneid"], 50);
    EXPECT_EQ(base["scenes"][0]["prosids"], Json::array({501}));
    EXPECT_EQ(base["scenes"][0]["extdata"]["normal2d"], 1);
    EXPECT_EQ(base["proslist"][0]["type"], 2);

    Json read = Json::parse(OpensslDecrypt(cache / "read_1.dat"));
    // Looked up by id, so the checks do not depend on the order in which chapters are written.
    std::map<int, Json> chapters;
    for (auto& c : read["chapters"]) chapters[c["chapterid"]] = c;
    ASSERT_EQ(chapters.size(), 5u);  // chapter 102 comes with release 2
    EXPECT_EQ(chapters[101]["novelid"], 1010);
    EXPECT_EQ(chapters[101]["lineid"], 28);
    // 201 is a branch directly below 101, so its parent and its root are the same chapter.
    EXPECT_EQ(chapters[201]["pchapterid"], 101);
    EXPECT_EQ(chapters[201]["rootchapterid"], 101);
    EXPECT_EQ(chapters[301]["stype"], 4);
    EXPECT_EQ(chapters[401]["stype"], 9);
    EXPECT_EQ(read["replies"].size(), 2u);
    EXPECT_EQ(read["replies"][0]["type"], 200);
    EXPECT_EQ(read["replies"][0]["chapterid"], 101);
    // One structure record for each of the five chapters.
    EXPECT_EQ(read["chapterstruct"].size(), 5u);

    // The file name is taken from the chapter record, which also proves that the reference leads
    // to an existing package.
    Json items = Json::parse(OpensslDecrypt(cache / chapters[101]["confile"].get<std::string>()));
    ASSERT_GE(items.size(), 6u);
    EXPECT_EQ(items[0]["bginfo"]["bgfile"], "bg/hall.png");
    EXPECT_EQ(items[0]["skyinfo"]["skyid"], 5);
    EXPECT_EQ(items[0]["bgmfile"], "night.ogg");
    EXPECT_EQ(items[1]["roledata"]["say"]["emoji"], "emoji_smile");
    EXPECT_EQ(items[1]["voices"].size(), 2u);
    EXPECT_EQ(items[2]["optime"], 10);
    // The option must lead to the same chapter 201 whose parent was checked above.
    EXPECT_EQ(items[2]["optionlist"][0]["opchapterid"], 201);
    EXPECT_EQ(read["replies"][0]["pconid"], items[2]["conid"]);  // saves go to the asking item
    EXPECT_EQ(items[3]["type"], 100);
    EXPECT_EQ(items[4]["type"], 36);
    EXPECT_EQ(items[4]["extinfo"]["sceneid"], 50);

    // The media lie under the files cache.
    EXPECT_EQ(Slurp(cache / "bg/hall.png"), "PNG1");
    EXPECT_TRUE(fs::exists(cache / "role/lin.unity3di"));
}

TEST_F(StoryBuild, TheServerAcceptsTheRulesAndTheManifest) {
    fs::path out = Build("r1", 1);
    auto rules = Qel::Server::StoryRules::Load(out / "server/story.json");
    ASSERT_TRUE(rules.ok()) << rules.error();
    const auto& r = rules.value();
    EXPECT_EQ(r.NovelId(), 1010);
    EXPECT_EQ(r.LeadRoleId(), 13783);
    EXPECT_EQ(r.EndingCount(), 1);
    const auto* one = r.Chapter(101);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->branchpoints.size(), 2u);
    // The server's view of the choice must agree with the option in the client package, which also
    // leads to 201.
    EXPECT_EQ(one->branchpoints[0].options[0].chapterid, 201);
    EXPECT_EQ(one->branchpoints[0].options[0].replyconids.size(), 1u);
    ASSERT_EQ(one->branchchecks.size(), 1u);
    EXPECT_EQ(one->branchchecks[0].chapterid, 202);
    // The expected id is read from the branch point instead of being written as a number, so this
    // checks that both places mean the same option.
    EXPECT_EQ(one->branchchecks[0].anyOf, std::vector<int>{one->branchpoints[0].options[0].opid});
    const auto* side2 = r.Chapter(202);
    EXPECT_EQ(side2->nextchapterid, 101);
    // The side chapter returns into the middle of 101, at its fifth item (index 4), not at its
    // start.
    EXPECT_EQ(side2->nextconid, one->conids[4]);
    EXPECT_EQ(r.Chapter(401)->finishtype, 3);
    EXPECT_EQ(r.Chapter(401)->finishintro, "天亮了。");

    auto manifest = Qel::Server::ReleaseManifest::Load(out / "server/release.json", out / "server/files");
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    // ASSERT, because the next line dereferences the result.
    ASSERT_NE(manifest.value().Newest(Qel::eResPType::Dat, 0), nullptr);
    EXPECT_EQ(manifest.value().Newest(Qel::eResPType::Dat, 0)->file, "dat_1.zip");
    EXPECT_NE(manifest.value().Newest(Qel::eResPType::Res, 0), nullptr);
    EXPECT_EQ(manifest.value().Newest(Qel::eResPType::Hdd, 0), nullptr);  // release 1 has no fixes

    auto dat = Eng::ZipReader::Open(out / "server/files/dat_1.zip");
    ASSERT_TRUE(dat.ok());
    auto pkg = dat.value().Read("read_1.dat");
    ASSERT_TRUE(pkg.ok());
    // The archive holds the package still encrypted, byte for byte the copy placed in the app's
    // assets.
    EXPECT_EQ(pkg.value(), Slurp(out / "assets/CS/FilesCache/read_1.dat"));
    EXPECT_TRUE(dat.value().Read("story/101.dat").ok());
}

TEST_F(StoryBuild, TwoBuildsAreByteIdentical) {
    auto a = Tree(Build("a", 1));
    auto b = Tree(Build("b", 1));
    // Reported apart from the full comparison because two numbers are easier to read than two
    // unequal maps.
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    // Shows that the snapshot really includes an archive. ZIP entries have time fields, so equal
    // archives need fixed values there.
    EXPECT_TRUE(a.count("server/files/res_1.zip"));
}

TEST_F(StoryBuild, ReleaseTwoBringsItsArchivesChaptersAndChangedPictures) {
    fs::path r1 = Build("r1", 1), r2 = Build("r2", 2);
    Json m1 = Json::parse(Slurp(r1 / "server/release.json"));
    Json m2 = Json::parse(Slurp(r2 / "server/release.json"));
    std::map<int, Json> a1, a2;
    // Keyed by ptype, so the order of the archives in the manifest does not matter.
    for (auto& a : m1["archives"]) a1[a["ptype"]] = a;
    for (auto& a : m2["archives"]) a2[a["ptype"]] = a;
    // Release 1 has types 1 and 2; release 2 adds type 3, the hdd archive.
    EXPECT_EQ(a1.size(), 2u);
    ASSERT_EQ(a2.size(), 3u);
    EXPECT_EQ(a2[1]["file"], "res_2.zip");
    EXPECT_EQ(a2[2]["resversion"], 2);
    EXPECT_EQ(a2[3]["file"], "hdd_2.zip");
    // The picture bg/hall.png changes from "PNG1" to "PNG2" between the releases, so the archive
    // hash must change too.
    EXPECT_NE(a1[1]["filehash"], a2[1]["filehash"]);
    // The hash and size describe the ZIP file itself, not its unpacked content.
    EXPECT_EQ(a2[2]["filehash"], Eng::Crypto::Md5Hex(Slurp(r2 / "server/files/dat_2.zip")));
    EXPECT_EQ(a2[2]["filesize"], fs::file_size(r2 / "server/files/dat_2.zip"));
    EXPECT_EQ(m2["files"][0]["filename"], "base_2.dat");
    EXPECT_EQ(m2["config"]["email"], "studio@example.com");
    EXPECT_EQ(m2["config"]["mppay"], 1);
    EXPECT_EQ(m2["minversioncode"], 3);
    EXPECT_EQ(m2["update"]["content"], "请更新");
    EXPECT_FALSE(m2["update"].contains("checkupdate"));
    EXPECT_EQ(m2["files"][1]["type"], 120);

    auto res = Eng::ZipReader::Open(r2 / "server/files/res_2.zip");
    ASSERT_TRUE(res.ok());
    // A failed read becomes "" and shows up as a plain mismatch.
    EXPECT_EQ(res.value().Read("bg/hall.png").value_or(""), "PNG2");
    auto hdd = Eng::ZipReader::Open(r2 / "server/files/hdd_2.zip");
    ASSERT_TRUE(hdd.ok());
    EXPECT_EQ(hdd.value().Read("fix.txt").value_or(""), "fix");

    Json read2 = Json::parse(OpensslDecrypt(r2 / "assets/CS/FilesCache/read_2.dat"));
    // The five chapters of release 1 plus chapter 102.
    EXPECT_EQ(read2["chapters"].size(), 6u);
    auto rules2 = Qel::Server::StoryRules::Load(r2 / "server/story.json");
    ASSERT_TRUE(rules2.ok()) << rules2.error();
    // 102 is both present and, below, the chapter that follows 101 on the main line.
    ASSERT_NE(rules2.value().Chapter(102), nullptr);
    EXPECT_EQ(rules2.value().NextMainChapter(*rules2.value().Chapter(101))->chapterid, 102);
}

TEST_F(StoryBuild, ANameThatIsAlsoABuiltInAssetFailsTheBuild) {
    fs::path builtin = dir / "builtin";
    // The path repeats the one the build would create below its own assets folder, so both would
    // claim the same name.
    fs::create_directories(builtin / "CS/FilesCache/bg");
    std::ofstream(builtin / "CS/FilesCache/bg/hall.png") << "x";
    BuildOptions o;
    o.source = Fixture();
    o.out = dir / "clash";
    o.builtinAssets = builtin;
    std::vector<Diagnostic> d;
    EXPECT_FALSE(StoryCompiler::Build(o, d));
    bool named = false;
    // Other messages may be present as well; one that names the clashing path is enough.
    for (auto& x : d)
        named = named ||
                x.text.find("\"CS/FilesCache/bg/hall.png\" is both a built-in asset") != std::string::npos;
    EXPECT_TRUE(named);
    // The clash must be found before anything is put in place.
    EXPECT_FALSE(fs::exists(o.out / "assets"));
}

TEST_F(StoryBuild, AnOutputFolderThatIsNotAnEarlierBuildIsLeftAlone) {
    // The folder has an "assets" child like a real build, so that name alone must not pass for an
    // earlier output.
    fs::create_directories(dir / "mine/assets");
    std::ofstream(dir / "mine/assets/photo.jpg") << "keep me";
    BuildOptions o;
    o.source = Fixture();
    o.out = dir / "mine";
    std::vector<Diagnostic> d;
    EXPECT_FALSE(StoryCompiler::Build(o, d));
    EXPECT_EQ(Slurp(dir / "mine/assets/photo.jpg"), "keep me");
    // An earlier build is replaced.
    Build("again", 1);
    // The second call finds the output of the first; Build itself reports a failure if that is
    // refused.
    Build("again", 1);
    EXPECT_TRUE(fs::exists(dir / "again/assets/config.json")) << lastDiags;
}

TEST_F(StoryBuild, TheCommandLineBuildsAndReportsEachStage) {
    // The shell opens the log file before the program starts, so the folder has to exist by then.
    fs::create_directories(dir);
    std::string cmd = std::string(QEL_PACK_EXE) + " build '" + Fixture().string() + "' --out '" +
                      (dir / "cli").string() + "' --release 2 > '" + (dir / "log").string() + "' 2>&1";
    int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << Slurp(dir / "log");
    // Both output streams are in the log. Only the presence of each stage is checked, not their
    // order.
    std::string log = Slurp(dir / "log");
    for (const char* stage :
         {"parse", "write packages", "write story rules", "write archives", "write release manifest"})
        EXPECT_NE(log.find("qel-pack build: " + std::string(stage)), std::string::npos) << stage;
    EXPECT_TRUE(fs::exists(dir / "cli/server/files/dat_2.zip"));
}

TEST_F(StoryBuild, AFailedBuildLeavesThePreviousOutputWhole) {
    const fs::path out = Build("kept", 1);
    const auto before = Tree(out);
    // Guards the comparison below: an empty snapshot would equal another empty one and prove
    // nothing.
    ASSERT_TRUE(before.count("server/release.json"));
    struct Case {
        const char* what;   // the fault written into the source
        const char* line;   // appended to story.qel
        const char* error;  // part of the error reported
    } cases[] = {
        {"a line the parser refuses", "@teleport far\n", "unknown directive @teleport"},
        // Found only when the manifest is written, after every other file of the build.
        {"a key the release manifest refuses", "@contact nosuchkey=1\n", "unknown key nosuchkey="},
    };
    for (const auto& c : cases) {
        const fs::path source = dir / "broken";
        // A fresh copy for each case, otherwise the bad line of the first would still be in the
        // source of the second.
        fs::remove_all(source);
        fs::copy(Fixture(), source, fs::copy_options::recursive);
        std::ofstream(source / "story.qel", std::ios::app) << c.line;
        BuildOptions o;
        o.source = source;
        // The same folder as the good build, so a build that wrote straight into it would damage
        // the snapshot.
        o.out = out;
        std::vector<Diagnostic> d;
        EXPECT_FALSE(StoryCompiler::Build(o, d)) << c.what;
        bool named = false;
        for (auto& x : d) named = named || x.text.find(c.error) != std::string::npos;
        EXPECT_TRUE(named) << c.what;
        EXPECT_TRUE(Tree(out) == before) << c.what;
        // Tree cannot see empty folders, so the top level is counted too: assets and server, with
        // no working folder left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2) << c.what;
    }
}

TEST_F(StoryBuild, CompressedMediaAreStoredAndTheRestDeflated) {
    const fs::path out = Build("zip", 2);
    auto res = Eng::ZipReader::Open(out / "server/files/res_2.zip");
    ASSERT_TRUE(res.ok()) << res.error();
    std::map<std::string, bool> deflated;
    // Or-ed per extension, so false means that no file of that type was deflated, while true means
    // at least one was.
    for (auto& e : res.value().Entries()) deflated[fs::path(e.name).extension().string()] |= e.deflated;
    // at() throws for a missing extension, so the test also needs files of these types in the
    // archive.
    EXPECT_FALSE(deflated.at(".png"));
    EXPECT_FALSE(deflated.at(".ogg"));
    EXPECT_TRUE(deflated.at(".unity3di"));
    auto dat = Eng::ZipReader::Open(out / "server/files/dat_2.zip");
    ASSERT_TRUE(dat.ok()) << dat.error();
    // Unlike the res archive, this one has no exception: a single stored entry fails.
    for (auto& e : dat.value().Entries()) EXPECT_TRUE(e.deflated) << e.name;
    // Stored entries read back whole.
    EXPECT_EQ(res.value().Read("bg/hall.png").value_or(""), "PNG2");
}
