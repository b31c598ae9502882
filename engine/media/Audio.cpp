// Audio: the OpenAL device (sound card, null backend or loopback), the music, voice and
// sound sources, streamed music refills, volumes and the settings hook.
#include "engine/media/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <array>
#include <atomic>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/tween/Tween.h"
#include "engine/media/SndfileReader.h"

namespace Eng {

namespace {

// Plays music, one voice line and a fixed set of sounds through OpenAL. Init opens a device and
// makes the sources, the Play methods attach a clip's buffer or a stream, and RenderFrame, called
// again and again, refills music, updates streams, renders loopback samples and clears what has
// ended. They share the one State behind S(); while its device is null nothing plays, but volumes
// are still kept. These keys follow the channel order of State::volume.
constexpr const char* VOLUME_KEYS[3] = {"music_volume", "voice_volume", "sound_volume"};
constexpr const char* MUSIC_ON_KEY = "music_on";

// One playing one-shot or looping sound.
struct SoundVoice {
    ALuint source = 0;                // its OpenAL source
    std::shared_ptr<AudioClip> clip;  // kept alive while it plays
    int handle = 0;                   // what PlaySound returned, 0 when free
    uint64_t startedAt = 0;           // play counter, to steal the oldest when all are busy
};

// Shutdown empties the part bound to the device, while volumes, the music switch, the fade, the
// settings and the counters live on for the next Init.
struct State {
    // Device.
    ALCdevice* device = nullptr;              // open device, null when closed
    ALCcontext* context = nullptr;            // its context (current)
    bool loopback = false;                    // mixed by RenderFrame
    // Shutdown raises it as well: the first Init gives 1, closing gives 2 and the next Init 3, so
    // a number taken while one device was open does not match a later device.
    uint64_t generation = 0;                  // bumped per Init
    LPALCRENDERSAMPLESSOFT render = nullptr;  // alcRenderSamplesSOFT
    double pendingFrames = 0;                 // fraction of a frame not rendered yet
    std::vector<float> rendered;              // the last RenderFrame's samples
    // Channels.
    std::array<float, 3> volume{1, 1, 1};     // per channel, 0..1
    bool musicOn = true;                      // the music switch
    float musicFade = 1;                      // fade gain on top of the music volume
    std::shared_ptr<AudioSettings> settings;  // where volumes are kept
    // Music: a decoded clip on musicSource, or a file streamed through musicStream.
    ALuint musicSource = 0;
    std::shared_ptr<AudioClip> musicClip;
    std::unique_ptr<SndfileReader> musicReader;
    std::shared_ptr<AudioStream> musicStream;
    bool musicLoop = false;
    bool musicReaderDone = false;   // the streamed file reached its end (no loop)
    std::vector<float> musicChunk;  // scratch for refills
    // Voice.
    ALuint voiceSource = 0;
    std::shared_ptr<AudioClip> voiceClip;
    std::function<void()> voiceEnd;  // end notification of the current line
    bool voiceActive = false;        // a line was started and has not ended
    // Sounds.
    std::array<SoundVoice, Audio::SOUND_VOICES> sounds;
    // Not reset by Shutdown, so a handle from before it does not match a sound started afterwards.
    int nextHandle = 1;
    uint64_t playCounter = 0;
    // Streams made by OpenStream (the music stream included).
    std::vector<std::weak_ptr<AudioStream>> streams;
};

// State has plain fields and RenderFrame takes no lock, so other threads ask these atomics
// instead.
std::atomic<bool> gOpen{false};        // mirrors S().device != null for other threads
std::atomic<uint64_t> gGeneration{0};  // mirrors S().generation

State& S() {
    static State s;
    return s;
}

// 1.5 gives 1, -0.2 gives 0, and NaN or an infinity gives 1.
float Clamp01(float v) {
    return std::isfinite(v) ? (v < 0 ? 0 : v > 1 ? 1 : v) : 1;
}

float MusicGain() {
    auto& s = S();
    // A volume of 0.8 with a fade of 0.5 gives 0.4. The switch leaves both factors untouched, so
    // turning music back on restores the level.
    return s.musicOn ? s.volume[0] * s.musicFade : 0.f;
}

void ApplyGains() {
    auto& s = S();
    // Without a device the values just wait in State; Init calls this once its sources exist.
    if (!s.device) return;
    alSourcef(s.musicSource, AL_GAIN, MusicGain());
    alSourcef(s.voiceSource, AL_GAIN, s.volume[1]);
    for (auto& v : s.sounds) alSourcef(v.source, AL_GAIN, s.volume[2]);
    for (auto& w : s.streams)
        if (auto st = w.lock()) st->ApplyGain();
}

ALuint MakeSource() {
    ALuint src = 0;
    alGenSources(1, &src);
    // The source stays at the listener's own position, so moving the listener does not change its
    // level.
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    return src;
}

bool SourcePlaying(ALuint src) {
    // Preset so that a failed query reads as stopped. Paused counts as playing, or RenderFrame
    // would take a paused source for a finished one.
    ALint state = AL_STOPPED;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool OpenLoopback(State& s) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !s.render) return false;
    s.device = open(nullptr);
    if (!s.device) return false;
    // Pairs of attribute and value, ended by 0. RenderFrame counts on this format: two floats per
    // frame at LOOPBACK_RATE.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_FREQUENCY,
                            Audio::LOOPBACK_RATE,
                            ALC_HRTF_SOFT,
                            ALC_FALSE,
                            0};
    s.context = alcCreateContext(s.device, attrs);
    if (!s.context) {
        // The other functions take a non-null device as fully opened, so a device without a
        // context must not stay in State.
        alcCloseDevice(s.device);
        s.device = nullptr;
        return false;
    }
    s.loopback = true;
    return true;
}

