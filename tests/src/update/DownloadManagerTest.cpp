// The download manager against fault servers and real archives: skipping complete files,
// resuming with a Range, failures that end the pass, the streamed MD5, and unpacking.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/io/Crypto.h"
#include "src/core/EventRes.h"
#include "src/core/EventUI.h"
#include "src/core/ManagerID.h"
#include "src/core/MsgCenter.h"
#include "src/update/DownloadManager.h"
#include "src/update/FileUtilHelper.h"
#include "tests/engine/io/TestHttpServer.h"
#include "tests/src/update/UpdateTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;
namespace fs = std::filesystem;

// The result depends on n and seed alone, so a test can build the same bytes for the server, the
// disk and the comparison. With seed 7 the first values are 119, 250 and 125 (381 & 0xff). The i /
// 251 term keeps the pattern from repeating every 256 bytes, so a piece put at the wrong offset
// shows up as a difference.
std::string Bytes(size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + i / 251) & 0xff);
    return s;
}

class DownloadManagerTest : public UpdateTestScene {
protected:
    // Waits on either outcome, so a failed pass ends the wait at once and the test then checks
    // which answer came. The counts add up over a test, so a second pass needs
    // answers.seen.clear() first.
    bool PassEnded() {
        return answers.Count(EventUI::UIDownloadDone) + answers.Count(EventUI::UIDownloadFail) > 0;
    }
    Eng::Test::TestHttpServer server;
};

TEST_F(DownloadManagerTest, ManagerIsCreatedByTheFirstMessageOfItsBlock) {
    EXPECT_EQ(MsgCenter::Instance().ReceiverCount(EventRes::StartDownload), 0);
    // An empty list has nothing to fetch and is answered inside the call, so this test needs
    // neither content on the server nor a wait.
    SendDownload({});
    EXPECT_EQ(MsgCenter::Instance().ReceiverCount(EventRes::StartDownload), 1);
    // Only a download message was sent, yet both unpacking messages gain a receiver too: the
    // manager registers for its whole block at once.
    EXPECT_EQ(MsgCenter::Instance().ReceiverCount(EventRes::UnZipFromAsset), 1);
    EXPECT_EQ(MsgCenter::Instance().ReceiverCount(EventRes::UnZipFromSDCard), 1);
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 1) << "the first message itself is handled";
}

TEST_F(DownloadManagerTest, AllFilesPresentSendsNoRequestAndSucceedsAtOnce) {
    const std::string a = Bytes(1000), b = Bytes(2000, 3);
    Write(Cache() + "a.zip", a);
    Write(Cache() + "sub/b.zip", b);
    // Both records are built from the very bytes written above, so the files on disk count as
    // complete, also the one in a subfolder.
    SendDownload({Record("a.zip", server.Url("/a.zip"), a, eResPType::Res),
                  Record("sub/b.zip", server.Url("/b.zip"), b, eResPType::Dat)});
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 1) << "success in the same call";
    EXPECT_EQ(answers.Count(EventUI::UIDownloadProgress), 0);
    // The answer has already come; this second gives a stray request time to reach the server
    // before the count is checked.
    RunFor(1);
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_TRUE(Logged("文件已经存在，跳过下载"));
    EXPECT_TRUE(Logged("下载完毕，发送下载完毕信号:UIDownloadDone"));
}

