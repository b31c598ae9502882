// Derived helpers of the records, their equality rules and path confinement.
#include <gtest/gtest.h>

#include <filesystem>

#include "DataTestContext.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/DataPaths.h"
#include "src/data/InnerSettingInfo.h"
#include "src/data/JChapterUnlockInfo.h"
#include "src/data/JCheckUpdate.h"
#include "src/data/JOptionResult.h"
#include "src/data/JPackConfigInfo.h"
#include "src/data/JTempData.h"
#include "src/data/MapContainer.h"
#include "src/data/RoleNames.h"
#include "tests/engine/io/TempDir.h"

using namespace Qel;
using QelTest::ContextScope;

namespace {

// Tests the values that records derive from their own fields and from other records in the current
// data context: paths, names, options, equality and stored settings. Loaded fills the context with
// packages parsed from BASE and READ, and the helpers then look up roles, chapters or goods there
// by id. A refused path comes back empty and logs an error, which the tests read from the scope,
// so a scope must be alive while such helpers run.
const char* BASE =
    R"({"roles":[{"roleid":1,"rolename":"林夕","spinecover":"lin_spine_spine","smallcover":"s_spine"},
  {"roleid":2,"rolename":"老陈"},{"roleid":3}],
  "proslist":[{"proid":9,"toproid":0,"extdata":{"toproid":4}},{"proid":8,"toproid":6}],
  "goods":[{"goodsid":5,"title":"钥匙","lockdesc":"锁着"}]})";
// Chapter 10 has root 0 and a sound path. Chapter 11 has root 10 and a path that climbs out of the
// cache.
const char* READ = R"({"chapters":[{"chapterid":10,"rootchapterid":0,"confile":"c/10.dat"},
  {"chapterid":11,"rootchapterid":10,"confile":"../etc/passwd","roleid":2}]})";

// The base constructor has already installed ctx when this body runs. Filling its pointers
// afterwards is enough, because ctx is the same shared object.
struct Loaded : ContextScope {
    Loaded() {
        ctx->base = Make<JGameDataMaps>(BASE);
        ctx->read = Make<JReadDataMaps>(READ);
    }
};

// Each condition fails alone: kind 0 with a choice, kind 2 with an empty list, and kind 5 with no
// list field at all.
TEST(RecordHelpers, HasOptionNeedsAKindAndAChoice) {
    struct Case {
        const char* json;
        bool has;
    } cases[] = {{R"({"optype":1,"optionlist":[{"opid":1}]})", true},
                 {R"({"optype":0,"optionlist":[{"opid":1}]})", false},
                 {R"({"optype":2,"optionlist":[]})", false},
                 {R"({"optype":5})", false}};
    for (const auto& c : cases) EXPECT_EQ(ContextScope::Make<JConInfo>(c.json)->HasOption(), c.has) << c.json;
}

TEST(RecordHelpers, SpinePathsDropSpineMarkersAndFallBackToTheRole) {
    Loaded scope;
    auto role = scope.ctx->base->RoleContainer().GetMapDataById(1);
    // The cover is "lin_spine_spine"; both markers go, not just the last one.
    EXPECT_EQ(role->SpinePath(), "lin");
    EXPECT_EQ(role->SCoverPath(), "s");
    // Role 1 has no avatar in BASE, so only the prefix and the cache directory remain.
    EXPECT_EQ(role->AvatarPath(), "file:///data/CS/FilesCache/");
    JRoleMap empty;
    empty.roleid = 1;  // own cover empty: taken from the role found by id
    EXPECT_EQ(empty.SpinePath(), "lin");
    // Id 0 finds no role, so there is no cover to fall back to.
    empty.roleid = 0;
    EXPECT_EQ(empty.SpinePath(), "");

    JRoleDataInfo onStage;
    onStage.roleid = 1;
    EXPECT_EQ(onStage.SpinePath(), "lin");
    // A cover of its own takes precedence over that of role 1.
    onStage.spinecover = "other_spine";
    EXPECT_EQ(onStage.SpinePath(), "other");
    JRoleDataInfo nobody;
    nobody.roleid = 3;  // neither own nor role cover
    EXPECT_EQ(nobody.SpinePath(), "");
    EXPECT_EQ(onStage.RoleMap()->rolename, "林夕");
}

