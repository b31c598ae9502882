// ZipReader and ZipWriter on real archives: round trip of stored and deflated entries,
// deterministic output, extraction with progress, hostile entry names, damaged archives.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/io/Files.h"
#include "engine/io/Zip.h"
#include "tests/engine/io/TempDir.h"

namespace Eng {
namespace {

using Test::TempDir;
namespace fs = std::filesystem;

// Builds archives in temporary directories, opens them with ZipReader and compares entries,
// extracted files and errors. Noise gives the same bytes for the same size and seed, so expected
// content is computed again instead of being kept, and it hardly compresses. WriteSample goes
// through ZipWriter, which must be finished before the file is opened for reading, while WriteRaw
// goes around it for names it would refuse. A failed ASSERT in either helper returns only from the
// helper, not from the test that called it.
std::string Noise(size_t size, unsigned seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

// The archive most tests use: a directory, a deflated text, a stored binary, a nested file.
// With `fromDisk`, one entry is added from a file on disk instead of from memory.
void WriteSample(const fs::path& file, bool fromDisk = false) {
    auto w = ZipWriter::Create(file);
    ASSERT_TRUE(w) << w.error();
    // The order of the entries is relied on elsewhere: the tests look up the directory at index 0,
    // readme.txt at 1 and click.bin at 2.
    ASSERT_TRUE(w->AddDirectory("Sound"));
    fs::path source = file.parent_path() / "readme.source";
    if (fromDisk) {
        ASSERT_TRUE(WriteFileAtomic(source, std::string(5000, 'r')));
        // The file is made 1000 hours old so that a writer that stored its modification time would
        // produce other bytes than the in-memory variant.
        fs::last_write_time(source, fs::file_time_type::clock::now() - std::chrono::hours(1000));
        ASSERT_TRUE(w->AddFileFromDisk("readme.txt", source, true));
    } else {
        ASSERT_TRUE(w->AddFile("readme.txt", std::string(5000, 'r'), true));
    }
    ASSERT_TRUE(w->AddFile("Sound/click.bin", Noise(70000, 1), false));
    // No directory entries are written for a, a/b or a/b/c, so extraction has to create them from
    // the file's name.
    ASSERT_TRUE(w->AddFile("a/b/c/deep.txt", "deep", true));
    ASSERT_TRUE(w->Finish());
}

// An archive written by libzip directly, so names our writer refuses can be stored.
void WriteRaw(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, data] : entries) {
        // The final 0 tells libzip not to take ownership of the buffer. The data is read only in
        // zip_close, so `entries` must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, 0), 0) << name;
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST(ZipTest, WrittenArchiveListsReadsAndExtractsEveryEntry) {
    TempDir dir;
    fs::path file = dir / "res.zip";
    WriteSample(file);

    auto r = ZipReader::Open(file);
    ASSERT_TRUE(r) << r.error();
    const auto& e = r->Entries();
    ASSERT_EQ(e.size(), 4u);
    // The directory was added as "Sound" and is listed with a trailing slash, which is how ZIP
    // marks a directory.
    EXPECT_EQ(e[0].name, "Sound/");
    EXPECT_TRUE(e[0].isDirectory);
    EXPECT_EQ(e[1].name, "readme.txt");
    EXPECT_TRUE(e[1].deflated);
    EXPECT_LT(e[1].compressedSize, e[1].size);
    EXPECT_EQ(e[2].name, "Sound/click.bin");
    EXPECT_FALSE(e[2].deflated);
    EXPECT_EQ(e[2].size, 70000u);
    EXPECT_EQ(r->Read("Sound/click.bin").value(), Noise(70000, 1));
    EXPECT_EQ(r->Read("readme.txt").value(), std::string(5000, 'r'));
    EXPECT_FALSE(r->Read("nothing"));
    // The entry holds 5000 bytes and the limit is 100.
    EXPECT_FALSE(r->Read("readme.txt", 100)) << "entries above the size limit are refused";

    fs::path out = dir / "out";
    fs::create_directories(out);
    std::ofstream(out / "readme.txt") << "older file is overwritten";
    std::vector<float> progress;
    ASSERT_TRUE(r->ExtractAll(out, [&](float f) { progress.push_back(f); }));
    EXPECT_TRUE(fs::is_directory(out / "Sound"));
    EXPECT_EQ(ReadFile(out / "readme.txt").value(), std::string(5000, 'r'));
    EXPECT_EQ(ReadFile(out / "Sound" / "click.bin").value(), Noise(70000, 1));
    EXPECT_EQ(ReadFile(out / "a" / "b" / "c" / "deep.txt").value(), "deep");
    ASSERT_GE(progress.size(), 2u);
    // The last report must be exactly 1, so a sum of rounded fractions that ends just below it
    // would fail.
    EXPECT_EQ(progress.back(), 1.0f);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
    // The first report has to come before the work is done, which rules out a single call at the
    // end.
    EXPECT_LT(progress.front(), 1.0f);

    // The same archive read from memory.
    auto m = ZipReader::OpenMemory(ReadFile(file).value());
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->Read("a/b/c/deep.txt").value(), "deep");
}

TEST(ZipTest, WriterOutputDependsOnlyOnItsEntries) {
    TempDir dir;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // ZIP entries traditionally store local time, so the two archives are written under different
    // time zones to catch a writer that lets the clock or the zone in.
    WriteSample(dir / "one.zip");
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    WriteSample(dir / "two.zip", true);
    ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(ReadFile(dir / "one.zip").value(), ReadFile(dir / "two.zip").value());

    int err = 0;
    zip_t* z = zip_open((dir / "one.zip").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    zip_uint8_t os = 0;
    zip_uint32_t attr = 0;
    // Index 1 is readme.txt, which came from memory here, so its mode can't have been taken from a
    // file on disk.
    ASSERT_EQ(zip_file_get_external_attributes(z, 1, 0, &os, &attr), 0);
    EXPECT_EQ(os, ZIP_OPSYS_UNIX);
    // For Unix entries the upper 16 bits hold the file mode. The mask drops the file type and
    // leaves the permissions.
    EXPECT_EQ((attr >> 16) & 07777, 0644u);
    // zip_discard closes the archive without writing anything back.
    zip_discard(z);

    // An empty archive is still a valid one.
    auto w = ZipWriter::Create(dir / "empty.zip");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->Finish());
    auto r = ZipReader::Open(dir / "empty.zip");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->Entries().empty());
}

TEST(ZipTest, WriterRefusesUnsafeAndDuplicateNames) {
    TempDir dir;
    auto w = ZipWriter::Create(dir / "x.zip");
    ASSERT_TRUE(w);
    for (const char* bad : {"../up", "/abs", "a/../../b", "back\\slash", "", "C:/x"}) {
        EXPECT_FALSE(w->AddFile(bad, "x")) << bad;
    }
    // The refusals above must not spoil the writer: it still takes a good entry, and Finish
    // succeeds at the end.
    ASSERT_TRUE(w->AddFile("once", "x"));
    EXPECT_FALSE(w->AddFile("once", "y"));
    // The name is acceptable here, and the failure comes from the source file that doesn't exist.
    EXPECT_FALSE(w->AddFileFromDisk("fromdisk", dir / "absent"));
    EXPECT_TRUE(w->Finish());
}

TEST(ZipTest, ArchivesWithEntriesLeavingTheRootAreRefusedWhole) {
    for (const char* bad :
         {"../evil.txt", "/tmp/qel-evil-absolute.txt", "ok/../../evil.txt", "a\\..\\..\\evil.txt"}) {
        TempDir dir;
        // The target lies two levels down, so "../evil.txt" would land in dir/root. An entry that
        // did escape through a relative name would still be inside the temporary directory, where
        // the checks below look for it.
        fs::path out = dir / "root" / "inner";
        fs::create_directories(out);
        // The harmless entry comes first. An extractor that checked each name just before writing
        // it would leave first.txt behind, so the empty directory shows that the names are checked
        // before anything is written.
        WriteRaw(dir / "bad.zip", {{"first.txt", "written?"}, {bad, "evil"}});
        auto r = ZipReader::Open(dir / "bad.zip");
        // Opening succeeds even with such names. It is ExtractAll that refuses them.
        ASSERT_TRUE(r) << r.error();
        Status s = r->ExtractAll(out);
        ASSERT_FALSE(s) << bad;
        EXPECT_NE(s.error().find(bad), std::string::npos) << s.error();
        EXPECT_TRUE(fs::is_empty(out)) << "nothing is written from a refused archive";
        EXPECT_FALSE(fs::exists(dir / "root" / "evil.txt"));
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
        EXPECT_FALSE(fs::exists("/tmp/qel-evil-absolute.txt"));
    }

    // A symlink already in the target directory does not carry entries out of it.
    TempDir dir;
    fs::create_directories(dir / "root");
    fs::create_directories(dir / "outside");
    fs::create_symlink(dir / "outside", dir / "root" / "link");
    // The name itself has nothing wrong with it. Only looking at the link on disk shows where the
    // file would end up.
    WriteRaw(dir / "link.zip", {{"link/evil.txt", "evil"}});
    auto r = ZipReader::Open(dir / "link.zip");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ExtractAll(dir / "root"));
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

TEST(ZipTest, DamagedArchivesGiveErrorsNotCrashes) {
    TempDir dir;
    fs::path good = dir / "good.zip";
    {
        auto w = ZipWriter::Create(good);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->AddFile("big.txt", std::string(200000, 'z') + Noise(1000, 3), true));
        ASSERT_TRUE(w->AddFile("raw.bin", Noise(50000, 2), false));
        ASSERT_TRUE(w->Finish());
    }
    std::string bytes = ReadFile(good).value();
    auto r0 = ZipReader::Open(good);
    ASSERT_TRUE(r0);
    // A stored entry appears in the archive byte for byte, so its first 64 bytes are enough to
    // find where its data starts.
    size_t rawData = bytes.find(Noise(50000, 2).substr(0, 64));
    ASSERT_NE(rawData, std::string::npos);

