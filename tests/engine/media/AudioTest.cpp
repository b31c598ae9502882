// Audio channels rendered through the loopback device: pitch, looping, voice end times,
// volumes and their store, music fades and streaming, decoding and bad clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/tween/Tween.h"
#include "engine/io/Files.h"
#include "engine/media/Audio.h"
#include "engine/media/FileAudioSettings.h"
#include "tests/engine/media/MediaTestUtil.h"

using namespace Eng;

namespace {

// Drives the static Audio mixer frame by frame and judges it by the samples it hands back: a test
// starts a sound, voice or track, renders some 1/60 s frames, and measures the left channel by its
// peak or its upward zero crossings. Playback times are therefore counted in rendered frames, not
// by the clock. Audio, the tweens and the settings store are shared by the whole process, so the
// fixture opens the loopback output and resets levels before a test and closes it afterwards. The
// last two tests skip the fixture because they need the output closed, or opened in device mode.
constexpr float FRAME = 1.f / 60.f;

// Renders `frames` frames and returns the left channel of all of them.
std::vector<float> RenderLeft(int frames) {
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) {
        Audio::RenderFrame(FRAME);
        // Holds the latest frame alone, so the samples are copied out before the next RenderFrame.
        const auto& r = Audio::LastRendered();
        // Samples are interleaved stereo; a step of 2 from index 0 picks the left one of each
        // pair.
        for (size_t k = 0; k < r.size(); k += 2) left.push_back(r[k]);
    }
    return left;
}

// A sine rises through zero once per period, so the count divided by the seconds gives the
// frequency: 500 crossings in 0.5 s is 1000 Hz. A start at exactly 0 is not counted, since a
// negative sample must come before it.
int RisingCrossings(const std::vector<float>& s) {
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) ++n;
    return n;
}

// Largest absolute sample; an empty vector gives 0, the same as silence.
float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs on a closed output.
        ASSERT_TRUE(Audio::Init(AudioOutput::Loopback));
        // Detached before the levels are reset, so that the resets are not written to a store.
        Audio::SetSettings(nullptr);
        for (auto c : {AudioChannel::Music, AudioChannel::Voice, AudioChannel::Sound}) Audio::SetVolume(c, 1);
        Audio::SetMusicOn(true);
        Audio::SetMusicFade(1);
    }
    void TearDown() override {
        // A fade still running would otherwise go on changing the music level in the next test.
        TweenManager::KillAll();
        Audio::Shutdown();
        // A store attached by a test points into `dir`, which is deleted with the fixture right
        // after this.
        Audio::SetSettings(nullptr);
    }
    // Goes through a real WAV file and AudioClip::Load. A failure is recorded without stopping the
    // test and yields null, so callers that need the clip assert on it.
    std::shared_ptr<AudioClip> Sine(double hz, double seconds, float amplitude = 0.5f) {
        // The counter keeps a second clip in the same test from overwriting the first one's file.
        auto file = dir.path / ("sine" + std::to_string(counter++) + ".wav");
        EXPECT_TRUE(
            MediaTest::WriteSine(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, hz, seconds, 48000, amplitude));
        auto clip = AudioClip::Load(file);
        EXPECT_TRUE(clip.ok()) << (clip.ok() ? "" : clip.error());
        return clip.ok() ? clip.value() : nullptr;
    }
    MediaTest::TempDir dir;
    int counter = 0;
};

TEST_F(AudioTest, RendersOneSixtiethOfASecondPerFrame) {
    Audio::RenderFrame(FRAME);
    // 48000 / 60 = 800 samples for each of two channels.
    EXPECT_EQ(Audio::LastRendered().size(), 800u * 2);
    // Completes one second; rounding in FRAME must not have added up to a sixtieth frame of 799 or
    // 801.
    for (int i = 0; i < 59; ++i) Audio::RenderFrame(FRAME);
    EXPECT_EQ(Audio::LastRendered().size(), 800u * 2);
}