TEST(RecordHelpers, BackgroundMarkersAndPaths) {
    ContextScope scope;
    struct Case {
        const char* file;
        bool hasBg;
        const char* path;
    } cases[] = {{"bg/room.png", true, "file:///data/CS/FilesCache/bg/room.png"},
                 {"night.mp4", true, "file:///data/CS/FilesCache/night.mp4"},
                 {"follow", false, "file:///data/CS/FilesCache/follow"},
                 {"FOLLOW", true, "file:///data/CS/FilesCache/FOLLOW"},  // markers are exact
                 {"clear", false, "file:///data/CS/FilesCache/clear"},
                 {"black", false, "file:///data/CS/FilesCache/black"},
                 {"white", false, "file:///data/CS/FilesCache/white"},
                 {"", false, ""},
                 {"../../secret.png", true, ""},
                 {"/etc/x.png", true, ""}};
    for (const auto& c : cases) {
        JBginfo bg;
        bg.bgfile = c.file;
        // Only an empty name and the exact markers count as no background. HasBg does not judge
        // the path, so "../../secret.png" has a background and yet yields no path.
        EXPECT_EQ(bg.HasBg(), c.hasBg) << c.file;
        EXPECT_EQ(bg.BGFilePath(), c.path) << c.file;
        EXPECT_EQ(bg.isNull(), std::string(c.file).empty());
    }
    // The two refused paths log one line each, in table order. The empty name also gives an empty
    // path, but logs nothing.
    EXPECT_EQ(scope.errors.size(), 2u);
    EXPECT_NE(scope.errors[0].find("../../secret.png"), std::string::npos);
    EXPECT_NE(scope.errors[0].find("bgfile"), std::string::npos);
    JBginfo focused;
    focused.focus = {3, 4};
    EXPECT_EQ(focused.foucsX() + focused.foucsY(), 7);
    // A focus with fewer than two numbers reads as 0, even for the coordinate that is present.
    focused.focus = {3};
    EXPECT_EQ(focused.foucsX(), 0);
}

TEST(RecordHelpers, DataPathsStayInsideTheirRoot) {
    // A path is refused when it is empty, starts with either slash or a drive, or has ".." as a
    // whole part between slashes of either kind. "a..b.dat" passes because its dots are inside a
    // name, while "a/../b" fails although it would end up inside the root.
    struct Case {
        const char* rel;
        bool ok;
    } cases[] = {{"a.dat", true},  {"dir/a.dat", true}, {"a..b.dat", true},  {"", false},
                 {"..", false},    {"a/../b", false},   {"a\\..\\b", false}, {"/abs", false},
                 {"\\abs", false}, {"C:/x", false},     {"./a", true}};
    for (const auto& c : cases) EXPECT_EQ(DataPaths::CheckRelative(c.rel).ok(), c.ok) << c.rel;
    Loaded scope;
    auto chapters = scope.ctx->read->ChapterContainer();
    EXPECT_EQ(chapters.GetMapDataById(10)->SavePath(), "file:///data/CS/FilesCache/c/10.dat");
    EXPECT_EQ(chapters.GetMapDataById(10)->ContentFilePath(), "/data/CS/FilesCache/c/10.dat");
    EXPECT_EQ(chapters.GetMapDataById(11)->SavePath(), "");
    ASSERT_EQ(scope.errors.size(), 1u);
    EXPECT_NE(scope.errors[0].find("confile \"../etc/passwd\""), std::string::npos);
    JPackConfigInfo cfg;
    cfg.BaseDat = "base.dat";
    cfg.ReadDat = "/tmp/read.dat";
    EXPECT_EQ(cfg.MapPath(), "/data/CS/FilesCache/base.dat");
    EXPECT_EQ(cfg.ReadMapPath(), "");
    EXPECT_NE(scope.errors.back().find("ReadDat"), std::string::npos);
}

TEST(RecordHelpers, RootChapterIdFollowsTheChapterRecord) {
    Loaded scope;
    // Chapter 11 names 10 as its root. Chapter 10 has root 0 and is its own root. Chapter 99 is
    // not in the package, so its id is returned as it is and one line is logged.
    struct Case {
        int chapter;
        int root;
    } cases[] = {{11, 10}, {10, 10}, {99, 99}};
    for (const auto& c : cases) {
        JShowinfo s;
        s.chapterid = c.chapter;
        EXPECT_EQ(s.RootChapterID(), c.root);
    }
    ASSERT_EQ(scope.errors.size(), 1u);  // the missing chapter 99
    EXPECT_EQ(scope.errors[0], "查询到缺失数据, type=JChapterMap,id==99");
    EXPECT_EQ(scope.ctx->read->ChapterContainer().GetMapDataById(11)->RoleMap()->rolename, "老陈");
}