TEST_F(DownloadManagerTest, FortyPercentTemporaryFileResumesWithRangeAndProgressAboveIt) {
    const std::string body = Bytes(500000);
    // Multiplying before dividing keeps the integer result exact: 500000 * 4 / 10 = 200000, so the
    // request below must carry "bytes=200000-".
    const size_t have = body.size() * 4 / 10;
    server.SetContent("/big.zip", body);
    Write(Cache() + "temp_big.zip", body.substr(0, have));
    SendDownload({Record("big.zip", server.Url("/big.zip"), body, eResPType::Res)});
    ASSERT_TRUE(RunUntil([&] { return PassEnded(); }));

    ASSERT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(server.Requests()[0].Header("Range"), "bytes=" + std::to_string(have) + "-");
    auto progress = answers.Of(EventUI::UIDownloadProgress);
    ASSERT_FALSE(progress.empty());
    for (const auto& p : progress) {
        // The 200000 bytes on disk are 0.4 of the file, so a report sent after new data is above
        // that. Counting only the new bytes would start near 0.
        EXPECT_GT(p.progress, 0.4f) << "every report counts the bytes already there";
        // position is the index of the file in the list, counted from 0, while total is the number
        // of files.
        EXPECT_EQ(p.position, 0);
        EXPECT_EQ(p.total, 1);
        EXPECT_EQ(p.tip, "");
    }
    EXPECT_FLOAT_EQ(progress.back().progress, 1.0f);
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 1);
    // Comparing the whole content, not only the size, shows that the new bytes were joined to the
    // old ones at the right place.
    EXPECT_EQ(Read(Cache() + "big.zip"), body);
    EXPECT_FALSE(fs::exists(Cache() + "temp_big.zip"));
}

TEST_F(DownloadManagerTest, SecondOfThreeFailsWithOneErrorAndNoThirdAttempt) {
    const std::string a = Bytes(3000), c = Bytes(3000, 5);
    server.SetContent("/a.zip", a);
    server.SetContent("/c.zip", c);
    // No content is set for /missing.zip, so the server answers 404 for the second record. The
    // third has valid content and would succeed if it were tried.
    SendDownload({Record("a.zip", server.Url("/a.zip"), a, eResPType::Res),
                  Record("b.zip", server.Url("/missing.zip"), Bytes(10), eResPType::Dat),
                  Record("c.zip", server.Url("/c.zip"), c, eResPType::Hdd)});
    ASSERT_TRUE(RunUntil([&] { return PassEnded(); }));
    // Runs well past the half second that follows a file, so a wrongly started third download
    // would show in the request count.
    RunFor(2);

    EXPECT_EQ(server.RequestCount(), 2) << "no attempt on the third file";
    ASSERT_EQ(answers.Count(EventUI::UIDownloadFail), 1);
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 0);
    const auto fail = answers.Of(EventUI::UIDownloadFail)[0];
    EXPECT_EQ(fail.error, "HTTP 404");
    // The list still holds a.zip, which is already finished. Sending it again is cheap, because a
    // complete file is skipped without a request.
    EXPECT_EQ(fail.downData.size(), 3u) << "the whole list travels back for the retry";
    EXPECT_EQ(Read(Cache() + "a.zip"), a);
    EXPECT_EQ(Read(Cache() + "temp_b.zip"), "") << "the error page is not written into the partial file";
    EXPECT_FALSE(fs::exists(Cache() + "c.zip"));
    EXPECT_TRUE(Logged("下载文件报错:\nHTTP 404，url:" + server.Url("/missing.zip")));
    EXPECT_TRUE(Logged("下载文件不完整或者下载出错了"));
}

TEST_F(DownloadManagerTest, ConnectionDroppedHalfWayKeepsThePartAndTheRetryResumesIt) {
    const std::string body = Bytes(200000);
    server.SetContent("/cut.zip", body);
    // The server stops after 100000 of the 200000 bytes, which leaves exactly the first half in
    // the temporary file.
    server.SetCutAfter("/cut.zip", 100000);
    auto rec = Record("cut.zip", server.Url("/cut.zip"), body, eResPType::Res);
    SendDownload({rec});
    ASSERT_TRUE(RunUntil([&] { return PassEnded(); }));
    ASSERT_EQ(answers.Count(EventUI::UIDownloadFail), 1);
    EXPECT_FALSE(answers.Of(EventUI::UIDownloadFail)[0].error.empty());
    EXPECT_EQ(Read(Cache() + "temp_cut.zip"), body.substr(0, 100000));

    // A limit of -1 lifts the cut, so the second pass can receive the rest.
    server.SetCutAfter("/cut.zip", -1);
    // Without this the failure of the first pass would still be counted, and PassEnded would be
    // true before the retry had done anything.
    answers.seen.clear();
    SendDownload({rec});
    ASSERT_TRUE(RunUntil([&] { return PassEnded(); }));
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 1);
    // The first pass left its own request in the list, so the retry is the last one. It starts at
    // offset 100000, the length of the part that was kept.
    EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=100000-");
    EXPECT_EQ(Read(Cache() + "cut.zip"), body);
}