    struct Case {
        const char* name;   // what the case shows
        std::string bytes;  // the damaged archive
    };
    std::string flippedStored = bytes;
    // One byte inside the data changes while sizes and structure stay the same, so the entry's
    // checksum is what gives it away.
    flippedStored[rawData + 100] ^= 0x55;
    std::string flippedDeflated = bytes;
    // The first local header takes 30 bytes plus 7 for "big.txt", so offset 60 lies beyond both.
    flippedDeflated[60] ^= 0x55;
    std::string flippedDeflated2 = bytes;
    for (size_t i = 200; i < 260; ++i) flippedDeflated2[i] = static_cast<char>(0xa5);
    // The end record of a ZIP without a comment is 22 bytes long. Kept alone, it points to a
    // directory of entries that is no longer there.
    for (const Case& c :
         {Case{"truncated", bytes.substr(0, bytes.size() / 2)}, Case{"garbage", Noise(4096, 9)},
          Case{"empty file", ""}, Case{"end record only", bytes.substr(bytes.size() - 22)},
          Case{"stored data changed", flippedStored}, Case{"deflated data changed", flippedDeflated},
          Case{"deflated data overwritten", flippedDeflated2}}) {
        fs::path file = dir / "damaged.zip";
        ASSERT_TRUE(WriteFileAtomic(file, c.bytes));
        fs::path out = dir / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        for (bool fromMemory : {false, true}) {
            auto r = fromMemory ? ZipReader::OpenMemory(c.bytes) : ZipReader::Open(file);
            // Damage may show up on opening or only later when entries are read, and both are
            // accepted. An archive that can't be opened must at least give a message.
            if (!r) {
                EXPECT_FALSE(r.error().empty()) << c.name;
                continue;
            }
            bool allRead = true;
            // Using &= instead of && means that ReadAt is still called for the entries after a
            // failed one.
            for (size_t i = 0; i < r->Entries().size(); ++i) allRead &= r->ReadAt(static_cast<int>(i)).ok();
            Status s = r->ExtractAll(out);
            // At least one of reading and extracting must have failed, or the damage went
            // unnoticed.
            EXPECT_FALSE(allRead && s.ok()) << c.name << (fromMemory ? " (memory)" : " (file)");
        }
    }
    auto missing = ZipReader::Open(dir / "missing.zip");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("missing.zip"), std::string::npos);
}

