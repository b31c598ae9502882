// The curl session of docs/SERVER.md, run as written: the documented shell block goes to
// bash with the real curl and qel-pack against a real qel-server process, and every line
// it prints must match the documented answers (uid, token and port may differ).
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "ServerTestSupport.h"

namespace QelTest {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string instead of an error; the test notices that
// later as a missing block.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The fenced block between "<!-- NAME:begin -->" and "<!-- NAME:end -->", without the fences.
std::string MarkedBlock(const std::string& doc, const std::string& name) {
    size_t begin = doc.find("<!-- " + name + ":begin -->");
    size_t end = doc.find("<!-- " + name + ":end -->");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return "";
    std::string block = doc.substr(begin, end - begin);
    size_t open = block.find("```");
    if (open == std::string::npos) return "";
    // Skips the rest of the opening fence line, so a language tag after the backticks does not end
    // up in the script.
    open = block.find('\n', open);
    // With a single fence in the block this finds the opening one again, which lies before the
    // newline, and the check below returns an empty string.
    size_t close = block.rfind("```");
    if (open == std::string::npos || close <= open) return "";
    // Counted from the fence, "```sh\nls\n```" has its newline at 5 and the closing fence at 9, so
    // the three characters from 6 are taken: "ls\n".
    return block.substr(open + 1, close - open - 1);
}

// Blank lines are dropped and line ends trimmed, so "a \r\n\nb" gives "a" and "b", and spacing in
// the document cannot shift the line-by-line comparison.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// Whether an answer matches the documented one: the same shape and values, except that a
// "uid" is any positive number, a documented non-empty "token" any 64 hex digits, and "PORT"
// inside a documented text any port number.
bool Matches(const Json& doc, const Json& got, const std::string& key, std::string& why) {
    // Returns false so a check can report and leave in one step. Outer calls pass that false on
    // without calling it again, so `why` keeps the innermost mismatch.
    auto fail = [&](const std::string& what) {
        why = "at \"" + key + "\": " + what + " (documented " + doc.dump() + ", got " + got.dump() + ")";
        return false;
    };
    if (key == "uid") return got.is_number_integer() && got.get<int64_t>() > 0 ? true : fail("no uid");
    // A documented empty token skips this rule and falls through to the exact comparison, so the
    // answer must be empty too.
    if (key == "token" && doc.is_string() && !doc.get<std::string>().empty()) {
        static const std::regex hex("[0-9a-f]{64}");
        return got.is_string() && std::regex_match(got.get<std::string>(), hex) ? true : fail("no token");
    }
    if (doc.is_string() && doc.get<std::string>().find("PORT") != std::string::npos) {
        // Regex characters are escaped first and PORT is replaced afterwards; the other way round
        // would escape the port pattern itself. "1.2:PORT/a" becomes "1\.2:[0-9]+/a".
        std::string pattern;
        for (char c : doc.get<std::string>())
            pattern += std::string(".^$|()[]{}*+?\\").find(c) == std::string::npos ? std::string(1, c)
                                                                                   : std::string("\\") + c;
        pattern = std::regex_replace(pattern, std::regex("PORT"), "[0-9]+");
        return got.is_string() && std::regex_match(got.get<std::string>(), std::regex(pattern))
                   ? true
                   : fail("differs");
    }
    if (doc.type() != got.type()) return fail("different type");
    if (doc.is_object()) {
        // With equal sizes, finding each documented key below also proves that the answer has no
        // extra ones.
        if (doc.size() != got.size()) return fail("different keys");
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (!got.contains(it.key())) return fail("missing " + it.key());
            if (!Matches(it.value(), got[it.key()], it.key(), why)) return false;
        }
        return true;
    }
    if (doc.is_array()) {
        if (doc.size() != got.size()) return fail("different length");
        // Elements are matched in order and carry the array's own key, which also names them in a
        // failure.
        for (size_t i = 0; i < doc.size(); ++i)
            if (!Matches(doc[i], got[i], key, why)) return false;
        return true;
    }
    return doc == got ? true : fail("differs");
}

TEST(CurlSession, DocumentedSessionAnswersAsDocumented) {
    if (std::system("command -v curl > /dev/null 2>&1") != 0) GTEST_SKIP() << "curl is not installed";
    const fs::path source = QEL_SOURCE_DIR;
    const std::string doc = ReadText(source / "docs" / "SERVER.md");
    const std::string script = MarkedBlock(doc, "curl-session");
    const std::vector<std::string> expected = Lines(MarkedBlock(doc, "curl-session-answers"));
    ASSERT_FALSE(script.empty()) << "docs/SERVER.md has no curl-session block";
    // A lower bound, so a block cut short cannot pass by leaving little to compare.
    ASSERT_GE(expected.size(), 8u) << "docs/SERVER.md has no curl-session-answers block";

    std::random_device rd;
    fs::path dir = fs::temp_directory_path() / ("qel-curl-session-" + std::to_string(rd()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before bash reads it. "set -e" turns a failing command into a failed session.
    std::ofstream(dir / "session.sh") << "set -e\n" << script;
    // The block expects the build folder holding bin/qel-server and bin/qel-pack.
    const fs::path build = fs::path(QEL_SERVER_PROGRAM).parent_path().parent_path();
    // Runs from the source root, where relative paths in the block start. A hung session is ended
    // after 120 seconds with a non-zero status, and stderr is kept apart because only stdout is
    // compared.
    const std::string command = "cd '" + source.string() + "' && build='" + build.string() +
                                "' timeout 120 bash '" + (dir / "session.sh").string() + "' > '" +
                                (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'";
    int rc = std::system(command.c_str());
    // Both outputs are read before the folder is removed, and the removal comes before the
    // assertion so that a failed session leaves no folder behind.
    const std::string out = ReadText(dir / "out");
    const std::string err = ReadText(dir / "err");
    std::error_code ec;
    fs::remove_all(dir, ec);
    ASSERT_EQ(rc, 0) << "the session failed\n" << out << "\n" << err;

    const std::vector<std::string> got = Lines(out);
    // Must stop the test on a mismatch, since the loop indexes `got` by positions in `expected`.
    ASSERT_EQ(got.size(), expected.size()) << out;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Passing false turns parse exceptions off; text that is not JSON comes back as a
        // discarded value.
        Json docJson = Json::parse(expected[i], nullptr, false);
        if (docJson.is_discarded()) {  // a header line, compared as written
            EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
            continue;
        }
        Json gotJson = Json::parse(got[i], nullptr, false);
        ASSERT_FALSE(gotJson.is_discarded()) << "line " << i + 1 << " is not JSON: " << got[i];
        EXPECT_EQ(gotJson["code"], 1) << got[i];
        std::string why;
        EXPECT_TRUE(Matches(docJson, gotJson, "", why)) << "line " << i + 1 << " " << why;
    }
}

}  // namespace
}  // namespace QelTest