TEST_F(DownloadManagerTest, ServerIgnoringRangeMakesTheFileLongerThanExpected) {
    // The MD5 check of the update screen rejects such a file (UIDownResPanelTest).
    const std::string body = Bytes(10000);
    server.SetContent("/r.zip", body);
    // The server now sends all 10000 bytes although the request asks for the rest from 4000, and
    // they are appended to the part on disk: 4000 + 10000 = 14000.
    server.SetIgnoreRanges(true);
    Write(Cache() + "temp_r.zip", body.substr(0, 4000));
    SendDownload({Record("r.zip", server.Url("/r.zip"), body, eResPType::Res)});
    ASSERT_TRUE(RunUntil([&] { return PassEnded(); }));
    // The manager reports success in spite of the extra bytes, so its answer alone does not prove
    // that the content is right.
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 1);
    EXPECT_EQ(Read(Cache() + "r.zip").size(), body.size() + 4000);
}

TEST_F(DownloadManagerTest, TemporaryFileOfTheFullSizeIsTakenWithoutARequest) {
    const std::string body = Bytes(5000);
    // All 5000 bytes are there, only under the temporary name. A Range starting at 5000 would lie
    // past the end of the file, so the manager finishes without asking the server.
    Write(Cache() + "temp_full.zip", body);
    SendDownload({Record("full.zip", server.Url("/full.zip"), body, eResPType::Res)});
    ASSERT_TRUE(RunUntil([&] { return PassEnded(); }));
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_EQ(Read(Cache() + "full.zip"), body);
    // Unlike a file already under its final name, this one does produce a progress report, and it
    // stands at the full value.
    EXPECT_FLOAT_EQ(answers.Of(EventUI::UIDownloadProgress).back().progress, 1.0f);
}

TEST_F(DownloadManagerTest, EachDownloadedFileIsFollowedByHalfASecond) {
    const std::string a = Bytes(100), b = Bytes(100, 9);
    server.SetContent("/a.zip", a);
    server.SetContent("/b.zip", b);
    SendDownload({Record("a.zip", server.Url("/a.zip"), a, eResPType::Res),
                  Record("b.zip", server.Url("/b.zip"), b, eResPType::Dat)});
    // Two pauses of 0.5 s put the end at 1.0 s at the earliest. Checking at 0.9 s and again at 1.2
    // s leaves about 0.2 s for the two transfers.
    RunFor(0.9f);
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 0) << "two files, two pauses of 0.5 s";
    RunFor(0.3f);
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 1);
}

TEST_F(DownloadManagerTest, ArchiveNameLeavingTheFilesCacheFailsThePassWithoutARequest) {
    // The files cache lies two levels below mData, so this name would resolve to mData /
    // "outside.zip", the path checked at the end. The pass must fail before any request is made.
    SendDownload({Record("../../outside.zip", server.Url("/a.zip"), "abc", eResPType::Res)});
    ASSERT_TRUE(RunUntil([&] { return PassEnded(); }));
    ASSERT_EQ(answers.Count(EventUI::UIDownloadFail), 1);
    EXPECT_NE(answers.Of(EventUI::UIDownloadFail)[0].error.find("../../outside.zip"), std::string::npos);
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_FALSE(fs::exists(mData / "outside.zip"));
}

