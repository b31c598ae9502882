// AudioClip: whole-file decoding through SndfileReader, long clips kept encoded for
// streaming, asynchronous loads on the pool, and the lazily made OpenAL buffer that takes
// over the samples.
#include "engine/media/AudioClip.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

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

std::atomic<int64_t> gLiveBytes{0};  // decoded PCM bytes of live clips
std::atomic<int> gLiveCount{0};      // live clips

int64_t BytesOf(const std::vector<float>& v) {
    return static_cast<int64_t>(v.size() * sizeof(float));
}

// Reads the rest of `r` into `out`; the frames read.
int64_t ReadAll(SndfileReader& r, std::vector<float>& out) {
    if (r.Frames() > 0 && r.Frames() < MAX_FRAMES)
        out.reserve(static_cast<size_t>(r.Frames() * r.Channels()));
    int64_t total = 0;
    while (total < MAX_FRAMES) {
        int64_t got = r.Read(out, 16384);
        if (got <= 0) break;
        total += got;
    }
    out.shrink_to_fit();
    return total;
}
}  // namespace

AudioClip::AudioClip(std::vector<float> samples, int channels, int sampleRate, std::string name)
    : mChannels(channels), mSampleRate(sampleRate), mName(std::move(name)) {
    ++gLiveCount;
    SetSamples(std::move(samples));
}

AudioClip::~AudioClip() {
    if (mBuffer && Audio::IsOpen() && mBufferDevice == Audio::DeviceGeneration())
        alDeleteBuffers(1, &mBuffer);
    gLiveBytes -= mBufferBytes + BytesOf(mSamples);
    --gLiveCount;
}

int64_t AudioClip::LiveDecodedBytes() {
    return gLiveBytes;
}

int AudioClip::LiveCount() {
    return gLiveCount;
}

void AudioClip::SetSamples(std::vector<float> samples) {
    gLiveBytes -= BytesOf(mSamples);
    mSamples = std::move(samples);
    gLiveBytes += BytesOf(mSamples);
    if (mChannels > 0) mFrames = static_cast<int64_t>(mSamples.size()) / mChannels;
}

void AudioClip::DropSamples() {
    gLiveBytes -= BytesOf(mSamples);
    std::vector<float>().swap(mSamples);
}

Result<std::shared_ptr<AudioClip>> AudioClip::Decode(std::string_view bytes, std::string name) {
    auto encoded = std::make_shared<const std::string>(bytes);
    auto reader = SndfileReader::OpenMemory(encoded, name);
    if (!reader.ok()) return Fail(reader.error());
    auto& r = *reader.value();
    std::shared_ptr<AudioClip> clip(new AudioClip());
    ++gLiveCount;
    clip->mEncoded = std::move(encoded);
    clip->mChannels = r.Channels();
    clip->mSampleRate = r.SampleRate();
    clip->mIs16Bit = r.Is16Bit();
    clip->mName = std::move(name);
    if (r.Frames() >= STREAM_MIN_SECONDS * r.SampleRate() && r.Frames() < MAX_FRAMES) {
        // Long: check that it decodes, and keep it encoded for the music stream.
        std::vector<float> probe;
        if (r.Read(probe, 4096) <= 0) return Fail("audio: " + clip->mName + " holds no samples");
        clip->mStreamed = true;
        clip->mFrames = r.Frames();
        return clip;
    }
    std::vector<float> samples;
    if (ReadAll(r, samples) == 0) return Fail("audio: " + clip->mName + " holds no samples");
    clip->SetSamples(std::move(samples));
    return clip;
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
        if (result.ok()) result.value()->Upload();
        MainThreadQueue::Post([done = std::move(done), result = std::move(result)]() mutable {
            if (done) done(std::move(result));
        });
    });
}

Result<std::unique_ptr<SndfileReader>> AudioClip::OpenReader() const {
    if (!mEncoded) return Fail("audio: " + mName + " has no encoded data to stream");
    return SndfileReader::OpenMemory(mEncoded, mName);
}

void AudioClip::Upload() {
    // The music channel streams a long clip: a buffer would only hold it twice.
    if (mStreamed) return;
    std::lock_guard lock(Audio::DeviceMutex());
    if (Audio::IsOpen()) Buffer();
}

uint32_t AudioClip::Buffer() {
    if (!Audio::IsOpen()) return 0;
    if (mBuffer && mBufferDevice == Audio::DeviceGeneration()) return mBuffer;
    // A buffer of an older device went with it.
    mBuffer = 0;
    gLiveBytes -= mBufferBytes;
    mBufferBytes = 0;
    // The samples were handed to that buffer (or this is a streamed clip played as a
    // sound): decode again for this one.
    std::vector<float> decoded;
    const std::vector<float>* pcm = &mSamples;
    if (mSamples.empty()) {
        auto reader = OpenReader();
        if (!reader.ok() || ReadAll(*reader.value(), decoded) == 0) {
            Log::Error("audio: cannot decode " + mName + " again");
            return 0;
        }
        pcm = &decoded;
    }
    // No alGetError here: the error state is shared by every thread of the context, and
    // this may run on a worker; the buffer's size tells whether the upload took.
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (!b || !alIsBuffer(b)) return 0;
    int64_t bytes = 0;
    if (mIs16Bit) {
        // The decoder hands out 16-bit samples as s / 32768: back to s, losing nothing.
        std::vector<int16_t> narrow(pcm->size());
        for (size_t i = 0; i < narrow.size(); ++i)
            narrow[i] = static_cast<int16_t>(std::clamp(std::lrint((*pcm)[i] * 32768.0f), -32768L, 32767L));
        bytes = static_cast<int64_t>(narrow.size() * sizeof(int16_t));
        alBufferData(b, mChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, narrow.data(),
                     static_cast<ALsizei>(bytes), mSampleRate);
    } else {
        bytes = BytesOf(*pcm);
        alBufferData(b, mChannels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, pcm->data(),
                     static_cast<ALsizei>(bytes), mSampleRate);
    }
    ALint size = 0;
    alGetBufferi(b, AL_SIZE, &size);
    if (size <= 0) {
        alDeleteBuffers(1, &b);
        Log::Error("audio: cannot upload " + mName);
        return 0;
    }
    mBuffer = b;
    mBufferDevice = Audio::DeviceGeneration();
    mBufferBytes = bytes;
    gLiveBytes += mBufferBytes;
    // The buffer holds the samples now; keep a copy only when they could not be decoded
    // again for another device.
    if (mEncoded) DropSamples();
    return mBuffer;
}

}  // namespace Eng
