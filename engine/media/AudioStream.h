// Eng::AudioStream: a source fed with PCM chunks as they are produced (streamed music,
// a video's sound track). Main thread only; a stream made with no device open is silent.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

namespace Eng {

enum class AudioChannel { Music = 0, Voice = 1, Sound = 2 };

class AudioStream {
public:
    // Use Audio::OpenStream; `channels` is 1 or 2, samples are float.
    AudioStream(AudioChannel channel, int channels, int sampleRate);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Queues `frames` interleaved frames behind what is queued.
    void Push(const float* data, int frames);
    // Seconds queued and not played yet.
    double QueuedSeconds() const;
    // Starts (or resumes) playing; a stream that ran dry restarts by itself on the next Push.
    void Play();
    void Pause();
    // Stops and drops everything queued.
    void Stop();
    bool IsPlaying() const { return mWantPlay; }
    void SetPitch(float pitch);
    // Own gain, multiplied by the channel volume.
    void SetGain(float gain);
    float Gain() const { return mGain; }
    AudioChannel Channel() const { return mChannel; }
    int SampleRate() const { return mSampleRate; }
    int Channels() const { return mChannels; }

    // Reclaims played buffers, restarts after an underrun and applies the channel volume;
    // Audio calls it every frame.
    void Update();
    // Re-reads the channel volume (Audio calls it when a volume changes).
    void ApplyGain();

private:
    friend class Audio;
    AudioChannel mChannel;          // whose volume applies
    int mChannels;                  // 1 or 2
    int mSampleRate;                // frames per second
    uint32_t mSource = 0;           // OpenAL source, 0 when silent
    std::vector<uint32_t> mFree;    // buffers ready for reuse
    std::deque<int> mQueuedFrames;  // frames in each queued buffer, oldest first
    int64_t mFramesQueued = 0;      // sum of mQueuedFrames
    bool mWantPlay = false;         // Play was called and Stop/Pause not since
    float mGain = 1;                // own gain
    float mPitch = 1;               // playback rate
};

}  // namespace Eng
