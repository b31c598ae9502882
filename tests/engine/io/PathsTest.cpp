// Paths: the data and assets directories and their overrides, and ConfinedPath against
// hostile relative paths and symlinks that lead out of the root.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/io/Paths.h"
#include "tests/engine/io/TempDir.h"

namespace Eng {
namespace {

using Test::TempDir;
namespace fs = std::filesystem;

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    // The old value is copied before the change, because the pointer from getenv may no longer be
    // valid after setenv. A null value removes the variable for the scope. The name is kept as a
    // pointer only, so it has to outlive the object, as a string literal does.
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = ::getenv(name)) mOld = old, mHad = true;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was set to an empty string is put back as empty, while one that was not set
    // is removed. mHad tells the two apart, which mOld alone could not.
    ~ScopedEnv() { mHad ? ::setenv(mName, mOld.c_str(), 1) : ::unsetenv(mName); }

private:
    const char* mName;  // variable name
    std::string mOld;   // previous value
    bool mHad = false;  // whether it was set
};

// Paths is used through static calls, so its state outlasts a test. Resetting before and after
// keeps a directory set by one test from reaching another.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override { Paths::Reset(); }
    void TearDown() override { Paths::Reset(); }
};

// The blocks go through the sources one at a time. Reset between them drops the directory set or
// found earlier, so that each block starts from its own environment.
TEST_F(PathsTest, DataDirFollowsSettingThenEnvironmentThenXdgAndIsCreated) {
    TempDir dir;
    {
        // This variable outranks XDG_DATA_HOME, so it has to be cleared in case the machine
        // running the tests has it set.
        ScopedEnv data("QEL_DATA_DIR", nullptr);
        // setenv copies the text, so the temporary path behind c_str() may end with this
        // statement.
        ScopedEnv xdg("XDG_DATA_HOME", (dir / "xdg").c_str());
        EXPECT_EQ(Paths::DataDir(), dir / "xdg" / "qel");
        EXPECT_TRUE(fs::is_directory(dir / "xdg" / "qel"));
    }
    Paths::Reset();
    {
        ScopedEnv data("QEL_DATA_DIR", (dir / "env-data").c_str());
        // The directory from QEL_DATA_DIR is used as it is, whereas "qel" is appended to the one
        // from XDG_DATA_HOME.
        EXPECT_EQ(Paths::DataDir(), dir / "env-data");
        EXPECT_TRUE(fs::is_directory(dir / "env-data"));
        // QEL_DATA_DIR is still set and DataDir has already answered once. The explicit setting
        // must win over both.
        Paths::SetDataDir(dir / "explicit");
        EXPECT_EQ(Paths::DataDir(), dir / "explicit");
        EXPECT_TRUE(fs::is_directory(dir / "explicit"));
    }
    Paths::Reset();
    {
        ScopedEnv data("QEL_DATA_DIR", nullptr);
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", (dir / "home").c_str());
        // With XDG_DATA_HOME unset, the XDG convention falls back to .local/share under HOME.
        EXPECT_EQ(Paths::DataDir(), dir / "home" / ".local" / "share" / "qel");
    }
}

TEST_F(PathsTest, AssetsDirFollowsSettingThenEnvironmentThenExecutable) {
    {
        ScopedEnv assets("QEL_ASSETS_DIR", "/opt/qel-assets");
        EXPECT_EQ(Paths::AssetsDir(), "/opt/qel-assets");
        Paths::SetAssetsDir("/elsewhere");
        EXPECT_EQ(Paths::AssetsDir(), "/elsewhere");
    }
    Paths::Reset();
    ScopedEnv assets("QEL_ASSETS_DIR", nullptr);
    EXPECT_EQ(Paths::AssetsDir(), Paths::ExecutableDir() / "assets");
    // This ties ExecutableDir to the running program instead of to the working directory. It
    // depends on the test binary's name, so renaming the binary means changing this line.
    EXPECT_TRUE(fs::exists(Paths::ExecutableDir() / "test_engine_io"));
}

