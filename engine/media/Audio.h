// Eng::Audio: the three audio channels (music, voice, sound) over OpenAL Soft.
//
// Output: Init(AudioOutput::Device) opens the sound card and falls back to the loopback
// device (silent) when there is none; Init(AudioOutput::Loopback) is for every run without
// an interactive window: the mix is rendered by RenderFrame, so sounds end at fixed game
// times and tests can read the rendered samples back.
//
// The frame loop calls Audio::RenderFrame(deltaSeconds) once per frame in both modes: it
// refills streamed music, renders the frame's samples on the loopback device and delivers
// end notifications. Main thread only.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Result.h"
#include "engine/core/tween/Tweener.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioSettings.h"
#include "engine/media/AudioStream.h"

namespace Eng {

enum class AudioOutput {
    Device,    // the sound card; the loopback device when none opens
    Loopback,  // rendered by RenderFrame (headless runs, tests)
};

class Audio {
public:
    static constexpr int LOOPBACK_RATE = 48000;  // frames per second of the loopback mix (stereo float)
    static constexpr int SOUND_VOICES = 24;      // one-shot sounds playing at once

    // Opens the output; false (with a logged error) when OpenAL cannot open anything, in
    // which case every call below is a silent no-op. Calling it again reopens.
    static bool Init(AudioOutput output);
    static void Shutdown();
    static bool IsOpen();
    static bool IsLoopback();

    // Once per frame. On the loopback device renders `seconds` of samples (fractions carry
    // over, so 1/60 s gives exactly 800 frames at 48 kHz); then notifications.
    static void RenderFrame(float seconds);
    // Interleaved stereo samples rendered by the last RenderFrame (loopback only).
    static const std::vector<float>& LastRendered();

    // Channel volumes 0..1; stored through the settings hook when one is installed.
    static void SetVolume(AudioChannel channel, float volume);
    static float Volume(AudioChannel channel);
    // Music switched off stays silent (it keeps its place and is heard again when on).
    static void SetMusicOn(bool on);
    static bool MusicOn();
    // Installs the store and reads the volumes and the music switch from it (nullptr: none).
    static void SetSettings(std::shared_ptr<AudioSettings> settings);

    // Music: one track at a time, replacing the current one. A streamed (long) clip is
    // decoded as it plays, like PlayMusicFile.
    static void PlayMusic(std::shared_ptr<AudioClip> clip, bool loop = true);
    // Streams the file instead of decoding it whole (long tracks).
    static Status PlayMusicFile(const std::filesystem::path& path, bool loop = true);
    static void StopMusic();
    static bool IsMusicPlaying();
    // A gain on top of the music volume for fades (1 = none), kept apart from the stored volume.
    static void SetMusicFade(float gain);
    static float MusicFade();
    // Tweens the music fade gain to `to` over `duration` seconds (linear, game time) with `id`,
    // so TweenManager::Kill(id) stops it where it is.
    static TweenPtr FadeMusic(float to, float duration, TweenId id);

    // Voice: one line at a time; `onEnd` runs when it played to its end (not when stopped or
    // replaced), in the RenderFrame after the last sample.
    static void PlayVoice(std::shared_ptr<AudioClip> clip, std::function<void()> onEnd = {});
    static void StopVoice();
    static bool IsVoicePlaying();

    // One-shot or looping sounds; returns a handle (0 when nothing plays).
    static int PlaySound(std::shared_ptr<AudioClip> clip, float pitch = 1, bool loop = false);
    static void StopSound(int handle);
    static void StopAllSounds();
    static bool IsSoundPlaying(int handle);
    static void SetSoundPitch(int handle, float pitch);

    // A streamed source on `channel` (a video's sound track).
    static std::shared_ptr<AudioStream> OpenStream(AudioChannel channel, int channels, int sampleRate);

    // Device generation: bumped by every Init, so buffers of an old device are not reused.
    static uint64_t DeviceGeneration();
    // Held by Init/Shutdown, and by worker threads while they upload a clip's buffer, so a
    // device never closes under an upload. IsOpen and DeviceGeneration may be read anywhere.
    static std::mutex& DeviceMutex();
};

}  // namespace Eng