TEST(RecordHelpers, SmallDerivedValues) {
    Loaded scope;
    JOptionResult result;
    EXPECT_TRUE(result.isNull());
    result.replyconids = {1};
    EXPECT_FALSE(result.isNull());
    // Empties the list again so that the show info alone must make the result count as not null.
    result.replyconids.clear();
    result.showinfo = std::make_shared<JShowinfo>();
    EXPECT_FALSE(result.isNull());

    JContExtInfo ext;
    EXPECT_FLOAT_EQ(ext.GhostRate(), 0.1f);
    // A negative rate gives the same default of 0.1 as an unset one.
    ext.ghostrate = -1;
    EXPECT_FLOAT_EQ(ext.GhostRate(), 0.1f);
    ext.ghostrate = 0.4f;
    EXPECT_FLOAT_EQ(ext.GhostRate(), 0.4f);

    auto& props = scope.ctx->base->PropContainer();
    // The record's own toproid is 0, so the 4 in extdata is used. Record 8 has 6 of its own and no
    // extdata.
    EXPECT_EQ(props.GetMapDataById(9)->ToPorID(), 4);  // from extdata
    EXPECT_EQ(props.GetMapDataById(8)->ToPorID(), 6);
    JPanoramaPropInfo bare;
    EXPECT_EQ(bare.ToPorID(), 0);
    EXPECT_EQ(bare.Ext().clickNum, 0);  // absent extdata reads as all zero
    EXPECT_EQ(JPanoramaInfo{}.Ext().normal2d, 0);

    JGoodInfo info;
    info.goodsid = 5;
    // The record carries only the id; the title comes from good 5 in the context.
    EXPECT_EQ(info.Title(), "钥匙");
    EXPECT_EQ(info.GetGoodData()->LockDesc(), "锁着");
    EXPECT_TRUE(info.NotNull());
    info.Unlock();
    EXPECT_EQ(info.unlock, 1);
    EXPECT_EQ(JChapterMap{}.LockDesc(), "");

    JRoleName name;
    EXPECT_EQ(name.isNotNull(), nullptr);
    name.roleid = 3;
    // Returns a pointer to the record itself or null, so it serves both as a test and as access.
    EXPECT_EQ(name.isNotNull(), &name);
    JRoledata stage;
    EXPECT_FALSE(stage.IsNotNull());
    stage.to.push_back(std::make_shared<JRoleDataInfo>());
    EXPECT_TRUE(stage.IsNotNull());
    JTempData temp;
    EXPECT_FALSE(temp.IsLogin());
    temp.UserInfo = std::make_shared<JUserInfo>();
    temp.UserInfo->uid = 7;
    EXPECT_TRUE(temp.IsLogin());
    EXPECT_TRUE(JChapterInfo{.chapterid = 1}.isNotNull());
}

TEST(RecordHelpers, EqualityRulesCompareIds) {
    JPanoramaPropInfo a, b;
    a.proid = b.proid = 4;
    a.title = "one";
    b.title = "another object";
    EXPECT_TRUE(a == b);
    // The list holds a copy of a at another address, so a match shows that the records are
    // compared and not the pointers.
    std::vector<std::shared_ptr<JPanoramaPropInfo>> list{std::make_shared<JPanoramaPropInfo>(a)};
    EXPECT_TRUE(ContainsEqual(list, b));
    b.proid = 5;
    EXPECT_FALSE(ContainsEqual(list, b));

    JRoleMap r1, r2;
    r1.roleid = r2.roleid = 2;
    r2.rolename = "x";
    EXPECT_EQ(r1, r2);
    JRoleDataInfo d1, d2;
    d1.roleid = d2.roleid = 2;
    d2.emoji = "smile";
    EXPECT_EQ(d1, d2);
    JGoodInfo g1, g2;
    g1.goodsid = g2.goodsid = 1;
    g2.goodsnum = 5;
    EXPECT_EQ(g1, g2);
    JChatperPointInfo p1, p2;
    p1.opid = p2.opid = 3;
    // Only opid decides here; a different chapter does not make two points unequal.
    p2.chapterid = 9;
    EXPECT_EQ(p1, p2);
    p2.opid = 4;
    EXPECT_FALSE(p1 == p2);
    JRoleName n1, n2;
    n1.roleid = n2.roleid = 1;
    n2.rolename = "new";
    EXPECT_EQ(n1, n2);
}

