// ReadFile, WriteFileAtomic, WriteFile, ReplaceDir and EnsureDir on real files, including a
// write that fails half-way (a file-size limit stands in for a full disk).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/io/Files.h"
#include "tests/engine/io/FileSizeLimit.h"
#include "tests/engine/io/TempDir.h"

namespace Eng {
namespace {

using Test::TempDir;
namespace fs = std::filesystem;

// Counts the direct entries of a folder, hidden ones included, without descending. The tests use
// it to catch leftovers: a temporary file still lying beside the target raises the count above the
// expected number.
int FileCount(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(FilesTest, WriteFileAtomicReplacesContentAndKeepsPermissions) {
    TempDir dir;
    fs::path file = dir / "config.json";
    // The explicit length keeps all four bytes. Built from the pointer alone, the string would end
    // at the zero byte and hold just "a".
    std::string binary("a\0b\xff", 4);
    // With mask 027 a file created with mode 0666 ends up as 0640. The mask belongs to the whole
    // process, so the old one is put back right after the write.
    mode_t oldMask = ::umask(027);
    ASSERT_TRUE(WriteFileAtomic(file, binary));
    ::umask(oldMask);
    EXPECT_EQ(ReadFile(file).value(), binary);
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a new file follows the umask";

    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomic(file, "second"));
    EXPECT_EQ(ReadFile(file).value(), "second");
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Empty content is a valid write: the file stays, and reading it gives an empty value rather
    // than an error.
    ASSERT_TRUE(WriteFileAtomic(file, ""));
    EXPECT_EQ(ReadFile(file).value(), "");
    EXPECT_EQ(FileCount(dir.path()), 1) << "no temporary file is left behind";
}

TEST(FilesTest, FailedWriteLeavesTheOldFileIntact) {
    TempDir dir;
    fs::path file = dir / "config.json";
    ASSERT_TRUE(WriteFileAtomic(file, "old content"));

    // In a child process, limit file sizes so the write fails like on a full disk.
    const int code = Eng::Test::ExitCodeUnderFileSizeLimit(4096, [&] {
        // 1 << 20 is 1048576 bytes against a limit of 4096, so the write cannot complete. This
        // lambda runs in the forked child, where a failed expectation would not reach the parent's
        // test result, hence the exit codes.
        Status s = WriteFileAtomic(file, std::string(1 << 20, 'n'));
        return s.ok() ? 1 : (s.error().find("config.json") != std::string::npos ? 0 : 2);
    });
    EXPECT_EQ(code, 0) << "1: reported success, 2: error does not name the file";
    // The child leaves through _exit, which runs no destructors, so its copy of `dir` is never
    // destroyed and the parent can still inspect the folder.
    EXPECT_EQ(ReadFile(file).value(), "old content");
    EXPECT_EQ(FileCount(dir.path()), 1) << "the temporary file is removed";

    Status missingDir = WriteFileAtomic(dir / "no" / "such" / "file", "x");
    ASSERT_FALSE(missingDir);
    EXPECT_NE(missingDir.error().find("no/such/file"), std::string::npos) << missingDir.error();
}

TEST(FilesTest, ReadFileErrorsNameThePath) {
    TempDir dir;
    auto missing = ReadFile(dir / "absent.txt");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("absent.txt"), std::string::npos);
    auto directory = ReadFile(dir.path());
    ASSERT_FALSE(directory);
    EXPECT_NE(directory.error().find(dir.path().string()), std::string::npos);
}

TEST(FilesTest, ReplaceDirPutsTheFreshFolderInPlaceAndHandsBackTheOldOne) {
    TempDir dir;
    ASSERT_TRUE(EnsureDir(dir / "fresh"));
    ASSERT_TRUE(WriteFile(dir / "fresh/a.txt", "new"));
    // No target yet: the fresh folder just takes the name.
    ASSERT_TRUE(ReplaceDir(dir / "fresh", dir / "out"));
    EXPECT_EQ(ReadFile(dir / "out/a.txt").value(), "new");
    EXPECT_FALSE(fs::exists(dir / "fresh"));
    // A target: it comes back under the fresh folder's name.
    ASSERT_TRUE(EnsureDir(dir / "fresh"));
    ASSERT_TRUE(WriteFile(dir / "fresh/b.txt", "newer"));
    ASSERT_TRUE(ReplaceDir(dir / "fresh", dir / "out"));
    EXPECT_EQ(ReadFile(dir / "out/b.txt").value(), "newer");
    // The folders are exchanged whole, not merged, so the old a.txt must not show up beside b.txt.
    EXPECT_FALSE(fs::exists(dir / "out/a.txt"));
    EXPECT_EQ(ReadFile(dir / "fresh/a.txt").value(), "new");
    // Just "out" and "fresh" remain; a helper folder left over from the exchange would make it
    // three.
    EXPECT_EQ(FileCount(dir.path()), 2);
    // Nothing to put in place: the target stays.
    EXPECT_FALSE(ReplaceDir(dir / "missing", dir / "out"));
    EXPECT_EQ(ReadFile(dir / "out/b.txt").value(), "newer");
    EXPECT_TRUE(SyncFileSystem(dir / "out"));
    EXPECT_TRUE(SyncDir(dir.path()));
    EXPECT_FALSE(WriteFile(dir / "no/such/dir/c.txt", "x"));
}

TEST(FilesTest, EnsureDirCreatesParentsAndRefusesFiles) {
    TempDir dir;
    EXPECT_TRUE(EnsureDir(dir / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(EnsureDir(dir / "a"));
    // The unnamed stream closes at the end of the statement, so the file is on disk before
    // EnsureDir meets it as a parent.
    std::ofstream(dir / "file") << "x";
    Status s = EnsureDir(dir / "file" / "sub");
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("file/sub"), std::string::npos);
}

}  // namespace
}  // namespace Eng