// The first row has the old word in both the host and the file name, so replacing one occurrence
// is not enough. The last row has a new word longer than the old one: three letters a become six
// letters b, which fails if the search position is not moved on correctly after a replacement.
TEST(DownloadUrlRewriteTest, ReplacesEveryOccurrenceOfTheOldWordOnly) {
    struct Case {
        const char* url;
        const char* oldWord;
        const char* newWord;
        const char* expected;
    } cases[] = {
        {"http://old.example/files/old.zip", "old", "new", "http://new.example/files/new.zip"},
        {"http://cdn.example/a.zip", "old", "new", "http://cdn.example/a.zip"},
        {"http://cdn.example/a.zip", "", "new", "http://cdn.example/a.zip"},
        {"http://aaa/", "a", "bb", "http://bbbbbb/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadManager::RewriteUrl(c.url, c.oldWord, c.newWord), c.expected);
}

TEST_F(DownloadManagerTest, FileMd5IsLowerCaseHexOrEmptyWhenUnreadable) {
    const std::string body = Bytes(3 << 20);  // several read buffers
    Write(mRoot / "f.bin", body);
    // The streamed digest must equal the one computed over the whole string at once, so a mistake
    // at a buffer boundary would show here.
    EXPECT_EQ(FileUtilHelper::GetFileMd5((mRoot / "f.bin").string()), Eng::Crypto::Md5Hex(body));
    Write(mRoot / "empty.bin", "");
    // A file without content still has a full digest, which lets a caller tell it from a file that
    // cannot be read.
    EXPECT_EQ(FileUtilHelper::GetFileMd5((mRoot / "empty.bin").string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(FileUtilHelper::GetFileMd5((mRoot / "none.bin").string()), "");
    EXPECT_TRUE(Logged("none.bin"));
}

// [SECTION] Unpacking

class UnZipTest : public UpdateTestScene {
protected:
    // Each archive sends its own done answer, unlike a download pass with its single one, so the
    // caller says how many to wait for. With archives = 2 the wait ends at the second done answer
    // or at the first error.
    bool PassEnded(int archives = 1) {
        return answers.Count(EventUI::UIUnZipResDone) >= archives ||
               answers.Count(EventUI::UIUnZipResError) > 0;
    }
};

TEST_F(UnZipTest, ArchivesAreUnpackedInOrderWithProgressAndDeletedAfterwards) {
    // The archives lie in the same folder they are unpacked into, so deleting them must leave the
    // unpacked files beside them alone.
    const std::string first = Cache() + "one.zip", second = Cache() + "two.zip";
    Write(first, Zip({{"Read/a.txt", "alpha"}, {"b.txt", std::string(100000, 'b')}}));
    Write(second, Zip({{"Read/c.txt", "gamma"}}));
    SendUnZip({first, second}, Cache());
    ASSERT_TRUE(RunUntil([&] { return PassEnded(2); }));

    auto done = answers.Of(EventUI::UIUnZipResDone);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].position, 0);
    EXPECT_EQ(done[1].position, 1);
    EXPECT_EQ(done[1].toast, 2);
    auto progress = answers.Of(EventUI::UIUnZipProgress);
    ASSERT_FALSE(progress.empty());
    // The first report belongs to the first archive and the last report to the second, which shows
    // that the archives are handled in list order.
    EXPECT_EQ(progress.front().tip, "包0");
    EXPECT_EQ(progress.back().tip, "包1");
    EXPECT_EQ(progress.back().total, 2);
    EXPECT_FLOAT_EQ(progress.back().progress, 1.0f);
    EXPECT_EQ(Read(Cache() + "Read/a.txt"), "alpha");
    EXPECT_EQ(Read(Cache() + "Read/c.txt"), "gamma");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(Logged("开始解压第1个"));
    EXPECT_TRUE(Logged("解压完成第1个"));
    EXPECT_TRUE(Logged("正常解压完毕,手动执行1"));
}

TEST_F(UnZipTest, ArchiveOfDirectoriesOnlyMakesTheDirectoriesAndCompletes) {
    const std::string zip = Cache() + "dirs.zip";
    // Names ending in a slash are directory entries. The archive holds no file data at all, so
    // completion must not depend on a file having been written.
    Write(zip, Zip({{"Sound/", ""}, {"Read/pics/", ""}}));
    SendUnZip({zip}, Cache(), false);
    ASSERT_TRUE(RunUntil([&] { return PassEnded(); }));
    EXPECT_EQ(answers.Count(EventUI::UIUnZipResDone), 1);
    EXPECT_TRUE(fs::is_directory(Cache() + "Sound"));
    EXPECT_TRUE(fs::is_directory(Cache() + "Read/pics"));
    EXPECT_TRUE(fs::exists(zip)) << "kept when DelOriZip is false";
}

TEST_F(UnZipTest, MissingTargetDirectoryFailsAtOnce) {
    const std::string zip = Cache() + "x.zip";
    Write(zip, Zip({{"a.txt", "a"}}));
    // This directory is never created. The manager must report that instead of creating it.
    const std::string target = (mRoot / "nowhere").string();
    SendUnZip({zip}, target);
    // There is no wait before this check, because the error is sent before SendUnZip returns.
    ASSERT_EQ(answers.Count(EventUI::UIUnZipResError), 1) << "in the same call";
    EXPECT_EQ(answers.Of(EventUI::UIUnZipResError)[0].error, "解压目标目录: " + target + " 不存在!");
    EXPECT_TRUE(Logged("解压目标不存在:" + target));
    EXPECT_TRUE(fs::exists(zip));
}

TEST_F(UnZipTest, FailuresEndThePassAndLeaveTheRestAlone) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* errorPart;
    } cases[] = {
        {"damaged archive", std::string(500, 'x'), "获取文件失败: "},
        {"entry leaving the target", Zip({{"ok.txt", "fine"}, {"../evil.txt", "evil"}}), "refused archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The error of the previous case would otherwise end the next wait immediately.
        answers.seen.clear();
        const std::string bad = Cache() + "bad.zip", after = Cache() + "after.zip";
        Write(bad, c.bytes);
        // A valid archive behind the bad one: if the pass went on after the error, after.txt would
        // appear.
        Write(after, Zip({{"after.txt", "never"}}));
        SendUnZip({bad, after}, Cache());
        ASSERT_TRUE(RunUntil([&] { return PassEnded(); }));
        // Gives a wrongly continued pass time to unpack the second archive before the checks.
        RunFor(0.5f);
        ASSERT_EQ(answers.Count(EventUI::UIUnZipResError), 1);
        EXPECT_EQ(answers.Count(EventUI::UIUnZipResDone), 0);
        EXPECT_EQ(answers.Of(EventUI::UIUnZipResError)[0].position, 0);
        EXPECT_NE(answers.Of(EventUI::UIUnZipResError)[0].error.find(c.errorPart), std::string::npos)
            << answers.Of(EventUI::UIUnZipResError)[0].error;
        // In the second case ok.txt stands before the bad entry, so its absence shows that the
        // names are checked before the first entry is written.
        EXPECT_FALSE(fs::exists(Cache() + "ok.txt")) << "a refused archive writes nothing";
        // The target is the cache folder inside CS, so "../evil.txt" would land one level up, in
        // CS itself.
        EXPECT_FALSE(fs::exists(mRoot / "data" / "CS" / "evil.txt"));
        EXPECT_FALSE(fs::exists(Cache() + "after.txt")) << "the next archive is not unpacked";
        EXPECT_TRUE(fs::exists(bad)) << "a failed archive is not deleted";
    }
}

}  // namespace
}  // namespace QelTest