TEST(ZipTest, ExtractionNeedsAnExistingTargetAndCreatesDirectoryOnlyArchives) {
    TempDir dir;
    {
        auto w = ZipWriter::Create(dir / "dirs.zip");
        ASSERT_TRUE(w);
        // A directory may be added with or without the trailing slash. "Voice" has no entry of its
        // own and must be created for "Voice/ch1".
        ASSERT_TRUE(w->AddDirectory("Music/"));
        ASSERT_TRUE(w->AddDirectory("Voice/ch1"));
        ASSERT_TRUE(w->Finish());
    }
    auto r = ZipReader::Open(dir / "dirs.zip");
    ASSERT_TRUE(r);
    // The target has to exist already. A missing one is reported by name and not created.
    Status missing = r->ExtractAll(dir / "absent");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("absent"), std::string::npos);

    fs::create_directories(dir / "out");
    float last = 0;
    ASSERT_TRUE(r->ExtractAll(dir / "out", [&](float f) { last = f; }));
    EXPECT_TRUE(fs::is_directory(dir / "out" / "Music"));
    EXPECT_TRUE(fs::is_directory(dir / "out" / "Voice" / "ch1"));
    // No entry here has any content, so progress counted in bytes alone would be 0 of 0. The last
    // report must still be 1.
    EXPECT_EQ(last, 1.0f);

    // The flag is set before extraction starts, so ExtractAll has to notice it and return a
    // failure instead of finishing.
    std::atomic<bool> cancel{true};
    WriteSample(dir / "res.zip");
    auto s = ZipReader::Open(dir / "res.zip");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->ExtractAll(dir / "out", {}, &cancel));
}

}  // namespace
}  // namespace Eng
