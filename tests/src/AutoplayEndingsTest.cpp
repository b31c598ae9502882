// The demo played end to end by the real qel program: the headless autoplay reaches every
// ending of the story with the choices `qel-pack lint` reports for it, and the main line
// reads exactly as its golden transcript.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/io/TempDir.h"
#include "tests/src/QelChild.h"

namespace {

using QelTest::Outcome;
using QelTest::ReadAll;
using QelTest::RunQel;

const std::filesystem::path REPO = QEL_SOURCE_DIR;

// Every ending the linter knows, with the choices it says reach it (the text after
// "is reached by: ", which the autoplay takes as its policy).
std::vector<std::pair<std::string, std::string>> LintedEndings() {
    const std::string cmd =
        std::string(QEL_PACK_PROGRAM) + " lint '" + (REPO / "content" / "demo").string() + "' 2>&1";
    std::vector<std::pair<std::string, std::string>> endings;
    FILE* lint = ::popen(cmd.c_str(), "r");
    if (!lint) return endings;
    const std::regex note(R"re(ending "([^"]+)" \([a-z]+\) is reached by: (.+))re");
    char buf[4096];
    while (std::fgets(buf, sizeof buf, lint)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        std::smatch m;
        if (std::regex_search(line, m, note)) endings.emplace_back(m[1], m[2]);
    }
    ::pclose(lint);
    return endings;
}

// The story's own lines of a transcript: what was shown (the reading screen's lines and the
// phone's chat messages), offered and taken, and the ending.
std::string StoryLines(const std::string& transcript) {
    std::istringstream in(transcript);
    std::string out, line;
    while (std::getline(in, line))
        if (line.rfind("line ", 0) == 0 || line.rfind("chat ", 0) == 0 || line.rfind("option ", 0) == 0 ||
            line.rfind("take ", 0) == 0 || line.rfind("ending ", 0) == 0)
            out += line + "\n";
    return out;
}

// The toast that follows the ending line: the ending's own text.
std::string EndingText(const std::string& transcript) {
    const size_t at = transcript.find("\nending ");
    if (at == std::string::npos) return "";
    const size_t toast = transcript.find("\ntoast ", at);
    if (toast == std::string::npos) return "";
    const size_t end = transcript.find('\n', toast + 1);
    return transcript.substr(toast + 7, end == std::string::npos ? std::string::npos : end - toast - 7);
}

TEST(AutoplayEndings, EveryEndingIsReachedWithTheChoicesLintReports) {
    const auto endings = LintedEndings();
    ASSERT_EQ(endings.size(), 3u) << "the demo has three endings";
    std::set<std::string> texts;
    for (const auto& [name, witness] : endings) {
        Eng::Test::TempDir home("endings");
        const auto transcript = home / "run.txt";
        Outcome r =
            RunQel(home.path(), {"--headless", "--autoplay", witness, "--transcript", transcript.string()},
                   nullptr, 60);
        ASSERT_EQ(r.status, 0) << name << "\n" << r.err;
        const std::string text = ReadAll(transcript);
        EXPECT_NE(text.find("\nending "), std::string::npos) << name;
        // The choices taken are the witness's, in its order.
        std::string taken;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("take ", 0) == 0) taken += "「" + line.substr(line.find(' ', 5) + 1) + "」";
        // The witness's quoted option texts, without their source places.
        std::string wanted;
        for (size_t at = witness.find("「"); at != std::string::npos; at = witness.find("「", at + 1)) {
            const size_t close = witness.find("」", at);
            if (close == std::string::npos) break;
            wanted += witness.substr(at, close + std::string("」").size() - at);
        }
        EXPECT_EQ(taken, wanted) << name;
        const std::string ending = EndingText(text);
        EXPECT_FALSE(ending.empty()) << name << ": no ending text\n" << text;
        texts.insert(ending);
    }
    EXPECT_EQ(texts.size(), endings.size()) << "each witness reaches a different ending";
}

TEST(AutoplayEndings, TheMainLineReadsAsItsGoldenTranscript) {
    Eng::Test::TempDir home("golden");
    const auto transcript = home / "run.txt";
    Outcome r = RunQel(
        home.path(), {"--headless", "--autoplay", "first", "--transcript", transcript.string()}, nullptr, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string golden = ReadAll(REPO / "tests" / "fixtures" / "transcripts" / "demo-main-line.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(StoryLines(ReadAll(transcript)), golden);
    // The classroom's code lock is opened on the way with the date the story told before
    // (its prompt gives no code), and its key goes to the toolbar.
    const std::string all = ReadAll(transcript);
    EXPECT_NE(all.find("\nopen UIPassPanel\ncode 1217\n"), std::string::npos);
    EXPECT_NE(all.find("\ntoast 已收集 后门钥匙 到工具栏\n"), std::string::npos);
    // The torn photo is made whole there: the half in the toolbar is selected and the other
    // half clicked with it, and the jigsaw that makes is solved (a solved jigsaw shows the
    // whole photo next; one left unsolved would only close).
    EXPECT_NE(all.find("\nexplore select prop1607\nexplore click prop1607\n"), std::string::npos) << all;
    EXPECT_NE(all.find("\nopen UIJigsawPanel\nclose UIJigsawPanel\nopen UIPropPanel\n"), std::string::npos)
        << all;
}

}  // namespace
