// VideoPlayer: the main-thread side: notifications, the playback clock, uploads of the
// frame due and the sound track handed to an AudioStream.
#include "engine/media/VideoPlayer.h"

#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gfx/Texture.h"
#include "engine/media/Audio.h"
#include "engine/media/VideoDecoder.h"

namespace Eng {

namespace {
std::atomic<bool> gDeterministic{false};
}

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::SetDeterministic(bool on) {
    gDeterministic = on;
}
bool VideoPlayer::Deterministic() {
    return gDeterministic;
}

void VideoPlayer::Prepare(const std::string& path) {
    Stop();
    mPath = path;
    mDecoder = std::make_unique<VideoDecoder>(path, isLooping, openTimeout, playSound && Audio::IsOpen());
}

void VideoPlayer::Play(const std::string& path) {
    if (!path.empty() && path != mPath)
        Prepare(path);
    else if (!mDecoder && !mPath.empty())
        Prepare(mPath);
    if (!mDecoder) return;
    mPlaying = true;
    if (mSound) mSound->Play();
}

void VideoPlayer::Pause() {
    mPlaying = false;
    if (mSound) mSound->Pause();
}

void VideoPlayer::Stop() {
    mDecoder.reset();  // joins the thread
    if (mSound) mSound->Stop();
    mSound.reset();
    mPrepared = mPlaying = mShownFirst = mEnded = false;
    mPassShown = 0;
    mTime = 0;
}

void VideoPlayer::OnDestroy() {
    Stop();
}

void VideoPlayer::Update() {
    Advance(Time::deltaTime());
}

void VideoPlayer::Advance(float dt) {
    if (!mDecoder) return;
    if (mPlaying && dt > 0) mTime += dt;
    Poll();
}

void VideoPlayer::Poll() {
    auto finishWithError = [this](const std::string& why) {
        Log::Error(why);
        std::string msg = why;
        Stop();
        if (onError) onError(msg);
    };
    // Headless: opening is decided within the frame (bounded by the open time-out).
    if (gDeterministic && !mPrepared) mDecoder->WaitOpened(openTimeout + 0.5);
    VideoDecoder::Status st = mDecoder->GetStatus();
    if (st.failed && !st.prepared) return finishWithError(st.error);
    if (!st.prepared) return;
    if (!mPrepared) {
        mPrepared = true;
        mWidth = st.width;
        mHeight = st.height;
        mDuration = st.duration;
        if (!mTexture || mTexture->Width() != mWidth || mTexture->Height() != mHeight) {
            mTexture = std::make_shared<Texture>(mWidth, mHeight);
            mTexture->name = mPath;
        }
        if (st.hasAudio) mSound = Audio::OpenStream(AudioChannel::Sound, 2, VideoDecoder::AUDIO_RATE);
        if (mPlaying && mSound) mSound->Play();
        if (onPrepared) onPrepared();
        if (!mDecoder) return;  // the callback stopped the player
    }
    // The frame due now: the last one whose time has come. The very first picture is due
    // at once, whatever its time stamp.
    VideoFrame frame;
    bool got = false;
    for (;;) {
        double due = mShownFirst || got ? mTime : std::max(mTime, mDecoder->FirstPts());
        bool decided = false;
        got = mDecoder->TakeDue(due, frame, decided) || got;
        if (decided || !gDeterministic) break;
        if (!mDecoder->WaitDecided(due, DETERMINISTIC_WAIT)) break;  // decoder too slow: carry on next frame
    }
    if (got) {
        mTexture->UpdateRect(0, 0, mWidth, mHeight, frame.rgba.data());
        if (frame.pass > mPassShown) {
            mPassShown = frame.pass;
            if (onEndReached) onEndReached();
            if (!mDecoder) return;
        }
        if (!mShownFirst) {
            mShownFirst = true;
            if (onFirstFrameReady) onFirstFrameReady();
            if (!mDecoder) return;
        }
    }
    if (mSound) {
        std::vector<float> pcm;
        mDecoder->TakeAudio(pcm);
        if (!pcm.empty()) mSound->Push(pcm.data(), static_cast<int>(pcm.size() / 2));
    }
    st = mDecoder->GetStatus();
    if (st.failed) return finishWithError(st.error);
    if (st.ended && !mEnded && mTime >= st.duration - 1e-6) {
        // Past the end of the last picture: played out.
        mEnded = true;
        mPlaying = false;
        if (onEndReached) onEndReached();
    }
}

}  // namespace Eng