TEST(ConfinedPathTest, AcceptsRelativePathsInsideTheRoot) {
    TempDir root;
    struct Case {
        const char* relative;  // path as it comes from data
        fs::path expected;     // the part expected under the root
    };
    // The cases cover a leading dot, a doubled slash, a backslash taken as a separator, a trailing
    // slash that is dropped, and names outside ASCII. In "..a/b.." the dots are part of longer
    // names and don't mean the parent. The root is empty, so a path is accepted without its file
    // existing.
    for (const Case& c :
         {Case{"a/b.png", "a/b.png"}, Case{"./a//b.png", "a/b.png"}, Case{"a\\b.png", "a/b.png"},
          Case{"dir/", "dir"}, Case{"新建/图片.png", "新建/图片.png"}, Case{"..a/b..", "..a/b.."}}) {
        auto p = ConfinedPath(root.path(), c.relative);
        ASSERT_TRUE(p) << c.relative << ": " << p.error();
        EXPECT_EQ(p.value(), root.path() / c.expected) << c.relative;
    }
}

TEST(ConfinedPathTest, RefusesAbsoluteAndParentPathsNamingThem) {
    TempDir root;
    // "a/.." would end at the root itself and is still refused, so a parent step is not weighed
    // against the steps before it. "C:/windows" is refused too, although it would be a plain
    // relative name on POSIX.
    for (const char* bad : {"/etc/passwd", "\\share\\x", "C:/windows", "../outside", "a/../../outside",
                            "a/..", "a\\..\\..\\x", "..", ""}) {
        auto p = ConfinedPath(root.path(), bad);
        ASSERT_FALSE(p) << bad;
        EXPECT_NE(p.error().find(bad), std::string::npos) << p.error();
    }
}

TEST(ConfinedPathTest, RefusesSymlinksLeadingOutOfTheRoot) {
    TempDir tmp;
    fs::path root = tmp / "root";
    fs::create_directories(root / "sub");
    fs::create_directories(tmp / "outside");
    fs::create_symlink(root / "sub", root / "inner");            // stays inside
    fs::create_symlink("sub", root / "relinner");                // relative, inside
    fs::create_symlink(tmp / "outside", root / "out");           // absolute, outside
    fs::create_symlink("../outside", root / "relout");           // relative, outside
    fs::create_symlink(tmp / "nowhere" / "x", root / "dangle");  // dangling, outside
    fs::create_symlink("loop2", root / "loop1");
    fs::create_symlink("loop1", root / "loop2");

    // a.png exists in none of these directories. Only the links on the way to it have to be
    // resolved.
    for (const char* good : {"inner/a.png", "relinner/a.png", "sub/a.png"}) {
        auto p = ConfinedPath(root, good);
        EXPECT_TRUE(p) << good << ": " << p.error();
    }
    // "dangle" has a target that doesn't exist, but creating a file through it would still land
    // outside the root. "out" shows that a link is checked as the last part of a path as well, and
    // the loop must end in an error instead of being followed forever.
    for (const char* bad : {"out/a.png", "relout/a.png", "dangle", "out", "inner/../../x", "loop1/x"}) {
        auto p = ConfinedPath(root, bad);
        ASSERT_FALSE(p) << bad;
        EXPECT_NE(p.error().find(bad), std::string::npos) << p.error();
    }

    // A root that is itself reached through a symlink still works.
    fs::create_symlink(root, tmp / "rootlink");
    auto viaLink = ConfinedPath(tmp / "rootlink", "sub/a.png");
    ASSERT_TRUE(viaLink) << viaLink.error();
    // The result keeps the root as the caller wrote it, link included, although the check has to
    // resolve that link.
    EXPECT_EQ(viaLink.value(), tmp / "rootlink" / "sub" / "a.png");
}

}  // namespace
}  // namespace Eng
