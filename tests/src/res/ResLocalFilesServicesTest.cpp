// The local-file service: kinds, transport failures with the key replaced by the path,
// no callback for Default or an unusable clip, the 5 s time-out, and several files.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "ResTestEnv.h"
#include "TestAudioFiles.h"
#include "engine/gfx/Texture.h"
#include "engine/media/AudioClip.h"
#include "engine/media/SkeletonBundle.h"
#include "src/core/IResLocalFiles.h"
#include "src/core/MainContainer.h"
#include "src/res/ResLocalFilesServices.h"

namespace QelTest {
namespace {

using namespace Qel;

class ResLocalFilesServicesTest : public ResTestEnv {
protected:
    // Requests one file and steps until the callback ran (or `frames` passed).
    int Request(eFileType type, const std::string& key, const std::string& path,
                std::pair<std::string, ResAsset>& out, int frames = 30) {
        // The callback holds this counter and `out` by reference, so a slow answer needs a
        // `frames` value large enough for it to arrive before Request returns.
        int calls = 0;
        MsgResSingleFileInfo info;
        info.FileType = type;
        info.ReqInfo = {key, path};
        info.SingleResCallBack = [&](std::pair<std::string, ResAsset> r) {
            out = std::move(r);
            ++calls;
        };
        mService.GetSingleLocalFile(std::move(info));
        // The result is ignored on purpose: running out of frames leaves `calls` at 0, which is
        // what the tests for silence expect.
        StepUntil([&] { return calls > 0; }, frames);
        mApp->Step(3);  // a second callback would show here
        return calls;
    }
    ResLocalFilesServices mService;  // the service under test
};

TEST_F(ResLocalFilesServicesTest, LoadsTextAndTextureByKey) {
    const auto txt = WriteDownloaded("conf/a.json", "{\"a\":1}");
    const auto png = WriteDownloaded("pic/p.png", PngBytes(3, 5));
    std::pair<std::string, ResAsset> r;
    ASSERT_EQ(Request(eFileType::Text, "cfg", "file://" + txt.string(), r), 1);
    EXPECT_EQ(r.first, "cfg");
    ASSERT_TRUE(r.second.As<std::string>());
    EXPECT_EQ(*r.second.As<std::string>(), "{\"a\":1}");
    ASSERT_EQ(Request(eFileType::Texture, "pic", "file://" + png.string(), r), 1);
    EXPECT_EQ(r.first, "pic");
    ASSERT_TRUE(r.second.As<Eng::Texture>());
    // The sides differ, 3 wide and 5 high, so a texture with its sides swapped would report 3
    // here.
    EXPECT_EQ(r.second.As<Eng::Texture>()->Height(), 5);
}

TEST_F(ResLocalFilesServicesTest, MissingFileCallsBackWithThePathAndNoObject) {
    const std::string path = "file://" + (mData / "none.txt").string();
    // The pair starts with a stale key and object, so the checks below pass only if the callback
    // really replaced both.
    std::pair<std::string, ResAsset> r{"x", ResAsset(std::make_shared<std::string>("stale"))};
    ASSERT_EQ(Request(eFileType::Text, "key1", path, r), 1);
    EXPECT_EQ(r.first, path);
    EXPECT_TRUE(r.second.Empty());
    // The result carries the path in place of the key, so the log line is where the two can still
    // be matched.
    EXPECT_TRUE(Logged("  key==key1  Value==" + path));
    EXPECT_TRUE(Logged("error=="));
}

TEST_F(ResLocalFilesServicesTest, DefaultTypeAndUnusableClipNeverCallBack) {
    const auto txt = WriteDownloaded("a.txt", "x");
    std::pair<std::string, ResAsset> r;
    // The file exists, so the missing callback is due to the type and not to a failed read.
    EXPECT_EQ(Request(eFileType::Default, "k", "file://" + txt.string(), r), 0);
    EXPECT_TRUE(Logged("未设定所获取文件类型Default"));
    const auto bad = WriteDownloaded("bad.ogg", "not audio at all");
    EXPECT_EQ(Request(eFileType::Audio, "clip", "file://" + bad.string(), r), 0);
    EXPECT_TRUE(Logged("加载的文件有问题+clip   file://" + bad.string()));
}

TEST_F(ResLocalFilesServicesTest, AudioClipLoads) {
    const auto wav = WriteDownloaded("v/a.wav", WavBytes(0.25f));
    std::pair<std::string, ResAsset> r;
    ASSERT_EQ(Request(eFileType::Audio, "voice", "file://" + wav.string(), r), 1);
    EXPECT_EQ(r.first, "voice");
    EXPECT_TRUE(r.second.As<Eng::AudioClip>());
}

TEST_F(ResLocalFilesServicesTest, BundleBytesGiveTheSkeletonObject) {
    // The content is a ZIP whatever the ending of the name says.
    const auto zip = WriteDownloaded("roles/r1.unity3di", BundleBytes());
    std::pair<std::string, ResAsset> r;
    ASSERT_EQ(Request(eFileType::SpineObj, "role", "file://" + zip.string(), r), 1);
    EXPECT_EQ(r.first, "role");
    auto obj = r.second.As<Eng::SkeletonBundle>();
    ASSERT_TRUE(obj);
    EXPECT_TRUE(obj->data);
}

TEST_F(ResLocalFilesServicesTest, SilentServerTimesOutAfterFiveSeconds) {
    // A listener that accepts and never answers.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in `addr` is still 0, so bind picks a free one; getsockname then reads it back for
    // the URL.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Nothing calls accept(): the kernel completes the connection from the backlog, so the client
    // connects and then waits for a reply.
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/a.txt";

    const auto start = std::chrono::steady_clock::now();
    std::pair<std::string, ResAsset> r;
    // 200 frames replace the usual 30, since the answer comes only after the time-out.
    ASSERT_EQ(Request(eFileType::Text, "k", url, r, 200), 1);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(fd);
    // A refused connection would answer early and fail this check. There is no upper bound, so a
    // slow machine does not fail it.
    EXPECT_GE(waited, 4.5);
    EXPECT_EQ(r.first, url);
    EXPECT_TRUE(r.second.Empty());
}

TEST_F(ResLocalFilesServicesTest, SeveralFilesLeaveOutTheFailedOnes) {
    const auto a = WriteDownloaded("a.txt", "A");
    const auto c = WriteDownloaded("c.txt", "C");
    const std::string missing = "file://" + (mData / "b.txt").string();
    MsgResMuitiFilesInfo info;
    info.FileType = eFileType::Text;
    // The missing file sits between two good ones, so "c" arriving shows that a failure does not
    // end the batch.
    info.MultiReqInfos = {{"a", "file://" + a.string()}, {"b", missing}, {"c", "file://" + c.string()}};
    std::map<std::string, ResAsset> got;
    int calls = 0;
    info.MultiResCallBack = [&](std::map<std::string, ResAsset> m) {
        got = std::move(m);
        ++calls;
    };
    mService.GetMultiLocalFiles(std::move(info));
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    // The size is checked before got["c"], because operator[] would insert an entry for an absent
    // key.
    EXPECT_EQ(got.size(), 2u);
    ASSERT_TRUE(got["c"].As<std::string>());
    EXPECT_EQ(*got["c"].As<std::string>(), "C");
    EXPECT_TRUE(Logged("获取本地文件失败：" + missing + ","));
}

TEST_F(ResLocalFilesServicesTest, StartUpRegistersTheServiceInTheContainer) {
    MainContainer::Instance().ResetForTests();
    auto service = MainContainer::Instance().Get<IResLocalFiles>();
    ASSERT_TRUE(service);
    // The container is asked for the interface, so the cast is what shows which implementation it
    // returned.
    EXPECT_NE(dynamic_cast<ResLocalFilesServices*>(service.get()), nullptr);
}

}  // namespace
}  // namespace QelTest
