// Eng::AudioClip: a sound decoded with libsndfile (WAV, OGG, MP3, FLAC).
// Decoding runs on the worker pool; the OpenAL buffer is made on first play.
//
// Memory: a clip keeps its encoded file (a few hundred kB at most) and holds its decoded
// PCM once: in its own sample vector until the OpenAL buffer is made, then only in the
// buffer (a reopened device decodes again from the encoded bytes), in 16 bits when the file
// stores 16-bit samples (exactly the same values). A long clip (music,
// STREAM_MIN_SECONDS or more) is not decoded at all: the music channel streams it from its
// encoded bytes, so it holds only the stream's few queued buffers while it plays.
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

class SndfileReader;

class AudioClip {
public:
    static constexpr double STREAM_MIN_SECONDS = 20.0;  // clips this long are streamed, not decoded

    AudioClip(std::vector<float> samples, int channels, int sampleRate, std::string name);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Decodes a whole file held in memory (a long one is only checked and kept encoded for
    // streaming); `name` appears in errors. More than two channels are mixed down to stereo.
    // Any thread.
    static Result<std::shared_ptr<AudioClip>> Decode(std::string_view bytes, std::string name);
    static Result<std::shared_ptr<AudioClip>> Load(const std::filesystem::path& path);
    using LoadCallback = std::function<void(Result<std::shared_ptr<AudioClip>>)>;
    // Reads and decodes on the worker pool; `done` runs on the main thread (at a
    // MainThreadQueue drain) with the clip or the error, which is also logged.
    static void LoadAsync(const std::filesystem::path& path, LoadCallback done);

    // The decoded samples while the clip holds them itself (interleaved frames): empty for a
    // streamed clip and once they moved into the OpenAL buffer.
    const std::vector<float>& Samples() const { return mSamples; }
    int Channels() const { return mChannels; }
    int SampleRate() const { return mSampleRate; }
    int64_t Frames() const { return mFrames; }
    double Duration() const { return mSampleRate ? static_cast<double>(Frames()) / mSampleRate : 0; }
    const std::string& Name() const { return mName; }
    // Kept encoded and played by streaming (long clips).
    bool IsStreamed() const { return mStreamed; }
    // A fresh decoder over the encoded bytes (streamed playback); an error when the clip
    // was made from samples.
    Result<std::unique_ptr<SndfileReader>> OpenReader() const;

    // The OpenAL buffer holding the samples, made on first use (device open; main thread,
    // or a worker holding Audio::DeviceMutex); 0 when no device is open. Once made, the
    // clip's own copy of the samples is let go.
    uint32_t Buffer();
    // Makes the buffer now when a device is open (workers: takes Audio::DeviceMutex), so a
    // clip waiting in a cache holds its samples once.
    void Upload();

    // Decoded PCM bytes held by every live clip, in sample vectors and OpenAL buffers.
    static int64_t LiveDecodedBytes();
    // Live clips.
    static int LiveCount();

private:
    AudioClip() = default;
    // Decodes the encoded bytes again (after the buffer went with a closed device).
    bool Redecode();
    void SetSamples(std::vector<float> samples);
    void DropSamples();

    std::vector<float> mSamples;                  // interleaved float frames, -1..1, until uploaded
    std::shared_ptr<const std::string> mEncoded;  // the encoded file (null for clips made from samples)
    int mChannels = 0;                            // 1 or 2
    int mSampleRate = 0;                          // frames per second
    int64_t mFrames = 0;                          // frames of the clip
    bool mStreamed = false;                       // long: never decoded whole for the music channel
    bool mIs16Bit = false;                        // the file holds 16-bit samples: so does the buffer
    std::string mName;                            // file name, for logs
    uint32_t mBuffer = 0;                         // OpenAL buffer name, 0 until made
    uint64_t mBufferDevice = 0;                   // device generation the buffer belongs to
    int64_t mBufferBytes = 0;                     // PCM bytes in mBuffer
};

}  // namespace Eng