bool OpenDevice(State& s) {
    // alcOpenDevice(NULL) fails without a sound card, and the driver list does not fall back
    // by itself: try the null backend by name before giving up.
    s.device = alcOpenDevice(nullptr);
    if (!s.device) s.device = alcOpenDevice("No Output");
    if (!s.device) return false;
    const ALCint attrs[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
    s.context = alcCreateContext(s.device, attrs);
    if (!s.context) {
        alcCloseDevice(s.device);
        s.device = nullptr;
        return false;
    }
    s.loopback = false;
    return true;
}

void RefillMusic(State& s) {
    if (!s.musicReader || !s.musicStream) return;
    int rate = s.musicReader->SampleRate();
    int chunk = rate / 10;
    // A second ahead covers a long frame on a real device; the loopback needs far less.
    int guard = 0;
    // Each pass queues one chunk, a tenth of the sample rate (4410 at 44100 Hz). guard ends the
    // call after 20 passes even if QueuedSeconds never reaches 1.0.
    while (!s.musicReaderDone && s.musicStream->QueuedSeconds() < 1.0 && guard++ < 20) {
        s.musicChunk.clear();
        int64_t got = s.musicReader->Read(s.musicChunk, chunk);
        if (got <= 0) {
            // At the end a looping track rewinds and reads once more. If that gives nothing
            // either, as with an empty file, the music is marked done instead of rewinding
            // forever.
            if (s.musicLoop && s.musicReader->Rewind()) {
                s.musicChunk.clear();
                got = s.musicReader->Read(s.musicChunk, chunk);
            }
            if (got <= 0) {
                s.musicReaderDone = true;
                break;
            }
        }
        s.musicStream->Push(s.musicChunk.data(), static_cast<int>(got));
    }
}

}  // namespace

std::mutex& Audio::DeviceMutex() {
    static std::mutex m;
    return m;
}

bool Audio::Init(AudioOutput output) {
    // Comes before the lock, because Shutdown takes the same mutex and std::mutex is not
    // recursive.
    Shutdown();
    std::lock_guard lock(DeviceMutex());
    auto& s = S();
    // Loopback is also the last resort for a device request, so IsLoopback can be true without
    // having been asked for.
    bool ok = output == AudioOutput::Loopback ? OpenLoopback(s) : (OpenDevice(s) || OpenLoopback(s));
    if (!ok) {
        Log::Error("audio: no output device could be opened; audio is silent");
        return false;
    }
    alcMakeContextCurrent(s.context);
    ++s.generation;
    gGeneration = s.generation;
    gOpen = true;
    s.pendingFrames = 0;
    s.musicSource = MakeSource();
    s.voiceSource = MakeSource();
    for (auto& v : s.sounds) v.source = MakeSource();
    ApplyGains();
    Log::Info(s.loopback ? "audio: loopback output" : "audio: device output");
    return true;
}

