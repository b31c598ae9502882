// The story file readers: good files load; every kind of bad file takes the failure path
// (logged, previous state kept, false) and never crashes, including what the fuzzer found.
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "DataTestContext.h"
#include "fuzz/DataReadersFuzz.h"
#include "src/data/PackageReader.h"
#include "src/data/RunPieces.h"
#include "tests/engine/io/TempDir.h"

using namespace Qel;
using QelTest::ContextScope;
namespace fs = std::filesystem;

namespace {

// This test's temporary directory, with a way to write a file into it.
struct TempDir : Eng::Test::TempDir {
    TempDir() : Eng::Test::TempDir("data") {}
    fs::path Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out. Binary mode keeps the bytes as given.
        std::ofstream(*this / name, std::ios::binary) << bytes;
        return *this / name;
    }
};

const std::string BASE_JSON = R"({"roles":[{"roleid":1,"rolename":"林夕"}],"scenes":[{"sceneid":2}]})";

TEST(PackageReader, LoadsEncryptedFilesWithTrailingLineBreak) {
    TempDir dir;
    auto base = dir.Write("base.dat", AesEncryptUtil::Encrypt(BASE_JSON, AesEncryptUtil::Key) + "\n");
    std::shared_ptr<JGameDataMaps> maps;
    ASSERT_TRUE(PackageReader::LoadBaseData(base, maps));
    EXPECT_EQ(maps->RoleContainer().TryGetData(1)->rolename, "林夕");

    auto content = dir.Write(
        "c1.dat", AesEncryptUtil::Encrypt(R"([{"conid":1},{"conid":2,"type":1}])", AesEncryptUtil::Key));
    ChapterContent items;
    ASSERT_TRUE(PackageReader::LoadChapterContent(content, items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->type, eConType::Dialogue1);

    JPackConfigInfo cfg;
    cfg.DatVersion = 3;
    cfg.BaseDat = "base.dat";
    // EncryptRecord produces the text that LoadConfig expects, so this is a full write and read of
    // a record.
    auto cfgFile = dir.Write("config.json", PackageReader::EncryptRecord(cfg) + "\n");
    JPackConfigInfo back;
    ASSERT_TRUE(PackageReader::LoadConfig(cfgFile, back));
    // Comparing the JSON covers each written field without needing an equality operator on the
    // record.
    EXPECT_EQ(RecordJson::ToJson(back), RecordJson::ToJson(cfg));

    auto read = dir.Write("read.dat",
                          AesEncryptUtil::Encrypt(R"({"chapters":[{"chapterid":5}]})", AesEncryptUtil::Key));
    std::shared_ptr<JReadDataMaps> readMaps;
    ASSERT_TRUE(PackageReader::LoadReadData(read, readMaps));
    EXPECT_TRUE(readMaps->ChapterContainer().ContainsId(5));
}

TEST(PackageReader, BadFilesTakeTheFailurePath) {
    TempDir dir;
    const std::string good = AesEncryptUtil::Encrypt(BASE_JSON, AesEncryptUtil::Key);
    // The cases fail at different stages: no content, broken Base64, a wrong key, text that is not
    // JSON, JSON cut short, a root that is not an object, and invalid UTF-8. Plain JSON is refused
    // as well, although the tolerant Decrypt lets it through.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"blank", " \n"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"truncated-block", good.substr(0, good.size() - 24) + "===="},
        {"not-base64", "这不是密文"},
        {"plain-json", BASE_JSON},
        {"other-key", AesEncryptUtil::Encrypt(BASE_JSON, AesEncryptUtil::LoginKey)},
        {"not-json", AesEncryptUtil::Encrypt("roles: none", AesEncryptUtil::Key)},
        {"cut-json", AesEncryptUtil::Encrypt(BASE_JSON.substr(0, 20), AesEncryptUtil::Key)},
        {"wrong-kind", AesEncryptUtil::Encrypt("\"text\"", AesEncryptUtil::Key)},
        {"empty-plain", AesEncryptUtil::Encrypt("", AesEncryptUtil::Key)},
        {"bad-utf8",
         AesEncryptUtil::Encrypt("{\"roles\":[{\"rolename\":\"\xff\xfe\"}]}", AesEncryptUtil::Key)},
    };
    for (const auto& c : cases) {
        // A new scope for each case, so that the count of error lines starts at zero.
        ContextScope scope;
        auto path = dir.Write(c.name, c.bytes);
        auto previous = std::make_shared<JGameDataMaps>();
        // Both pointers share one object. If a failing load replaced its target, even with an
        // equal one, the comparison below would show it.
        auto kept = previous;
        EXPECT_FALSE(PackageReader::LoadBaseData(path, kept)) << c.name;
        EXPECT_EQ(kept, previous) << c.name;
        // Checked before the second loader runs on the same path, since that could log a line of
        // its own. It is fatal because the next line reads the first entry.
        ASSERT_EQ(scope.errors.size(), 1u) << c.name;
        EXPECT_NE(scope.errors[0].find(path.string()), std::string::npos) << scope.errors[0];
        // One record stands for the earlier state; a failed load must neither clear the list nor
        // add to it.
        ChapterContent items{std::make_shared<JConInfo>()};
        EXPECT_FALSE(PackageReader::LoadChapterContent(path, items)) << c.name;
        EXPECT_EQ(items.size(), 1u);
    }
    // Members of the wrong kind among records are dropped, never kept as null.
    auto numbers = PackageReader::ParseChapterContent(
        AesEncryptUtil::Encrypt("[1,{\"conid\":2},[3]]", AesEncryptUtil::Key));
    // Of the three members, the number and the nested list are dropped and only the object with
    // conid 2 becomes a record.
    ASSERT_TRUE(numbers.ok());
    ASSERT_EQ(numbers->size(), 1u);
    EXPECT_EQ(numbers->at(0)->conid, 2);
    ContextScope scope;
    std::shared_ptr<JGameDataMaps> none;
    EXPECT_FALSE(PackageReader::LoadBaseData(dir / "missing.dat", none));
    EXPECT_NE(scope.errors.at(0).find("missing.dat"), std::string::npos);
}

