// qel-pack lint: unreachable chapters and items, dangling references, unknown roles,
// missing media, skipped item kinds, door kinds, and a witness for every ending.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/story/ReleaseManifest.h"
#include "server/story/StoryRules.h"
#include "tests/engine/io/TempDir.h"
#include "tools/story/StoryCompiler.h"
#include "tools/story/StoryLinter.h"

namespace fs = std::filesystem;
using namespace Qel::Story;

namespace {

// Writes small story sources into a temporary folder, lints that folder, and checks each finding
// by level, source line and a part of its text. The fixture owns the folder and the search
// helpers, and one of its tests runs the qel-pack executable to see the exit status. The demo
// tests work without the fixture: they take the committed story under the source root, lint it,
// then build it for two releases and load the results with the server's own readers.
fs::path Repo() {
    return fs::path(QEL_SOURCE_DIR);
}

class StoryLint : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process run one after another, and each removes the folder when it ends.
    fs::path dir = fs::temp_directory_path() / ("qel-lint-test-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir / "media"); }
    void TearDown() override { fs::remove_all(dir); }
    LintResult LintText(const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement. A
        // named stream still open here could leave the linter reading an incomplete file.
        std::ofstream(dir / "story.qel") << text;
        return StoryLinter::Lint(dir);
    }
    // The level and line must match exactly, while the text only has to contain `what`. An empty
    // `what` is found in every text, so it asks whether there is any finding of that level on that
    // line.
    static bool Has(const LintResult& r, Diagnostic::Level level, int line, const std::string& what) {
        for (auto& d : r.diags)
            if (d.level == level && d.pos.line == line && d.text.find(what) != std::string::npos) return true;
        return false;
    }
    static std::string All(const LintResult& r) {
        std::string s;
        for (auto& d : r.diags) s += d.Format() + "\n";
        return s;
    }
};

}  // namespace

TEST_F(StoryLint, FindsUnreachableDanglingUnknownAndMissing) {
    auto r = LintText(
        "@role lin name=林\n"                              // 1
        "@scene hall\n"                                    // 2
        "@prop key scene=hall type=collect toprop=lock\n"  // 3
        "@chapter one index=1\n"                           // 4
        "ghost: 谁在那里？\n"                              // 5
        "lin: 走吗？ [bg dark.png]\n"                      // 6
        "> 走 -> nowhere\n"                                // 7
        "> 跑 -> end\n"                                    // 8
        "这一句永远读不到。\n"                             // 9
        "@chapter lost index=0 kind=branch parent=one\n"   // 10
        "没人来过这里。\n"                                 // 11
        "@chapter end kind=bad\n"                          // 12
        "@door type=Push\n"                                // 13
        "@item 4 过场\n"                                   // 14
        "@panorama attic\n"                                // 15
        "@image ../../secret.png\n");                      // 16
    std::string all = All(r);
    EXPECT_TRUE(Has(r, Diagnostic::Level::Error, 5, "unknown role key \"ghost\"")) << all;
    EXPECT_TRUE(Has(r, Diagnostic::Level::Error, 7, "option leads to no chapter: \"nowhere\"")) << all;
    EXPECT_TRUE(Has(r, Diagnostic::Level::Error, 3, "prop names no prop: \"lock\"")) << all;
    EXPECT_TRUE(Has(r, Diagnostic::Level::Error, 15, "panorama names no scene: \"attic\"")) << all;
    EXPECT_TRUE(Has(r, Diagnostic::Level::Error, 13, "only Normal doors")) << all;
    EXPECT_TRUE(Has(r, Diagnostic::Level::Warning, 14, "item type 4 is skipped by the game")) << all;
    EXPECT_TRUE(Has(r, Diagnostic::Level::MissingMedia, 6, "missing picture file \"dark.png\"")) << all;
    EXPECT_TRUE(Has(r, Diagnostic::Level::Error, 9, "item is unreachable")) << all;
    EXPECT_TRUE(Has(r, Diagnostic::Level::Error, 10, "chapter \"lost\" is unreachable")) << all;
    EXPECT_TRUE(Has(r, Diagnostic::Level::Error, 16, "must be a relative path inside the files cache"))
        << all;
    // dark.png, secret.png, and the video every panorama scene plays.
    EXPECT_TRUE(Has(r, Diagnostic::Level::MissingMedia, 2, PANORAMA_VIDEO)) << all;
    EXPECT_EQ(r.MissingMedia(), 3);
    // Only "end" counts as an ending here, since "lost" is a branch chapter. The assertion stops
    // the test before the index below could go out of range.
    ASSERT_EQ(r.endings.size(), 1u);
    EXPECT_TRUE(r.endings[0].reached);
}

