// Music switches with fades and the built-in sounds, heard through the loopback device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ResTestEnv.h"
#include "TestAudioFiles.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/media/Audio.h"
#include "engine/media/AudioClip.h"
#include "engine/media/SkeletonBundle.h"
#include "src/core/GlobalPath.h"
#include "src/core/StartupHooks.h"
#include "src/res/framework/BuiltinRes.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/media/QelAudio.h"
#include "src/res/media/QelAudioUtils.h"

namespace QelTest {
namespace {

using namespace Qel;

// Plays music and sounds into a loopback device and judges them by the samples rendered in each
// frame. A frame hook turns these into a peak, which tells the volume, and a count of zero
// crossings, which tells one tone from another. QelAudioUtils takes finished clips and switches
// music with tweened fades, while QelAudio looks clips up by built-in name and keeps them. Both
// are singletons over one global audio state, so SetUp and TearDown reset them around every test.
class QelAudioTest : public ResTestEnv {
protected:
    void SetUp() override {
        ResTestEnv::SetUp();
        ASSERT_TRUE(Eng::Audio::Init(Eng::AudioOutput::Loopback));
        Eng::Audio::SetSettings(nullptr);
        Eng::Audio::SetMusicOn(true);
        // The fade factor is global, and a test that ended in the middle of a fade would leave it
        // below 1.
        Eng::Audio::SetMusicFade(1);
        StartupHooks::Get().SetAudioVolumes(0.5f, 0.8f);
        // The mix of each frame, which the frame loop renders after the frame's tweens.
        mApp->AddFrameHook(Eng::FramePhase::BeforeRender, [this] {
            const auto& r = Eng::Audio::LastRendered();
            mPeak = 0;
            mCrossings = 0;
            // Samples are interleaved in pairs, so a step of two stays on the left channel.
            for (size_t k = 0; k < r.size(); k += 2) {
                mPeak = std::max(mPeak, std::fabs(r[k]));
                // One rising crossing per cycle: at 60 frames per second 440 Hz gives about 7 in a
                // frame and 880 Hz about 15, whatever the volume. The first sample has no
                // predecessor in the buffer.
                if (k >= 2 && r[k - 2] < 0 && r[k] >= 0) ++mCrossings;
            }
        });
        QelAudio::Instance().ResetForTests();
    }
    void TearDown() override {
        // Music and tweens are stopped while the device is still open, so no fade runs on after
        // Shutdown.
        QelAudioUtils::Instance().StopMusic();
        QelAudio::Instance().ResetForTests();
        Eng::TweenManager::KillAll();
        Eng::Audio::Shutdown();
        ResTestEnv::TearDown();
    }
    static std::shared_ptr<Eng::AudioClip> Tone(double hz) {
        // One second of sound; music repeats it, so tests can listen for longer than the clip
        // lasts.
        auto clip = Eng::AudioClip::Decode(WavBytes(1.0f, 48000, hz), "tone");
        EXPECT_TRUE(clip.ok());
        return clip.ok() ? clip.value() : nullptr;
    }
    // Peak heard with the settings volume and no fade.
    float FullPeak(const std::shared_ptr<Eng::AudioClip>& clip) {
        QelAudioUtils::Instance().PlayMusic(clip, false);
        mApp->Step(3);
        // Read before the stop, which silences the next frame. The result includes the settings
        // volume, so callers compare ratios and not absolute levels.
        const float p = mPeak;
        QelAudioUtils::Instance().StopMusic();
        mApp->Step(1);
        return p;
    }
    float mPeak = 0;     // left-channel peak of the last frame
    int mCrossings = 0;  // rising zero crossings of the last frame (pitch)
};

TEST_F(QelAudioTest, FadedSwitchFromSilenceStartsAtZeroAndReachesTheSettingsVolumeInTwoSeconds) {
    auto clip = Tone(440);
    const float full = FullPeak(clip);
    // Rules out silence, which would make the ratios below meaningless.
    ASSERT_GT(full, 0.05f);
    QelAudioUtils::Instance().PlayMusic(clip, true);
    EXPECT_TRUE(Eng::Audio::IsMusicPlaying());
    EXPECT_FLOAT_EQ(Eng::Audio::MusicFade(), 0.0f);
    // The settings volume applies from the start; the fade is a separate factor multiplied on top.
    EXPECT_FLOAT_EQ(QelAudioUtils::Instance().mCurrVolumn, 0.5f);
    mApp->Step(1);
    EXPECT_LT(mPeak, full * 0.05f);
    mApp->RunFor(1.0f);
    // Half of the two-second fade gives half the level.
    EXPECT_NEAR(mPeak / full, 0.5f, 0.08f);
    mApp->RunFor(1.05f);
    EXPECT_FLOAT_EQ(Eng::Audio::MusicFade(), 1.0f);
    EXPECT_NEAR(mPeak / full, 1.0f, 0.03f);
    // Despite its name, mFadeOutID marks the tween that raises the new track.
    EXPECT_FALSE(Eng::TweenManager::IsTweening(QelAudioUtils::mFadeOutID));
}

TEST_F(QelAudioTest, SecondSwitchWithinTheFadeStartsFromTheCurrentVolume) {
    auto a = Tone(440);
    auto b = Tone(880);
    QelAudioUtils::Instance().PlayMusic(a, true);
    mApp->RunFor(1.0f);
    const float reached = Eng::Audio::MusicFade();
    ASSERT_NEAR(reached, 0.5f, 0.05f);
    QelAudioUtils::Instance().PlayMusic(b, true);
    EXPECT_FLOAT_EQ(Eng::Audio::MusicFade(), reached);  // the fade-in stopped where it was
    // mFadeInID marks the tween that lowers the old track; the rise under mFadeOutID starts only
    // after it has ended.
    EXPECT_TRUE(Eng::TweenManager::IsTweening(QelAudioUtils::mFadeInID));
    EXPECT_FALSE(Eng::TweenManager::IsTweening(QelAudioUtils::mFadeOutID));
    // One second of the two-second fade-out halves the level it began with, from about 0.5 to
    // about 0.25.
    mApp->RunFor(1.0f);
    EXPECT_NEAR(Eng::Audio::MusicFade(), reached / 2, 0.05f);  // still fading the old track out
    EXPECT_NEAR(mCrossings, 7, 1);                             // 440 Hz: the old track
    // Now 2.1 s after the switch: the old track ended at 2.0 s and the new one is 0.1 s into its
    // rise, at about 0.05.
    mApp->RunFor(1.1f);
    EXPECT_NEAR(mCrossings, 15, 1);  // 880 Hz: the new track, fading in
    EXPECT_LT(Eng::Audio::MusicFade(), 0.2f);
    EXPECT_TRUE(Eng::TweenManager::IsTweening(QelAudioUtils::mFadeOutID));
    // Passes 4.0 s, the end of both fades together.
    mApp->RunFor(2.0f);
    EXPECT_FLOAT_EQ(Eng::Audio::MusicFade(), 1.0f);
}

TEST_F(QelAudioTest, SwitchWithoutFadeAfterACancelledFadePlaysAtTheSettingsVolume) {
    auto a = Tone(440);
    QelAudioUtils::Instance().PlayMusic(a, true);
    mApp->RunFor(0.5f);
    QelAudioUtils::Instance().PlayMusic(Tone(880), false);
    // The cancelled fade had reached about a quarter; without going back to 1 the new track would
    // stay that quiet.
    EXPECT_FLOAT_EQ(Eng::Audio::MusicFade(), 1.0f);
    QelAudioUtils::Instance().StopMusic();
    EXPECT_FALSE(Eng::Audio::IsMusicPlaying());
    EXPECT_FALSE(Eng::TweenManager::IsTweening(QelAudioUtils::mFadeInID));
}

TEST_F(QelAudioTest, BuiltInSoundsAreKeptAndUnknownOnesRetried) {
    QelAudio::Instance().PlayResSound("beep");
    mApp->Step(1);
    // A failed lookup is not remembered, so the same name works below as soon as its file exists.
    EXPECT_FALSE(QelAudio::Instance().HasClip("beep"));
    EXPECT_LT(mPeak, 1e-4f);

    WriteBuiltin("Sound/beep.wav", WavBytes(0.5f));
    QelAudio::Instance().PlayResSound("beep");
    EXPECT_TRUE(QelAudio::Instance().HasClip("beep"));
    mApp->Step(1);
    EXPECT_GT(mPeak, 0.05f);
    QelAudio::Instance().ReleaseResSound("beep");
    EXPECT_FALSE(QelAudio::Instance().HasClip("beep"));

    WriteBuiltin("Music/vantro_main.ogg", std::string());  // an empty file is no clip
    QelAudio::Instance().PlayMainBgm();
    mApp->Step(3);
    EXPECT_FALSE(Eng::Audio::IsMusicPlaying());
    EXPECT_FALSE(QelAudio::Instance().HasClip(QelAudio::Main));
    WriteBuiltin("Music/door_bgm.wav", WavBytes(1.0f));
    QelAudio::Instance().PlayDoorBgm();
    // The first request has to load the file, so the music starts some frames later.
    ASSERT_TRUE(StepUntil([] { return Eng::Audio::IsMusicPlaying(); }, 5));
    EXPECT_TRUE(QelAudio::Instance().HasClip(QelAudio::DoorBgm));
    // A track asked for and then replaced before it arrived does not start.
    WriteBuiltin("Music/other.wav", WavBytes(1.0f, 48000, 880));
    QelAudio::Instance().PlayResBgm("other");
    QelAudio::Instance().PlayDoorBgm();  // stored: plays at once
    mApp->Step(3);
    // The late clip is still stored for next time, but only the track asked for last may play.
    EXPECT_TRUE(QelAudio::Instance().HasClip("other"));
    // The other track has twice the pitch and would give about 15 crossings.
    EXPECT_NEAR(mCrossings, 7, 1);  // still the 440 Hz door track
}

TEST_F(QelAudioTest, EveryPackedBuiltInNameResolvesAndTheClickPlays) {
    const std::filesystem::path root(QEL_SOURCE_DIR);
    std::ifstream table(root / "tools/gen/builtin-assets.txt");
    if (!table) GTEST_SKIP() << "no built-in table";
    // Switches from the test's own asset folder to the real one in the source tree.
    GlobalPath::InitPath(mData.string(), (root / "assets").string());
    int names = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The name ends at the first space or bar; a line with neither is taken whole.
        const std::string name = line.substr(0, line.find_first_of(" |"));
        EXPECT_TRUE(BuiltinRes::FindBuiltinFile(name).ok()) << name;
        ++names;
    }
    // Keeps the test from passing on an empty table, where the loop checks nothing.
    EXPECT_GT(names, 10);
    // Every built-in name the game's code plays resolves to a packed file.
    for (const std::string& sound :
         {QelAudio::CLICK, QelAudio::StepRight, QelAudio::StepLeft, QelAudio::MonsterRoar,
          QelAudio::MonsterForward, QelAudio::LightOff, QelAudio::LightOn, QelAudio::PasswordRight})
        EXPECT_TRUE(BuiltinRes::FindBuiltinFile("Sound/" + sound).ok()) << sound;
    for (const std::string& music : {QelAudio::Main, QelAudio::DoorBgm})
        EXPECT_TRUE(BuiltinRes::FindBuiltinFile("Music/" + music).ok()) << music;
    EXPECT_TRUE(BuiltinRes::FindBuiltinFile("Read/wink_pic").ok());
    // The built-in ghost is a skeletal bundle on every platform that has its file.
    auto loader = ResLoader::Allocate();
    // The ghost is checked only where its file is found, so its absence is not a failure.
    if (BuiltinRes::FindBuiltinFile("Spine/ghost").ok()) {
        auto ghost = loader->LoadSync("Spine/ghost");
        ASSERT_TRUE(ghost);
        EXPECT_TRUE(ghost->AssetAs<Eng::SkeletonBundle>());
    }
    loader->Recycle2Cache();
    QelAudio::Instance().PlayClick();
    // The clip is stored as soon as the click is played, without a frame in between.
    EXPECT_TRUE(QelAudio::Instance().HasClip(QelAudio::CLICK));
}

TEST_F(QelAudioTest, StartUpVolumesReachTheChannels) {
    // 0.3 differs from the 0.5 that SetUp sets, so the music check can't pass on the old value.
    StartupHooks::Get().SetAudioVolumes(0.3f, 0.8f);
    EXPECT_FLOAT_EQ(Eng::Audio::Volume(Eng::AudioChannel::Music), 0.3f);
    EXPECT_FLOAT_EQ(Eng::Audio::Volume(Eng::AudioChannel::Sound), 0.8f);
}

}  // namespace
}  // namespace QelTest