// Inputs kept from fuzzing and the seed corpus go through the fuzz target's own checks
// (every reader, write-back round trip): none may crash, and every seed must be accepted.
// Each kept folder holds files: an emptied or lost one would go unnoticed otherwise.
TEST(PackageReader, FuzzFindingsAndSeedsNeverCrash) {
    fs::path root = fs::path(QEL_DATA_FIXTURES) / "fuzz";
    // These two folders are entered with zero files up front. If one of them is missing, nothing
    // raises its count and the last check fails.
    std::map<std::string, int> filesIn = {{"seeds", 0}, {"corpus", 0}};
    // Adds the other direct subfolders at zero too, so an empty one is noticed; try_emplace leaves
    // existing entries alone.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory()) filesIn.try_emplace(entry.path().filename().string(), 0);
    ContextScope scope;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        auto text = PackageReader::ReadText(entry.path());
        ASSERT_TRUE(text.ok());
        // Counts under the first part of the relative path, so a file nested deeper still counts
        // for its top folder.
        ++filesIn[fs::relative(entry.path(), root).begin()->string()];
        bool accepted = QelFuzz::RunDataReaders(reinterpret_cast<const uint8_t*>(text->data()), text->size());
        // Acceptance is required only of files directly in a "seeds" folder. Findings may be
        // refused, as long as the readers survive them.
        if (entry.path().parent_path().filename() == "seeds") {
            EXPECT_TRUE(accepted) << entry.path();
        }
    }
    for (const auto& [folder, files] : filesIn) EXPECT_GT(files, 0) << root / folder;
}

