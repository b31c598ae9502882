// AudioStream: a queue of OpenAL buffers behind one source; played buffers are reused.
#include "engine/media/AudioStream.h"

#include <AL/al.h>
#include <AL/alext.h>

#include "engine/media/Audio.h"

namespace Eng {

AudioStream::AudioStream(AudioChannel channel, int channels, int sampleRate)
    : mChannel(channel), mChannels(channels == 2 ? 2 : 1), mSampleRate(sampleRate > 0 ? sampleRate : 48000) {
    // Without a device mSource stays 0, and the other methods test it before they touch OpenAL.
    if (!Audio::IsOpen()) return;
    alGenSources(1, &mSource);
    if (!mSource || !alIsSource(mSource)) {
        mSource = 0;
        return;
    }
    // Relative to the listener at the default origin, so moving the listener does not change the
    // loudness.
    alSourcei(mSource, AL_SOURCE_RELATIVE, AL_TRUE);
    ApplyGain();
}

AudioStream::~AudioStream() {
    if (!mSource || !Audio::IsOpen()) return;
    alSourceStop(mSource);
    alSourcei(mSource, AL_BUFFER, 0);
    alDeleteSources(1, &mSource);
    if (!mFree.empty()) alDeleteBuffers(static_cast<ALsizei>(mFree.size()), mFree.data());
}

void AudioStream::Push(const float* data, int frames) {
    if (frames <= 0) return;
    if (!mSource) {
        return;
    }
    ALuint b = 0;
    // Only buffers Update has unqueued are refilled; OpenAL rejects new data for one still in a
    // queue.
    if (!mFree.empty()) {
        b = mFree.back();
        mFree.pop_back();
    } else {
        alGenBuffers(1, &b);
    }
    ALenum format = mChannels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
    alBufferData(b, format, data, static_cast<ALsizei>(frames * mChannels * sizeof(float)), mSampleRate);
    alSourceQueueBuffers(mSource, 1, &b);
    // Same order as the OpenAL queue, so Update can subtract the right count for each buffer it
    // takes off the front.
    mQueuedFrames.push_back(frames);
    mFramesQueued += frames;
    if (mWantPlay) {
        ALint state = 0;
        alGetSourcei(mSource, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(mSource);
    }
}

double AudioStream::QueuedSeconds() const {
    if (!mSource) return 0;
    ALint offset = 0;
    alGetSourcei(mSource, AL_SAMPLE_OFFSET, &offset);
    // Both counts start at the queue's head: 14400 frames queued at 48000 Hz with offset 6000
    // leave 0.175 s.
    return static_cast<double>(mFramesQueued - offset) / mSampleRate;
}

void AudioStream::Play() {
    mWantPlay = true;
    // With nothing queued only the wish is kept, and the next Push starts the source.
    if (mSource && mFramesQueued > 0) alSourcePlay(mSource);
}

void AudioStream::Pause() {
    mWantPlay = false;
    if (mSource) alSourcePause(mSource);
}

void AudioStream::Stop() {
    // Cleared first, so that the Update below reclaims the stopped buffers without starting the
    // source again.
    mWantPlay = false;
    if (!mSource) return;
    alSourceStop(mSource);
    Update();
}

void AudioStream::SetPitch(float pitch) {
    mPitch = pitch > 0 ? pitch : 1;
    if (mSource) alSourcef(mSource, AL_PITCH, mPitch);
}

void AudioStream::SetGain(float gain) {
    mGain = gain;
    ApplyGain();
}

void AudioStream::ApplyGain() {
    if (!mSource) return;
    float g = mGain * Audio::Volume(mChannel);
    // Switched-off music plays on at gain 0 and so keeps its place. Otherwise gain 0.5, volume 0.8
    // and fade 0.5 give 0.2.
    if (mChannel == AudioChannel::Music) g *= Audio::MusicOn() ? Audio::MusicFade() : 0.f;
    alSourcef(mSource, AL_GAIN, g < 0 ? 0 : g);
}

void AudioStream::Update() {
    if (!mSource) return;
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(mSource, 1, &b);
        mFree.push_back(b);
        if (!mQueuedFrames.empty()) {
            mFramesQueued -= mQueuedFrames.front();
            mQueuedFrames.pop_front();
        }
    }
    ApplyGain();
    // Comes after the reclaiming because a stopped source restarts at the head of its queue and
    // would repeat played buffers.
    if (mWantPlay && mFramesQueued > 0) {
        ALint state = 0;
        alGetSourcei(mSource, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(mSource);
    }
}

}  // namespace Eng
