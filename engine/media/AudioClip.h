// Eng::AudioClip: a sound decoded to float PCM with libsndfile (WAV, OGG, MP3, FLAC).
// Decoding runs on the worker pool; the OpenAL buffer is made on first play.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "engine/core/Result.h"

namespace Eng {

class AudioClip {
public:
    AudioClip(std::vector<float> samples, int channels, int sampleRate, std::string name);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Decodes a whole file held in memory; `name` appears in errors. More than two channels
    // are mixed down to stereo. Any thread.
    static Result<std::shared_ptr<AudioClip>> Decode(std::string_view bytes, std::string name);
    static Result<std::shared_ptr<AudioClip>> Load(const std::filesystem::path& path);
    using LoadCallback = std::function<void(Result<std::shared_ptr<AudioClip>>)>;
    // Reads and decodes on the worker pool; `done` runs on the main thread (at a
    // MainThreadQueue drain) with the clip or the error, which is also logged.
    static void LoadAsync(const std::filesystem::path& path, LoadCallback done);

    const std::vector<float>& Samples() const { return mSamples; }  // interleaved frames
    int Channels() const { return mChannels; }
    int SampleRate() const { return mSampleRate; }
    int64_t Frames() const { return mChannels ? static_cast<int64_t>(mSamples.size()) / mChannels : 0; }
    double Duration() const { return mSampleRate ? static_cast<double>(Frames()) / mSampleRate : 0; }
    const std::string& Name() const { return mName; }

    // The OpenAL buffer holding the samples, made on first use (main thread, device open);
    // 0 when no device is open.
    uint32_t Buffer();

private:
    std::vector<float> mSamples;  // interleaved float frames, -1..1
    int mChannels = 0;            // 1 or 2
    int mSampleRate = 0;          // frames per second
    std::string mName;            // file name, for logs
    uint32_t mBuffer = 0;         // OpenAL buffer name, 0 until made
    uint64_t mBufferDevice = 0;   // device generation the buffer belongs to
};

}  // namespace Eng