// Plain text of a reading package over a megabyte, so that it is read in pieces.
std::string LargeReadingJson(const std::string& tail, int replies = 8000) {
    // Starts with a field that is not a record list, then spells "replies" with an escaped letter,
    // so key names must be unescaped before they are matched.
    std::string json = "{ \"Extra\" : {\"a\":[1,{\"b\":null}]},\n \"rep\\u006cies\":[";
    for (int i = 1; i <= replies; ++i) {
        // Upper-case "CONID" must match as "conid" does in the last record. The text holds escaped
        // quotes, brackets and a final backslash, which would mislead a splitter that ignores
        // strings.
        json += R"({"CONID":)" + std::to_string(i) + R"(,"cont":"第)" + std::to_string(i) +
                R"(句\n\"引号\"]}[{\\","voices":["v/)" + std::to_string(i) +
                R"(.ogg",null],"skyinfo":null,)" + R"("optionlist":[{"opid":)" + std::to_string(i) +
                R"(,"title":"推开门"},null]},)";
        // After every 500th record come four members that are not objects. They are dropped, so
        // they do not change the record count.
        if (i % 500 == 0) json += " null , 7 , [1,2] , \"x\" ,\n";
    }
    // The closing record has no comma after it and brings the count to replies + 1. "branchs" then
    // appears twice in different case, to check that the later list wins.
    json += R"({"conid":)" + std::to_string(replies + 1) +
            R"(}], "branchs":[{"branchid":1}], "BRANCHS":[{"branchid":9,"chapterids":[3,4]}],)";
    json += R"("chapterstruct":[)";
    for (int c = 1; c <= 300; ++c)
        json += R"({"chapterid":)" + std::to_string(c) + R"(,"nodelist":[{"conid":1},null,{"conid":2}]},)";
    // The repeated "chapters" ends as null, which must leave the list empty. The tail goes in just
    // before the closing brace, so callers can add a member or a fault there.
    json += R"({"chapterid":301}], "chapters":[{"chapterid":1}], "chapters":null)" + tail + "}";
    return json;
}

TEST(PackageReader, LargePlainTextsReadLikeTheWholeTreeReader) {
    // Several megabytes: the text is also indexed by several threads.
    std::string json = LargeReadingJson("", 30000);
    ASSERT_GT(json.size(), 4u << 20);
    auto whole = RecordJson::FromJson<JReadDataMaps>(json);  // an unpadded view: one document tree
    ASSERT_TRUE(whole.ok()) << whole.error();
    std::string plain = json;
    // The spare capacity is what lets the text be read in pieces; the same text without it takes
    // the single-tree path above.
    plain.reserve(plain.size() + RecordJson::PADDING);
    JReadDataMaps pieces;
    ASSERT_TRUE(PackageReader::ParsePlain(plain, pieces).ok());
    EXPECT_TRUE(plain.empty());  // the text is freed once read
    EXPECT_EQ(RecordJson::ToJson(pieces), RecordJson::ToJson(*whole));
    ASSERT_EQ(pieces.replies.size(), 30001u);
    // Ids start at 1 and the first dropped members come after record 500, so index 41 holds id 42.
    EXPECT_EQ(pieces.replies[41]->conid, 42);
    EXPECT_EQ(pieces.replies[41]->cont, "第42句\n\"引号\"]}[{\\");
    // A null among strings is kept as an empty string, while the null in the option list below is
    // dropped.
    EXPECT_EQ(pieces.replies[41]->voices, (std::vector<std::string>{"v/42.ogg", ""}));
    EXPECT_EQ(pieces.replies[41]->optionlist.size(), 1u);
    ASSERT_EQ(pieces.branchs.size(), 1u);
    EXPECT_EQ(pieces.branchs[0]->branchid, 9);
    EXPECT_TRUE(pieces.chapters.empty());
    ASSERT_EQ(pieces.chapterstruct.size(), 301u);
    EXPECT_EQ(pieces.chapterstruct[299]->nodelist.size(), 2u);
}

