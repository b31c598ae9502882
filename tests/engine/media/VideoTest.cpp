// The video player on small generated MP4 files: notifications, the frame due at the
// playback time, looping, the sound track, and missing or broken files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/gfx/Texture.h"
#include "engine/media/Audio.h"
#include "engine/media/VideoDecoder.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/Node.h"
#include "tests/engine/media/MediaTestUtil.h"
#include "tests/engine/media/VideoTestUtil.h"

using namespace Eng;

namespace {

constexpr float FRAME = 1.f / 60.f;

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        VideoPlayer::SetDeterministic(true);
        root = Node::Create("root");
        player = root->AddComponent<VideoPlayer>();
        player->onPrepared = [this] { events += "P"; };
        player->onFirstFrameReady = [this] { events += "F"; };
        player->onEndReached = [this] { events += "E"; };
        player->onError = [this](const std::string& e) {
            events += "X";
            error = e;
        };
    }
    void TearDown() override {
        root->DestroyImmediate();
        VideoPlayer::SetDeterministic(false);
    }
    std::string Video(int frames, bool audio = false) {
        auto file = (dir.path / ("v" + std::to_string(frames) + (audio ? "a" : "") + ".mp4")).string();
        std::string why = MediaTest::WriteTestVideo(file, frames, 24, audio);
        EXPECT_EQ(why, "");
        return file;
    }
    // Index of the frame the texture shows.
    int Shown() const {
        return MediaTest::FrameIndexFromRed(
            static_cast<int>(std::lround(player->GetTexture()->GetPixel(8, 8).r * 255)));
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) player->Advance(FRAME);
    }
    MediaTest::TempDir dir;
    Node* root = nullptr;
    VideoPlayer* player = nullptr;
    std::string events;
    std::string error;
};

TEST_F(VideoTest, NotifiesPreparedFirstFrameAndEnd) {
    player->Play(Video(12));  // 0.5 s
    Step(1);
    EXPECT_EQ(events, "PF");
    ASSERT_TRUE(player->GetTexture());
    EXPECT_EQ(player->Width(), 64);
    EXPECT_EQ(player->Height(), 48);
    EXPECT_EQ(Shown(), 0);
    Step(28);  // 29 frames: about 0.483 s
    EXPECT_EQ(events, "PF");
    Step(2);
    EXPECT_EQ(events, "PFE");
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(Shown(), 11);
}

TEST_F(VideoTest, ShowsTheFrameDueAtThePlaybackTime) {
    player->Play(Video(24));  // 24 fps, 1 s
    struct Case {
        int steps;     // frames of 1/60 s stepped so far
        int expected;  // picture due: floor(time * 24)
    };
    int stepped = 0;
    for (Case c : {Case{1, 0}, Case{6, 2}, Case{15, 6}, Case{30, 12}, Case{50, 20}}) {
        Step(c.steps - stepped);
        stepped = c.steps;
        double t = stepped * double(FRAME);
        EXPECT_EQ(Shown(), c.expected) << "at " << t;
    }
}

TEST_F(VideoTest, LoopsBySeekingBackToTheStart) {
    player->isLooping = true;
    player->Play(Video(6));  // 0.25 s
    Step(20);                // 0.333 s: second pass, frame 2
    EXPECT_EQ(Shown(), 2);
    EXPECT_TRUE(player->IsPlaying());
    Step(15);  // 0.583 s: third pass, frame 2
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(events, "PFEE");
}

TEST_F(VideoTest, SoundTrackPlaysOnTheSoundChannel) {
    ASSERT_TRUE(Audio::Init(AudioOutput::Loopback));
    Audio::SetVolume(AudioChannel::Sound, 1);
    player->Play(Video(24, true));
    float peak = 0;
    for (int i = 0; i < 30; ++i) {
        player->Advance(FRAME);
        Audio::RenderFrame(FRAME);
        for (float s : Audio::LastRendered()) peak = std::max(peak, std::fabs(s));
    }
    EXPECT_GT(peak, 0.1f);
    player->Stop();
    Audio::Shutdown();
}

TEST_F(VideoTest, MissingOrBrokenFilesReportAnErrorWithoutBlocking) {
    struct Case {
        const char* what;     // the fault
        std::string content;  // file bytes; empty: no file at all
    };
    std::string good;
    {
        std::ifstream in(Video(12), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    const Case cases[] = {{"missing", ""},
                          {"garbage", std::string(5000, 'q')},
                          {"truncated", good.substr(0, good.size() / 3)},
                          {"header only", good.substr(0, 40)},
                          {"a directory", "dir"},
                          {"a pipe nobody writes to", "fifo"}};
    int n = 0;
    for (const auto& c : cases) {
        events.clear();
        auto file = dir.path / ("bad" + std::to_string(n++) + ".mp4");
        if (c.content == "dir")
            std::filesystem::create_directories(file);
        else if (c.content == "fifo")
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else if (!c.content.empty())
            std::ofstream(file, std::ios::binary) << c.content;
        auto start = std::chrono::steady_clock::now();
        player->Play(file.string());
        for (int i = 0;
             i < 60 && events.find('X') == std::string::npos && events.find('E') == std::string::npos; ++i)
            Step(1);
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A truncated file may still show its first pictures; either way it ends or fails.
        EXPECT_TRUE(events.find('X') != std::string::npos || events.find('E') != std::string::npos) << c.what;
        if (std::string(c.what) != "truncated") {
            EXPECT_EQ(events, "X") << c.what;
        }
        EXPECT_LT(waited, player->openTimeout + 1) << c.what;
    }
    EXPECT_FALSE(error.empty());
}

// While the decoder is held before it opens the file, Advance(0) comes back and shows
// nothing; once the decoder is let go, the first picture arrives.
TEST(VideoRealtimeTest, UpdateNeverWaitsForTheDecoder) {
    MediaTest::TempDir dir;
    auto file = (dir.path / "v.mp4").string();
    ASSERT_EQ(MediaTest::WriteTestVideo(file, 12, 24, false), "");
    VideoPlayer::SetDeterministic(false);
    Node* root = Node::Create("root");
    auto* p = root->AddComponent<VideoPlayer>();
    p->openTimeout = 600;  // a player waiting for the opening would wait this long
    bool first = false;
    p->onFirstFrameReady = [&] { first = true; };

    struct Hold {
        Hold() { VideoDecoder::HoldForTests(true); }
        ~Hold() { VideoDecoder::HoldForTests(false); }
    } hold;
    // Hang guard only: lets the decoder go when Advance has not come back after a long
    // while, so a player that waits for its decoder fails below instead of blocking.
    std::mutex mutex;
    std::condition_variable cv;
    bool returned = false, letGo = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return returned; })) {
            letGo = true;
            VideoDecoder::HoldForTests(false);
        }
    });
    p->Play(file);
    for (int i = 0; i < 10; ++i) p->Advance(0);
    bool heldThroughout = false;
    {
        std::lock_guard lock(mutex);
        returned = true;
        heldThroughout = !letGo;
    }
    cv.notify_all();
    guard.join();
    EXPECT_TRUE(heldThroughout) << "Advance waited for the held decoder";
    EXPECT_FALSE(p->IsPrepared());
    EXPECT_FALSE(first);

    VideoDecoder::HoldForTests(false);
    auto start = std::chrono::steady_clock::now();
    while (!first && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        p->Advance(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(first);
    root->DestroyImmediate();
}

}  // namespace