void Audio::Shutdown() {
    std::lock_guard lock(DeviceMutex());
    auto& s = S();
    if (!s.device) return;
    // Cleared first, so other threads see audio as closed before any source goes away.
    gOpen = false;
    for (auto& w : s.streams)
        if (auto st = w.lock()) {
            alSourceStop(st->mSource);
            alSourcei(st->mSource, AL_BUFFER, 0);
            alDeleteSources(1, &st->mSource);
            if (!st->mFree.empty()) alDeleteBuffers(static_cast<ALsizei>(st->mFree.size()), st->mFree.data());
            // A caller may still hold the stream, so it must not keep the name of a deleted
            // source.
            st->mSource = 0;
            st->mFree.clear();
        }
    s.streams.clear();
    s.musicStream.reset();
    s.musicReader.reset();
    s.musicClip.reset();
    s.voiceClip.reset();
    // Dropped without being called: closing the device does not count as the end of the line.
    s.voiceEnd = nullptr;
    s.voiceActive = false;
    alSourceStop(s.musicSource);
    alSourceStop(s.voiceSource);
    alDeleteSources(1, &s.musicSource);
    alDeleteSources(1, &s.voiceSource);
    for (auto& v : s.sounds) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
        v = SoundVoice{};
    }
    // The context must not be current when it is destroyed, and it must go before its device.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.device = nullptr;
    s.context = nullptr;
    s.loopback = false;
    s.rendered.clear();
    ++s.generation;  // buffers of the closed device are gone with it
    gGeneration = s.generation;
}

bool Audio::IsOpen() {
    return gOpen;
}
bool Audio::IsLoopback() {
    return S().loopback;
}
uint64_t Audio::DeviceGeneration() {
    return gGeneration;
}
const std::vector<float>& Audio::LastRendered() {
    // Refers to the buffer inside State: the next RenderFrame on a loopback device overwrites it
    // and Shutdown empties it.
    return S().rendered;
}

void Audio::RenderFrame(float seconds) {
    auto& s = S();
    if (!s.device) return;
    RefillMusic(s);
    for (size_t i = 0; i < s.streams.size();) {
        if (auto st = s.streams[i].lock()) {
            st->Update();
            ++i;
        } else {
            // i stays put after the erase, because the next stream has moved into this place.
            s.streams.erase(s.streams.begin() + static_cast<long>(i));
        }
    }
    if (s.loopback) {
        if (std::isfinite(seconds) && seconds > 0)
            s.pendingFrames += static_cast<double>(seconds) * LOOPBACK_RATE;
        // A hair of tolerance so 1/60 s in float still gives 800 frames, not 799.
        auto frames = static_cast<int>(std::floor(s.pendingFrames + 1e-3));
        // The fraction carries over: at 480.5 frames a call, 480 are rendered and then 481. max()
        // covers the tolerance rounding up, where 799.9995 gives 800 and would leave -0.0005.
        s.pendingFrames = std::max(0.0, s.pendingFrames - frames);
        s.rendered.assign(static_cast<size_t>(frames) * 2, 0.f);
        if (frames > 0) s.render(s.device, s.rendered.data(), frames);
    }
    // Notifications after the samples of this frame were played.
    if (s.voiceActive && !SourcePlaying(s.voiceSource)) {
        // All voice state is cleared and the callback moved to a local before it runs, so it may
        // start the next line with PlayVoice. Called from s.voiceEnd, it would be destroyed while
        // running when StopVoice resets that member.
        s.voiceActive = false;
        alSourcei(s.voiceSource, AL_BUFFER, 0);
        s.voiceClip.reset();
        auto done = std::move(s.voiceEnd);
        s.voiceEnd = nullptr;
        if (done) done();
    }
    for (auto& v : s.sounds)
        if (v.handle && !SourcePlaying(v.source)) {
            // Detach before dropping the clip, since OpenAL refuses to delete a buffer still
            // attached to a source. Handle 0 then frees the slot for PlaySound.
            alSourcei(v.source, AL_BUFFER, 0);
            v.clip.reset();
            v.handle = 0;
        }
    if (s.musicClip && !SourcePlaying(s.musicSource)) {
        alSourcei(s.musicSource, AL_BUFFER, 0);
        s.musicClip.reset();
    }
}