TEST_F(AudioTest, PitchHalfHalvesTheFrequency) {
    auto clip = Sine(1000, 1.0);
    ASSERT_TRUE(clip);
    Audio::PlaySound(clip, 1.0f);
    int normal = RisingCrossings(RenderLeft(30));  // 0.5 s
    // Half of the 1 s clip is still unplayed and would mix its 1000 Hz into the second count.
    Audio::StopAllSounds();
    Audio::PlaySound(clip, 0.5f);
    int half = RisingCrossings(RenderLeft(30));
    EXPECT_NEAR(normal, 500, 3);
    EXPECT_NEAR(half, 250, 3);
}

TEST_F(AudioTest, LoopingSoundKeepsPlayingAndOneShotStops) {
    auto clip = Sine(440, 0.1);
    ASSERT_TRUE(clip);
    int looped = Audio::PlaySound(clip, 1, true);
    int once = Audio::PlaySound(clip, 1, false);
    // 0.5 s, five times the length of the 0.1 s clip.
    RenderLeft(30);
    EXPECT_TRUE(Audio::IsSoundPlaying(looped));
    EXPECT_FALSE(Audio::IsSoundPlaying(once));
    Audio::StopSound(looped);
    // One frame may still carry the end of the stopped sound; the two after it must be silent.
    RenderLeft(1);
    EXPECT_FLOAT_EQ(Peak(RenderLeft(2)), 0.f);
}

TEST_F(AudioTest, VoiceEndsAtTheExpectedGameTime) {
    auto clip = Sine(300, 0.5);
    ASSERT_TRUE(clip);
    int endedAtFrame = -1;
    int frame = 0;
    Audio::PlayVoice(clip, [&] { endedAtFrame = frame; });
    // The callback reads `frame` by reference, so it records the number of the frame being
    // rendered. The limit of 60 ends the loop if no notification comes, and the -1 left behind
    // then fails the check below.
    for (frame = 1; frame <= 60 && endedAtFrame < 0; ++frame) Audio::RenderFrame(FRAME);
    // 0.5 s is 30 frames; the notification comes in the frame that played the last sample.
    EXPECT_GE(endedAtFrame, 30);
    EXPECT_LE(endedAtFrame, 31);
    EXPECT_FALSE(Audio::IsVoicePlaying());
}

TEST_F(AudioTest, StoppedOrReplacedVoiceGivesNoEndNotification) {
    auto clip = Sine(300, 0.2);
    int ends = 0;
    Audio::PlayVoice(clip, [&] { ++ends; });
    RenderLeft(2);
    // Adding 10 instead of 1 shows which callback ran: 10 means the second voice alone, 11 would
    // mean the replaced one reported too.
    Audio::PlayVoice(clip, [&] { ends += 10; });
    RenderLeft(30);
    EXPECT_EQ(ends, 10);
    Audio::PlayVoice(clip, [&] { ++ends; });
    Audio::StopVoice();
    RenderLeft(30);
    EXPECT_EQ(ends, 10);
}

TEST_F(AudioTest, ChannelVolumesScaleTheOutputAndAreKeptAcrossRuns) {
    auto clip = Sine(500, 1.0, 0.8f);
    ASSERT_TRUE(clip);
    Audio::PlaySound(clip, 1, true);
    // The first two frames are left out of the measurement so that the start of the sound cannot
    // affect the peak.
    RenderLeft(2);
    float full = Peak(RenderLeft(6));
    Audio::SetVolume(AudioChannel::Sound, 0.5f);
    RenderLeft(2);
    float half = Peak(RenderLeft(6));
    // Guards the division below, where a silent output would make the ratio meaningless.
    ASSERT_GT(full, 0.1f);
    EXPECT_NEAR(half / full, 0.5f, 0.02f);

    // Stored through the settings hook and read back by a new run.
    auto file = dir.path / "audio.cfg";
    Audio::SetSettings(std::make_shared<FileAudioSettings>(file));
    Audio::SetVolume(AudioChannel::Music, 0.25f);
    Audio::SetVolume(AudioChannel::Voice, 0.75f);
    Audio::SetMusicOn(false);
    // With the store detached, the next three calls change the values in memory but not in the
    // file. Attaching it again must then bring back 0.25, 0.75 and off.
    Audio::SetSettings(nullptr);
    Audio::SetVolume(AudioChannel::Music, 1);
    Audio::SetVolume(AudioChannel::Voice, 1);
    Audio::SetMusicOn(true);
    Audio::SetSettings(std::make_shared<FileAudioSettings>(file));
    EXPECT_FLOAT_EQ(Audio::Volume(AudioChannel::Music), 0.25f);
    EXPECT_FLOAT_EQ(Audio::Volume(AudioChannel::Voice), 0.75f);
    EXPECT_FALSE(Audio::MusicOn());
}