TEST(PackageReader, LargeFilesLoadLikeTheirTexts) {
    // Large files are read by several threads; a truncated one still fails.
    TempDir dir;
    std::string file = AesEncryptUtil::Encrypt(LargeReadingJson("", 30000), AesEncryptUtil::Key) + "\n";
    ASSERT_GT(file.size(), 4u << 20);
    auto path = dir.Write("read.dat", file);
    std::shared_ptr<JReadDataMaps> loaded;
    ASSERT_TRUE(PackageReader::LoadReadData(path, loaded));
    // Takes the same cipher text from memory, so a difference would point to the reading of the
    // file.
    auto parsed = PackageReader::ParseReadData(file);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(RecordJson::ToJson(*loaded), RecordJson::ToJson(**parsed));
    EXPECT_EQ(loaded->replies.size(), 30001u);
    // Removes the line break and 999 cipher characters. As 999 is not a multiple of four, the last
    // Base64 group is left incomplete.
    auto cut = dir.Write("cut.dat", file.substr(0, file.size() - 1000));
    // The target still holds the good load; its record count afterwards shows that the failure
    // left it alone.
    EXPECT_FALSE(PackageReader::LoadReadData(cut, loaded));
    EXPECT_EQ(loaded->replies.size(), 30001u);
}

TEST(PackageReader, LargeFilesOnOneCoreLoadOnOneThreadAlike) {
    // A process held to one core starts no helper threads, and loads the same records.
    TempDir dir;
    std::string file = AesEncryptUtil::Encrypt(LargeReadingJson("", 30000), AesEncryptUtil::Key) + "\n";
    auto path = dir.Write("read.dat", file);
    std::shared_ptr<JReadDataMaps> everyCore, oneCore;
    // Loaded before the process is held to one core, as the result to compare with.
    ASSERT_TRUE(PackageReader::LoadReadData(path, everyCore));
    cpu_set_t saved, one;
    // Keeps the present mask so that it can be put back; pid 0 means the calling thread.
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    CPU_ZERO(&one);
    // Takes the first core that the mask allows, since a restricted environment may not include
    // core 0.
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &saved)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Only sampled here and checked after the mask is restored. A fatal assert in between would
    // leave the later tests held to one core.
    const unsigned threads = PieceThreads();
    const bool loaded = PackageReader::LoadReadData(path, oneCore);
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(threads, 1u);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(RecordJson::ToJson(*oneCore), RecordJson::ToJson(*everyCore));
    // With the mask restored, the count is again the number of allowed cores, up to the cap.
    EXPECT_EQ(PieceThreads(), std::min<unsigned>(CPU_COUNT(&saved), MAX_PIECE_THREADS));
}

TEST(PackageReader, LargePlainTextsWithAnyFaultFail) {
    std::string good = LargeReadingJson("");
    std::string brokenMember = good;
    // Turns the comma after the id into a blank. Length and brackets stay the same, so only
    // parsing that record can reveal the fault.
    brokenMember.replace(brokenMember.find(R"({"CONID":77,)"), 12, R"({"CONID":77 )");
    std::string badDropped = good;
    // Breaks a member that would be dropped anyway: dropped members must still be valid JSON.
    badDropped.replace(badDropped.find(" 7 ,"), 4, " tru ,");
    std::string missingComma = good;
    // Removes the comma between records 76 and 77. Both records are sound by themselves, so the
    // fault lies only in the text between them.
    missingComma.replace(missingComma.find(R"(]},{"CONID":77,)"), 3, "]}");
    const std::string bad[] = {LargeReadingJson(R"(,"Extra":[1,})"),
                               LargeReadingJson(",\"x\":nul"),
                               LargeReadingJson(","),
                               LargeReadingJson(R"(,"x":"open)"),
                               missingComma,
                               good + " {}",
                               good.substr(0, good.size() - 1),
                               brokenMember,
                               badDropped};
    for (const auto& text : bad) {
        std::string plain = text;
        // Gives the text the padding that reading in pieces needs, so the faults meet that reader
        // and not only the tree reader.
        plain.reserve(plain.size() + RecordJson::PADDING);
        JReadDataMaps maps;
        maps.chapters.push_back(std::make_shared<JChapterMap>());
        // Prints the last 40 characters on failure, where the added tails can be seen.
        EXPECT_FALSE(PackageReader::ParsePlain(plain, maps).ok()) << text.substr(text.size() - 40);
        EXPECT_EQ(maps.chapters.size(), 1u);                           // the target is kept
        EXPECT_FALSE(RecordJson::FromJson<JReadDataMaps>(text).ok());  // and the tree reader agrees
    }
}

}  // namespace