TEST_F(StoryLint, EveryEndingGetsAWitnessOrAReason) {
    auto r = LintText(
        "@chapter one index=1\n"                 // 1
        "门开着。\n"                             // 2
        "> 进去 [#in]\n"                         // 3
        "> 离开 -> away\n"                       // 4
        "@check secret all=in,away\n"            // 5: both can never hold together
        "里面很黑。\n"                           // 6
        "> 开灯 -> nice\n"                       // 7
        "> 摸黑 -> dead\n"                       // 8
        "@chapter away kind=normal\n"            // 9
        "你回家了。\n"                           // 10
        "@chapter dead kind=death\n"             // 11
        "黑暗里有东西。\n"                       // 12
        "@chapter nice kind=nice\n"              // 13
        "灯亮了。\n"                             // 14
        "@chapter secret kind=bad\n"             // 15
        "秘密。\n"                               // 16
        "@chapter orphan kind=bad parent=one\n"  // 17
        "孤儿。\n");                             // 18
    // Six chapters give four endings: the opening chapter "one" and the death chapter "dead" are
    // not in the list.
    ASSERT_EQ(r.endings.size(), 4u) << All(r);
    // Returns a copy, and a default witness when the chapter has no entry, so a wrong key shows up
    // in the expectations below and not as a crash.
    auto find = [&](const std::string& k) {
        for (auto& e : r.endings)
            if (e.chapter == k) return e;
        return EndingWitness{};
    };
    auto away = find("away");
    ASSERT_TRUE(away.reached);
    ASSERT_EQ(away.steps.size(), 1u);
    EXPECT_EQ(away.steps[0].title, "离开");
    EXPECT_EQ(away.steps[0].pos.line, 4);
    auto nice = find("nice");
    ASSERT_TRUE(nice.reached);
    ASSERT_EQ(nice.steps.size(), 2u);
    EXPECT_EQ(nice.steps[0].title, "进去");
    EXPECT_EQ(nice.steps[1].title, "开灯");
    EXPECT_FALSE(find("secret").reached);
    EXPECT_NE(find("secret").why.find("condition can never hold"), std::string::npos);
    EXPECT_FALSE(find("orphan").reached);
    EXPECT_EQ(find("orphan").why, "no option, branch check or return leads to it");
    // The witness is also reported as a note on the ending's @chapter line, naming the option with
    // its file and line.
    EXPECT_TRUE(Has(r, Diagnostic::Level::Note, 9, "「离开」(story.qel:4)")) << All(r);
    // The death returns to its branch point: no finding about "dead".
    EXPECT_FALSE(Has(r, Diagnostic::Level::Error, 11, "")) << All(r);
}

TEST_F(StoryLint, IdsTheGameFixesAreChecked) {
    struct Case {
        std::string head;  // the @novel and @role lines
        std::string what;  // expected error text, "" for none
    };
    // The first head is the valid one, and each later head changes or drops one value of it, so an
    // error can be traced to that value.
    const std::vector<Case> cases = {
        {"@novel id=1010 line=28 lead=me\n@role me id=13783 name=我\n", ""},
        {"@novel id=999 line=28 lead=me\n@role me id=13783 name=我\n", "the game reads novel 1010"},
        {"@novel id=1010 line=3 lead=me\n@role me id=13783 name=我\n", "the game lists line 28"},
        {"@novel id=1010 line=28 lead=me\n@role me id=5 name=我\n", "as the player's own"},
        {"@novel id=1010 line=28\n@role me id=13783 name=我\n", "no lead role"},
    };
    for (const auto& c : cases) {
        auto r = LintText(c.head + "@chapter one index=1\nme: 你好。\n");
        std::string errors;
        // Only the Error level is collected, so warnings, notes and missing media do not disturb
        // the valid case, which must give an empty string.
        for (auto& d : r.diags)
            if (d.level == Diagnostic::Level::Error) errors += d.Format() + "\n";
        if (c.what.empty())
            EXPECT_EQ(errors, "") << c.head;
        else
            EXPECT_NE(errors.find(c.what), std::string::npos) << c.head << errors;
    }
}