TEST_F(AudioTest, MusicSwitchedOffIsSilentAndResumes) {
    auto clip = Sine(500, 1.0);
    Audio::PlayMusic(clip, true);
    Audio::SetMusicOn(false);
    RenderLeft(2);
    EXPECT_FLOAT_EQ(Peak(RenderLeft(4)), 0.f);
    // PlayMusic is not called again: the track has to survive being switched off.
    Audio::SetMusicOn(true);
    RenderLeft(2);
    EXPECT_GT(Peak(RenderLeft(4)), 0.1f);
    EXPECT_TRUE(Audio::IsMusicPlaying());
}

TEST_F(AudioTest, MusicFadeIsATweenWithAnId) {
    auto clip = Sine(500, 1.0);
    Audio::PlayMusic(clip, true);
    RenderLeft(2);
    float full = Peak(RenderLeft(6));
    // From the 1 set by the fixture down to 0 in 2 s, so 60 updates of 1/60 s leave it at 0.5.
    Audio::FadeMusic(0, 2, "fade");
    for (int i = 0; i < 60; ++i) TweenManager::Update(FRAME, FRAME);  // halfway
    EXPECT_NEAR(Audio::MusicFade(), 0.5f, 0.02f);
    RenderLeft(2);
    EXPECT_NEAR(Peak(RenderLeft(6)) / full, 0.5f, 0.03f);
    EXPECT_TRUE(TweenManager::IsTweening("fade"));
    TweenManager::Kill("fade");
    // A live fade would reach 0 in this second half.
    for (int i = 0; i < 60; ++i) TweenManager::Update(FRAME, FRAME);
    EXPECT_NEAR(Audio::MusicFade(), 0.5f, 0.02f);  // killed without completing: stays
}

TEST_F(AudioTest, StreamedMusicLoopsPastTheEndOfTheFile) {
    auto file = dir.path / "loop.ogg";
    ASSERT_TRUE(MediaTest::WriteSine(file, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 400, 0.5));
    ASSERT_TRUE(Audio::PlayMusicFile(file, true).ok());
    auto left = RenderLeft(90);  // 1.5 s: three times through
    EXPECT_TRUE(Audio::IsMusicPlaying());
    // 4800 samples are the last 0.1 s, from 1.4 s to 1.5 s. That lies in the third pass, so a
    // stream that ended with the file would be silent here.
    std::vector<float> tail(left.end() - 4800, left.end());
    EXPECT_GT(Peak(tail), 0.2f);
    EXPECT_NEAR(RisingCrossings(left) / 1.5, 400, 8);

    // Replaces the looping track; 60 frames are twice the file's length, enough for a single pass
    // to finish.
    ASSERT_TRUE(Audio::PlayMusicFile(file, false).ok());
    RenderLeft(60);
    EXPECT_FALSE(Audio::IsMusicPlaying());
}

TEST_F(AudioTest, DecodesEveryFormat) {
    struct Case {
        const char* name;  // file name
        int format;        // libsndfile format
    };
    const Case cases[] = {{"a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                          {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                          {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                          {"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}};
    for (const auto& c : cases) {
        auto file = dir.path / c.name;
        if (!MediaTest::WriteSine(file, c.format, 440, 0.5, 44100)) {
            ADD_FAILURE() << "cannot write " << c.name;
            continue;
        }
        auto clip = AudioClip::Load(file);
        ASSERT_TRUE(clip.ok()) << c.name << ": " << clip.error();
        // The output runs at 48000, so 44100 shows that a clip keeps the rate of its file.
        EXPECT_EQ(clip.value()->SampleRate(), 44100) << c.name;
        EXPECT_EQ(clip.value()->Channels(), 1) << c.name;
        EXPECT_NEAR(clip.value()->Duration(), 0.5, 0.06) << c.name;  // MP3 pads its frames
        // Unscaled floats: a 0.5 sine stays 0.5, not normalised to full scale.
        EXPECT_NEAR(Peak(clip.value()->Samples()), 0.5f, 0.05f) << c.name;
    }
}