void Audio::SetVolume(AudioChannel channel, float volume) {
    auto& s = S();
    auto i = static_cast<size_t>(channel);
    s.volume[i] = Clamp01(volume);
    // The clamped value is what gets saved, and this works without an open device.
    if (s.settings) s.settings->Save(VOLUME_KEYS[i], s.volume[i]);
    ApplyGains();
}

float Audio::Volume(AudioChannel channel) {
    return S().volume[static_cast<size_t>(channel)];
}

void Audio::SetMusicOn(bool on) {
    auto& s = S();
    s.musicOn = on;
    if (s.settings) s.settings->Save(MUSIC_ON_KEY, on ? 1.f : 0.f);
    ApplyGains();
}

bool Audio::MusicOn() {
    return S().musicOn;
}

void Audio::SetSettings(std::shared_ptr<AudioSettings> settings) {
    auto& s = S();
    s.settings = std::move(settings);
    if (s.settings) {
        // Written straight into State, as SetVolume would save each value back. A key with no
        // stored value leaves the current one.
        for (size_t i = 0; i < 3; ++i)
            if (auto v = s.settings->Load(VOLUME_KEYS[i])) s.volume[i] = Clamp01(*v);
        if (auto on = s.settings->Load(MUSIC_ON_KEY)) s.musicOn = *on != 0;
    }
    ApplyGains();
}

namespace {

// Streams `reader` on the music channel (device open).
void StartMusicStream(State& s, std::unique_ptr<SndfileReader> reader, bool loop) {
    s.musicReader = std::move(reader);
    s.musicLoop = loop;
    s.musicReaderDone = false;
    s.musicStream =
        Audio::OpenStream(AudioChannel::Music, s.musicReader->Channels(), s.musicReader->SampleRate());
    // Filled before Play, so that the stream has data queued when it starts.
    RefillMusic(s);
    s.musicStream->Play();
}

}  // namespace