TEST(RecordHelpers, DisplayNamePrefersThePlayersRename) {
    Loaded scope;
    scope.ctx->user = ContextScope::Make<JUserData>(R"({"openroles":[{"roleid":2,"rolename":"陈叔"}]})");
    // Role 2 is renamed by the player, so "老陈" from the package gives way. Role 1 has no rename
    // and keeps its package name.
    EXPECT_EQ(RoleNames::DisplayName(2), "陈叔");
    EXPECT_EQ(RoleNames::DisplayName(1), "林夕");
    // Role 3 exists without a name and shows as "Na", whereas the unknown id 404 gives an empty
    // name.
    EXPECT_EQ(RoleNames::DisplayName(3), "Na");
    EXPECT_EQ(RoleNames::DisplayName(404), "");
    EXPECT_EQ(RoleNames::DisplayName(1, nullptr, nullptr), "");
}

TEST(RecordHelpers, SettingsRecordsSaveEncryptedJson) {
    ContextScope scope;
    InnerSettingInfo info;
    info.Save();
    ASSERT_EQ(scope.ctx->stored.size(), 1u);
    EXPECT_EQ(scope.ctx->stored[0].first, "InnerSettingInfo");
    auto plain = AesEncryptUtil::Decrypt(scope.ctx->stored[0].second, AesEncryptUtil::Key);
    // The expected text fixes the field order and the defaults of an untouched record, so a new
    // field or a changed default must be entered here too.
    EXPECT_EQ(*plain, std::string(R"({"ServerType":2,"DiyServerAddr":")") + BuildSettings::SERVER_ADDR_OUT +
                          R"(","LineID":28,"DebugMode":0,"LoginMode":1,"OpenJump":false,"OpenQuick":false})");
}

}  // namespace

namespace {

TEST(RecordHelpers, UpdateArchivePathsStayInTheCache) {
    ContextScope scope;
    auto manifest = RecordJson::FromJson<JCheckUpdate>(
        R"({"resinfo":{"dat":{"resname":"pkg/dat_3.zip","ptype":2},"res":{"resname":"../x.zip"},"files":[{"type":110,"filename":"base.dat"}]}})");
    ASSERT_TRUE(manifest.ok());
    const auto& info = *manifest->resinfo;
    EXPECT_EQ(info.dat->ptype, eResPType::Dat);
    EXPECT_EQ(info.dat->SavePath(), "/data/CS/FilesCache/pkg/dat_3.zip");
    // The prefix goes before the whole relative path, not before the file name, so the temporary
    // file lies in the folder "temp_pkg" beside "pkg".
    EXPECT_EQ(info.dat->SaveTempPath(), "/data/CS/FilesCache/temp_pkg/dat_3.zip");
    EXPECT_EQ(info.res->SavePath(), "");
    EXPECT_EQ(info.files[0]->type, eResType::BaseDat);
    EXPECT_FALSE(manifest->update);
}

}  // namespace

namespace {

TEST(RecordHelpers, PackagePathsRefuseSymlinksOutOfTheCache) {
    namespace fs = std::filesystem;
    const Eng::Test::TempDir dir("cache");
    const fs::path cache = dir / "cache";
    fs::create_directories(cache / "real");
    // The link inside the cache leads to the directory above it. "escape/read.dat" has no ".." and
    // looks harmless as text, so only resolving the link shows that it leaves the cache.
    fs::create_symlink(dir.path(), cache / "escape");
    ContextScope scope;
    // The test context returns this string unchanged as the prefix of paths, so it must end with a
    // slash.
    scope.ctx->cacheDir = cache.string() + "/";
    JPackConfigInfo cfg;
    cfg.BaseDat = "real/base.dat";
    cfg.ReadDat = "escape/read.dat";
    // Neither package file is created, so the check must also work for a file that does not exist
    // yet.
    EXPECT_EQ(cfg.MapPath(), (cache / "real/base.dat").string());
    EXPECT_EQ(cfg.ReadMapPath(), "");
    ASSERT_EQ(scope.errors.size(), 1u);
    EXPECT_NE(scope.errors[0].find("ReadDat \"escape/read.dat\""), std::string::npos) << scope.errors[0];
}

}  // namespace
