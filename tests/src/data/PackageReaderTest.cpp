// The story file readers: good files load; every kind of bad file takes the failure path
// (logged, previous state kept, false) and never crashes, including what the fuzzer found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DataTestContext.h"
#include "fuzz/DataReadersFuzz.h"
#include "src/data/PackageReader.h"

using namespace Qel;
using QelTest::ContextScope;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("qel-data-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(reinterpret_cast<uintptr_t>(this)));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    fs::path Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return path / name;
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
    auto cfgFile = dir.Write("config.json", PackageReader::EncryptRecord(cfg) + "\n");
    JPackConfigInfo back;
    ASSERT_TRUE(PackageReader::LoadConfig(cfgFile, back));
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
        ContextScope scope;
        auto path = dir.Write(c.name, c.bytes);
        auto previous = std::make_shared<JGameDataMaps>();
        auto kept = previous;
        EXPECT_FALSE(PackageReader::LoadBaseData(path, kept)) << c.name;
        EXPECT_EQ(kept, previous) << c.name;
        ASSERT_EQ(scope.errors.size(), 1u) << c.name;
        EXPECT_NE(scope.errors[0].find(path.string()), std::string::npos) << scope.errors[0];
        ChapterContent items{std::make_shared<JConInfo>()};
        EXPECT_FALSE(PackageReader::LoadChapterContent(path, items)) << c.name;
        EXPECT_EQ(items.size(), 1u);
    }
    // Members of the wrong kind among records are dropped, never kept as null.
    auto numbers = PackageReader::ParseChapterContent(
        AesEncryptUtil::Encrypt("[1,{\"conid\":2},[3]]", AesEncryptUtil::Key));
    ASSERT_TRUE(numbers.ok());
    ASSERT_EQ(numbers->size(), 1u);
    EXPECT_EQ(numbers->at(0)->conid, 2);
    ContextScope scope;
    std::shared_ptr<JGameDataMaps> none;
    EXPECT_FALSE(PackageReader::LoadBaseData(dir.path / "missing.dat", none));
    EXPECT_NE(scope.errors.at(0).find("missing.dat"), std::string::npos);
}

// Inputs kept from fuzzing and the seed corpus go through the fuzz target's own checks
// (every reader, write-back round trip): none may crash, and every seed must be accepted.
TEST(PackageReader, FuzzFindingsAndSeedsNeverCrash) {
    fs::path root = QEL_DATA_FIXTURES;
    ASSERT_TRUE(fs::exists(root / "fuzz" / "seeds")) << root;
    int files = 0;
    ContextScope scope;
    for (const auto& entry : fs::recursive_directory_iterator(root / "fuzz")) {
        if (!entry.is_regular_file()) continue;
        auto text = PackageReader::ReadText(entry.path());
        ASSERT_TRUE(text.ok());
        ++files;
        bool accepted = QelFuzz::RunDataReaders(reinterpret_cast<const uint8_t*>(text->data()), text->size());
        if (entry.path().parent_path().filename() == "seeds") EXPECT_TRUE(accepted) << entry.path();
    }
    EXPECT_GT(files, 6);
}

}  // namespace
