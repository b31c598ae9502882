// AudioClip: whole-file decoding through SndfileReader, asynchronous loads on the pool,
// and the lazily made OpenAL buffer.
#include "engine/media/AudioClip.h"

#include <AL/al.h>
#include <AL/alext.h>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/io/Files.h"
#include "engine/media/Audio.h"
#include "engine/media/SndfileReader.h"

namespace Eng {

namespace {
// Refuse absurd lengths from damaged headers (one hour of stereo at 48 kHz).
constexpr int64_t MAX_FRAMES = 48000LL * 3600;
}  // namespace

AudioClip::AudioClip(std::vector<float> samples, int channels, int sampleRate, std::string name)
    : mSamples(std::move(samples)), mChannels(channels), mSampleRate(sampleRate), mName(std::move(name)) {}

AudioClip::~AudioClip() {
    if (mBuffer && Audio::IsOpen() && mBufferDevice == Audio::DeviceGeneration())
        alDeleteBuffers(1, &mBuffer);
}

Result<std::shared_ptr<AudioClip>> AudioClip::Decode(std::string_view bytes, std::string name) {
    auto reader = SndfileReader::OpenMemory(std::string(bytes), name);
    if (!reader.ok()) return Fail(reader.error());
    auto& r = *reader.value();
    std::vector<float> samples;
    if (r.Frames() > 0 && r.Frames() < MAX_FRAMES)
        samples.reserve(static_cast<size_t>(r.Frames() * r.Channels()));
    int64_t total = 0;
    while (total < MAX_FRAMES) {
        int64_t got = r.Read(samples, 16384);
        if (got <= 0) break;
        total += got;
    }
    if (total == 0) return Fail("audio: " + name + " holds no samples");
    return std::make_shared<AudioClip>(std::move(samples), r.Channels(), r.SampleRate(), std::move(name));
}

Result<std::shared_ptr<AudioClip>> AudioClip::Load(const std::filesystem::path& path) {
    auto bytes = ReadFile(path);
    if (!bytes.ok()) return Fail("audio: " + bytes.error());
    return Decode(bytes.value(), path.filename().string());
}

void AudioClip::LoadAsync(const std::filesystem::path& path, LoadCallback done) {
    ThreadPool::Instance().Submit([path, done = std::move(done)]() mutable {
        auto result = Load(path);
        if (!result.ok()) Log::Error(result.error());
        // Upload here too: a long clip's copy into OpenAL would otherwise cost the main
        // thread milliseconds when it is first played.
        if (result.ok()) {
            std::lock_guard lock(Audio::DeviceMutex());
            if (Audio::IsOpen()) result.value()->Buffer();
        }
        MainThreadQueue::Post([done = std::move(done), result = std::move(result)]() mutable {
            if (done) done(std::move(result));
        });
    });
}

uint32_t AudioClip::Buffer() {
    if (!Audio::IsOpen()) return 0;
    if (mBuffer && mBufferDevice == Audio::DeviceGeneration()) return mBuffer;
    mBuffer = 0;
    // No alGetError here: the error state is shared by every thread of the context, and
    // this may run on a worker; the buffer's size tells whether the upload took.
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (!b || !alIsBuffer(b)) return 0;
    ALenum format = mChannels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
    alBufferData(b, format, mSamples.data(), static_cast<ALsizei>(mSamples.size() * sizeof(float)),
                 mSampleRate);
    ALint size = 0;
    alGetBufferi(b, AL_SIZE, &size);
    if (size <= 0) {
        alDeleteBuffers(1, &b);
        Log::Error("audio: cannot upload " + mName);
        return 0;
    }
    mBuffer = b;
    mBufferDevice = Audio::DeviceGeneration();
    return mBuffer;
}

}  // namespace Eng
