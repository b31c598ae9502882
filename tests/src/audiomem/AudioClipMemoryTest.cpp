// Decoded audio held in memory: a long clip plays from its encoded bytes (only the music
// stream's queued buffers are decoded), a short clip's samples live once (in its own
// vector until the OpenAL buffer takes them, decoded again for a reopened device), and the
// clips of the read-ahead cache go when the cache lets go of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ResTestEnv.h"
#include "TestAudioFiles.h"
#include "engine/media/Audio.h"
#include "engine/media/AudioClip.h"
#include "src/data/JConInfo.h"
#include "src/res/ResQFCacheFileHelper.h"

namespace QelTest {
namespace {

using Eng::Audio;
using Eng::AudioClip;

class AudioClipMemoryTest : public ResTestEnv {
protected:
    void SetUp() override {
        ResTestEnv::SetUp();
        ASSERT_TRUE(Audio::Init(Eng::AudioOutput::Loopback));
        Audio::SetSettings(nullptr);
        for (auto c : {Eng::AudioChannel::Music, Eng::AudioChannel::Voice, Eng::AudioChannel::Sound})
            Audio::SetVolume(c, 1);
        Audio::SetMusicOn(true);
        Audio::SetMusicFade(1);
        mBaseBytes = AudioClip::LiveDecodedBytes();
        mBaseClips = AudioClip::LiveCount();
    }
    void TearDown() override {
        Audio::Shutdown();
        ResTestEnv::TearDown();
    }
    // Left-channel peak over `frames` rendered frames.
    static float RenderPeak(int frames) {
        float peak = 0;
        for (int i = 0; i < frames; ++i) {
            Audio::RenderFrame(1.f / 60.f);
            const auto& r = Audio::LastRendered();
            for (size_t k = 0; k < r.size(); k += 2) peak = std::max(peak, std::fabs(r[k]));
        }
        return peak;
    }
    int64_t mBaseBytes = 0;  // decoded bytes of clips alive before the test
    int mBaseClips = 0;      // clips alive before the test
};

TEST_F(AudioClipMemoryTest, LongMusicClipPlaysFromItsEncodedBytesAndLoops) {
    const float seconds = static_cast<float>(AudioClip::STREAM_MIN_SECONDS) + 1.0f;
    auto clip = AudioClip::Decode(WavBytes(seconds, 8000), "long.wav");
    ASSERT_TRUE(clip.ok()) << clip.error();
    auto& c = *clip.value();
    EXPECT_TRUE(c.IsStreamed());
    EXPECT_NEAR(c.Duration(), seconds, 0.01);
    EXPECT_TRUE(c.Samples().empty());
    EXPECT_EQ(AudioClip::LiveDecodedBytes(), mBaseBytes);

    Audio::PlayMusic(clip.value(), true);
    const float full = RenderPeak(30);
    EXPECT_GT(full, 0.2f);
    EXPECT_TRUE(Audio::IsMusicPlaying());
    EXPECT_EQ(AudioClip::LiveDecodedBytes(), mBaseBytes);  // no whole-track buffer was made
    // The fade gain and the music switch apply as to a decoded track.
    Audio::SetMusicFade(0.5f);
    RenderPeak(2);
    EXPECT_NEAR(RenderPeak(30), full / 2, 0.02f);
    Audio::SetMusicOn(false);
    RenderPeak(2);
    EXPECT_LT(RenderPeak(30), 0.01f);
    Audio::SetMusicOn(true);
    Audio::SetMusicFade(1);
    // Past the end of the track it starts again.
    RenderPeak(static_cast<int>(seconds * 60));
    EXPECT_GT(RenderPeak(30), 0.2f);
    EXPECT_TRUE(Audio::IsMusicPlaying());

    // Played once it stops at its end; a long clip also plays as a sound.
    Audio::PlayMusic(clip.value(), false);
    RenderPeak(static_cast<int>(seconds * 60) + 60);
    EXPECT_FALSE(Audio::IsMusicPlaying());
    Audio::StopMusic();
    const int handle = Audio::PlaySound(clip.value());
    EXPECT_GT(RenderPeak(10), 0.2f);
    EXPECT_TRUE(Audio::IsSoundPlaying(handle));
}

TEST_F(AudioClipMemoryTest, ShortClipHoldsItsSamplesOnceAndSurvivesAReopenedDevice) {
    auto clip = AudioClip::Decode(WavBytes(1.0f, 48000), "short.wav");
    ASSERT_TRUE(clip.ok()) << clip.error();
    const int64_t pcm = 48000 * static_cast<int64_t>(sizeof(float));
    EXPECT_FALSE(clip.value()->IsStreamed());
    EXPECT_EQ(AudioClip::LiveDecodedBytes(), mBaseBytes + pcm);
    EXPECT_EQ(AudioClip::LiveCount(), mBaseClips + 1);

    // What the loaders do on their worker: the buffer takes the samples, in 16 bits as the
    // file has them.
    clip.value()->Upload();
    EXPECT_TRUE(clip.value()->Samples().empty());
    EXPECT_EQ(AudioClip::LiveDecodedBytes(), mBaseBytes + pcm / 2);
    Audio::PlaySound(clip.value());
    EXPECT_GT(RenderPeak(10), 0.2f);

    // A new device has none of the old buffers: the clip decodes again for it.
    ASSERT_TRUE(Audio::Init(Eng::AudioOutput::Loopback));
    for (auto c : {Eng::AudioChannel::Music, Eng::AudioChannel::Voice, Eng::AudioChannel::Sound})
        Audio::SetVolume(c, 1);
    Audio::PlayVoice(clip.value());
    EXPECT_GT(RenderPeak(10), 0.2f);
    EXPECT_EQ(AudioClip::LiveDecodedBytes(), mBaseBytes + pcm / 2);

    Audio::StopVoice();
    clip = Eng::Fail("released");
    EXPECT_EQ(AudioClip::LiveDecodedBytes(), mBaseBytes);
    EXPECT_EQ(AudioClip::LiveCount(), mBaseClips);
}

TEST_F(AudioClipMemoryTest, SixteenBitBufferSoundsExactlyLikeTheFloatSamples) {
    auto clip = AudioClip::Decode(WavBytes(0.5f, 48000, 997.0, 2), "stereo.wav");
    ASSERT_TRUE(clip.ok()) << clip.error();
    auto asFloat = std::make_shared<AudioClip>(clip.value()->Samples(), 2, 48000, "float");
    auto render = [](const std::shared_ptr<AudioClip>& c) {
        Audio::PlaySound(c);
        std::vector<float> out;
        for (int i = 0; i < 20; ++i) {
            Audio::RenderFrame(1.f / 60.f);
            out.insert(out.end(), Audio::LastRendered().begin(), Audio::LastRendered().end());
        }
        Audio::StopAllSounds();
        return out;
    };
    const std::vector<float> heardFloat = render(asFloat);
    clip.value()->Upload();
    ASSERT_TRUE(clip.value()->Samples().empty());
    RenderPeak(1);  // a silent frame between the two
    const std::vector<float> heard16 = render(clip.value());
    ASSERT_EQ(heard16.size(), heardFloat.size());
    EXPECT_GT(*std::max_element(heard16.begin(), heard16.end()), 0.2f);
    EXPECT_EQ(heard16, heardFloat);
}

TEST_F(AudioClipMemoryTest, ReadAheadCacheHoldsEachClipOnceAndLetsGoOfThemAll) {
    const float longSeconds = static_cast<float>(AudioClip::STREAM_MIN_SECONDS) + 1.0f;
    WritePacked("s/step.wav", WavBytes(0.5f, 48000));
    WritePacked("v/line.wav", WavBytes(1.0f, 48000));
    WritePacked("m/theme.wav", WavBytes(longSeconds, 8000));
    auto item = std::make_shared<Qel::JConInfo>();
    item->sounds = {"s/step.wav"};
    item->voices = {"v/line.wav"};
    item->bgmfile = "m/theme.wav";
    auto cache = std::make_unique<Qel::ResQFCacheFileHelper>(Qel::ResQFCacheFileHelper::Items{item}, 3);
    ASSERT_TRUE(StepUntil([&] { return cache->AudioContainer().Count() == 3; }));

    // The sound and the voice once each (in their 16-bit buffers), the music not at all.
    const int64_t pcm = (24000 + 48000) * static_cast<int64_t>(sizeof(int16_t));
    EXPECT_EQ(AudioClip::LiveDecodedBytes(), mBaseBytes + pcm);
    std::shared_ptr<AudioClip> music;
    cache->TryGetAudio("m/theme.wav", [&](std::shared_ptr<AudioClip> c) { music = c; });
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->IsStreamed());
    Audio::PlayMusic(music, true);
    EXPECT_GT(RenderPeak(30), 0.2f);
    EXPECT_EQ(AudioClip::LiveDecodedBytes(), mBaseBytes + pcm);

    Audio::StopMusic();
    music.reset();
    cache->OnDestory();
    cache.reset();
    EXPECT_EQ(AudioClip::LiveDecodedBytes(), mBaseBytes);
    EXPECT_EQ(AudioClip::LiveCount(), mBaseClips);
}

}  // namespace
}  // namespace QelTest