void Audio::PlayMusic(std::shared_ptr<AudioClip> clip, bool loop) {
    // Runs before the checks, so a null clip or a clip that cannot be opened still ends the old
    // music.
    StopMusic();
    auto& s = S();
    if (!s.device || !clip) return;
    if (clip->IsStreamed()) {
        // A long track plays from its encoded bytes, a second ahead.
        auto reader = clip->OpenReader();
        if (!reader.ok()) {
            Log::Error(reader.error());
            return;
        }
        StartMusicStream(s, std::move(reader.value()), loop);
        return;
    }
    ALuint buffer = clip->Buffer();
    if (!buffer) return;
    alSourcei(s.musicSource, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s.musicSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(s.musicSource, AL_GAIN, MusicGain());
    alSourcePlay(s.musicSource);
    s.musicClip = std::move(clip);
}

Status Audio::PlayMusicFile(const std::filesystem::path& path, bool loop) {
    StopMusic();
    auto& s = S();
    auto reader = SndfileReader::OpenFile(path);
    if (!reader.ok()) {
        Log::Error(reader.error());
        return Fail(reader.error());
    }
    // Checked only after the file was opened: a bad path is an error even without a device, while
    // a good one then reports success and plays nothing.
    if (!s.device) return {};
    StartMusicStream(s, std::move(reader.value()), loop);
    return {};
}

void Audio::StopMusic() {
    auto& s = S();
    if (!s.device) return;
    alSourceStop(s.musicSource);
    alSourcei(s.musicSource, AL_BUFFER, 0);
    s.musicClip.reset();
    if (s.musicStream) s.musicStream->Stop();
    s.musicStream.reset();
    s.musicReader.reset();
}

bool Audio::IsMusicPlaying() {
    auto& s = S();
    if (!s.device) return false;
    // The reader finishes up to about a second before the sound does, so after its end the queued
    // rest still counts as playing.
    if (s.musicStream) return !s.musicReaderDone || s.musicStream->QueuedSeconds() > 0;
    return s.musicClip && SourcePlaying(s.musicSource);
}

void Audio::SetMusicFade(float gain) {
    // Has no upper limit, unlike the volumes, and is not saved to the settings.
    S().musicFade = std::isfinite(gain) ? std::max(0.f, gain) : 1.f;
    ApplyGains();
}

float Audio::MusicFade() {
    return S().musicFade;
}

TweenPtr Audio::FadeMusic(float to, float duration, TweenId id) {
    // The tween reads and writes the fade through these two functions, so each step passes
    // SetMusicFade's checks and reaches the sources at once.
    return Tween::To([] { return Audio::MusicFade(); }, [](float v) { Audio::SetMusicFade(v); }, to, duration)
        ->SetEase(Ease::Linear)
        ->SetId(std::move(id));
}

void Audio::PlayVoice(std::shared_ptr<AudioClip> clip, std::function<void()> onEnd) {
    // Ends the current line without calling its end callback. If there is no device, clip or
    // buffer below, the new onEnd is dropped uncalled too.
    StopVoice();
    auto& s = S();
    if (!s.device || !clip) return;
    ALuint buffer = clip->Buffer();
    if (!buffer) return;
    alSourcei(s.voiceSource, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(s.voiceSource, AL_GAIN, s.volume[1]);
    alSourcePlay(s.voiceSource);
    s.voiceClip = std::move(clip);
    s.voiceEnd = std::move(onEnd);
    s.voiceActive = true;
}

void Audio::StopVoice() {
    auto& s = S();
    if (!s.device) return;
    s.voiceActive = false;
    s.voiceEnd = nullptr;
    alSourceStop(s.voiceSource);
    alSourcei(s.voiceSource, AL_BUFFER, 0);
    s.voiceClip.reset();
}

bool Audio::IsVoicePlaying() {
    // The flag falls in RenderFrame or StopVoice, so a line that has just run out counts as
    // playing until the next RenderFrame.
    return S().voiceActive;
}

int Audio::PlaySound(std::shared_ptr<AudioClip> clip, float pitch, bool loop) {
    auto& s = S();
    if (!s.device || !clip) return 0;
    ALuint buffer = clip->Buffer();
    if (!buffer) return 0;
    SoundVoice* slot = nullptr;
    for (auto& v : s.sounds)
        if (!v.handle) {
            slot = &v;
            break;
        }
    if (!slot) {  // all busy: the oldest gives way
        // The smallest startedAt is the oldest: of 7, 5 and 9 the slot with 5 is taken, looping or
        // not. It is stopped first because OpenAL does not change the buffer of a playing source,
        // and its old handle stops matching once the new one is stored.
        slot = &s.sounds[0];
        for (auto& v : s.sounds)
            if (v.startedAt < slot->startedAt) slot = &v;
        alSourceStop(slot->source);
    }
    alSourcei(slot->source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(slot->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // A pitch that is zero, negative or not finite is replaced by 1, the normal speed.
    alSourcef(slot->source, AL_PITCH, std::isfinite(pitch) && pitch > 0 ? pitch : 1.f);
    alSourcef(slot->source, AL_GAIN, s.volume[2]);
    alSourcePlay(slot->source);
    slot->clip = std::move(clip);
    slot->handle = s.nextHandle++;
    slot->startedAt = ++s.playCounter;
    return slot->handle;
}

namespace {
SoundVoice* FindSound(int handle) {
    // Free slots hold handle 0, so without this test looking up 0 would return one of them.
    if (handle <= 0) return nullptr;
    for (auto& v : S().sounds)
        if (v.handle == handle) return &v;
    return nullptr;
}
}  // namespace

void Audio::StopSound(int handle) {
    if (auto* v = FindSound(handle)) {
        alSourceStop(v->source);
        alSourcei(v->source, AL_BUFFER, 0);
        v->clip.reset();
        v->handle = 0;
    }
}

void Audio::StopAllSounds() {
    for (auto& v : S().sounds)
        if (v.handle) StopSound(v.handle);
}

bool Audio::IsSoundPlaying(int handle) {
    auto* v = FindSound(handle);
    // The source is asked as well, because a finished sound keeps its handle until the next
    // RenderFrame.
    return v && SourcePlaying(v->source);
}

void Audio::SetSoundPitch(int handle, float pitch) {
    if (auto* v = FindSound(handle))
        alSourcef(v->source, AL_PITCH, std::isfinite(pitch) && pitch > 0 ? pitch : 1.f);
}

std::shared_ptr<AudioStream> Audio::OpenStream(AudioChannel channel, int channels, int sampleRate) {
    auto st = std::make_shared<AudioStream>(channel, channels, sampleRate);
    // The list holds weak pointers, so a stream lives only as long as its users keep it and
    // RenderFrame removes the expired entry. A stream opened without a device is not listed and
    // gets no Update from there.
    if (S().device) S().streams.push_back(st);
    return st;
}

}  // namespace Eng