TEST_F(AudioTest, BadClipsFailAndAsyncLoadsReportOnTheMainThread) {
    auto wav = dir.path / "good.wav";
    ASSERT_TRUE(MediaTest::WriteSine(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 440, 0.2));
    auto bytes = ReadFile(wav).value();
    struct Case {
        const char* what;   // description
        std::string bytes;  // file content
    };
    const Case cases[] = {{"empty", ""},
                          {"garbage", std::string(4000, 'x')},
                          {"truncated header", bytes.substr(0, 20)},
                          {"ogg header only", "OggS" + std::string(60, '\0')}};
    for (const auto& c : cases) {
        auto clip = AudioClip::Decode(c.bytes, c.what);
        EXPECT_FALSE(clip.ok()) << c.what;
    }
    // A missing file reports through the callback on the main thread.
    bool called = false, failed = false;
    AudioClip::LoadAsync(dir.path / "missing.ogg", [&](Result<std::shared_ptr<AudioClip>> r) {
        called = true;
        failed = !r.ok();
    });
    // The worker queues the callback for the main thread, so it must be done before Drain looks at
    // the queue. The callback also writes to locals by reference and has to run before the test
    // returns.
    ThreadPool::Instance().WaitIdle(5);
    MainThreadQueue::Drain();
    EXPECT_TRUE(called);
    EXPECT_TRUE(failed);
    // A clip loaded on the pool plays (its buffer was made on the worker).
    std::shared_ptr<AudioClip> loaded;
    // A failed load becomes null here and is caught by the assertion below.
    AudioClip::LoadAsync(wav, [&](Result<std::shared_ptr<AudioClip>> r) { loaded = r.value_or(nullptr); });
    ThreadPool::Instance().WaitIdle(5);
    MainThreadQueue::Drain();
    ASSERT_TRUE(loaded);
    int h = Audio::PlaySound(loaded);
    EXPECT_GT(Peak(RenderLeft(3)), 0.2f);
    Audio::StopSound(h);
    // Playing a null clip does nothing.
    EXPECT_EQ(Audio::PlaySound(nullptr), 0);
    Audio::PlayVoice(nullptr, [] { FAIL(); });
    // Gives a wrongly registered end callback two frames in which to fire and fail the test.
    RenderLeft(2);
}

TEST(AudioClosedTest, CallsWithoutADeviceAreSilentNoOps) {
    // Closes whatever an earlier test left open, and must itself tolerate an output that is
    // already closed.
    Audio::Shutdown();
    EXPECT_FALSE(Audio::IsOpen());
    Audio::RenderFrame(FRAME);
    EXPECT_TRUE(Audio::LastRendered().empty());
    EXPECT_EQ(Audio::PlaySound(nullptr), 0);
    EXPECT_FALSE(Audio::IsMusicPlaying());
    // Even when closed, a usable stream object comes back, so callers can push without a check;
    // the two stereo frames are dropped and nothing counts as queued.
    auto stream = Audio::OpenStream(AudioChannel::Sound, 2, 48000);
    float data[4] = {0, 0, 0, 0};
    stream->Push(data, 2);
    EXPECT_EQ(stream->QueuedSeconds(), 0);
}

TEST(AudioDeviceTest, DeviceOutputFallsBackWhenThereIsNoSoundCard) {
    // With ALSOFT_DRIVERS=null the null backend opens; with nothing at all the loopback does.
    EXPECT_TRUE(Audio::Init(AudioOutput::Device));
    EXPECT_TRUE(Audio::IsOpen());
    // No fixture does this here, and the open device would carry over to later tests.
    Audio::Shutdown();
}

}  // namespace