TEST_F(StoryLint, APanoramaSceneNeedsTheSceneVideo) {
    // The scene names a picture of its own and still needs the video. The finding belongs to the
    // @scene line, 1, and not to the @panorama line, 3.
    auto r = LintText("@scene room id=1 bg=room.png\n@chapter one index=1\n@panorama room\n");
    EXPECT_TRUE(Has(r, Diagnostic::Level::MissingMedia, 1, PANORAMA_VIDEO)) << All(r);
}

TEST_F(StoryLint, ExitStatusIsOneOnErrorsAndZeroOnWarnings) {
    std::ofstream(dir / "story.qel") << "@chapter one index=1\n@item 20 等待\n结束。\n";
    // std::system returns a wait status, not the exit code, so it has to be unpacked. A run ended
    // by a signal gives -1, which matches neither expected value. The quotes keep a folder name
    // with spaces in one argument.
    auto run = [&] {
        std::string cmd = std::string(QEL_PACK_EXE) + " lint '" + dir.string() + "' > /dev/null 2>&1";
        int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(run(), 0);
    // Opening the file again truncates it, so this story replaces the first one. Its speaker has
    // no @role line, which is an error.
    std::ofstream(dir / "story.qel") << "@chapter one index=1\nnobody: 你好。\n";
    EXPECT_EQ(run(), 1);
}

// The demo lints clean: every chapter and item reachable, every ending reachable, every
// media file in place (they come from the media generators, committed).
TEST(DemoStory, LintsWithoutErrors) {
    fs::path demo = Repo() / "content/demo";
    ASSERT_TRUE(fs::is_directory(demo));
    auto r = StoryLinter::Lint(demo);
    std::string other;
    for (auto& d : r.diags)
        if (d.level == Diagnostic::Level::Error) other += d.Format() + "\n";
    EXPECT_EQ(other, "");
    // Missing media has its own level and is not part of the string above, so it needs this
    // separate check.
    EXPECT_EQ(r.MissingMedia(), 0);
    EXPECT_GE(r.endings.size(), 3u);
    for (auto& e : r.endings) EXPECT_TRUE(e.reached) << e.chapter << ": " << e.why;
}

TEST(DemoStory, BuildsBothReleasesIntoRulesTheServerAccepts) {
    const Eng::Test::TempDir tmp("demo-build");
    const fs::path& out = tmp.path();
    for (int release : {1, 2}) {
        // The built-in assets folder is left at its default here, while the build command tries to
        // guess one.
        BuildOptions o;
        o.source = Repo() / "content/demo";
        // Each release gets its own folder, so files of release 1 cannot make the checks of
        // release 2 pass.
        o.out = out / std::to_string(release);
        o.release = release;
        std::vector<Diagnostic> d;
        ASSERT_TRUE(StoryCompiler::Build(o, d));
        auto rules = Qel::Server::StoryRules::Load(o.out / "server/story.json");
        // value() is used only after this assertion, which ends the test with the loader's message
        // if loading failed.
        ASSERT_TRUE(rules.ok()) << rules.error();
        EXPECT_EQ(rules.value().NovelId(), 1010);
        EXPECT_EQ(rules.value().EndingCount(), 3);
        EXPECT_EQ(rules.value().FirstMainChapter()->chapterid, 1101);
        auto manifest =
            Qel::Server::ReleaseManifest::Load(o.out / "server/release.json", o.out / "server/files");
        ASSERT_TRUE(manifest.ok()) << manifest.error();
        // Release 1 asks with 0 and release 2 with 1, and both must find a Dat entry in their
        // manifest.
        ASSERT_NE(manifest.value().Newest(Qel::eResPType::Dat, release - 1), nullptr);
    }
}
