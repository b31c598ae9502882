// Eng::VideoPlayer: plays a video file into a Texture (decoding on its own thread, upload
// on the main thread in Update) with prepared, first-frame, end and error notifications,
// looping, and the sound track on the sound channel.
//
// Clock: the playback time advances with the game's delta time, and each Update shows the
// frame due at that time. With SetDeterministic(true) (every run without an interactive
// window) Update waits, bounded by DETERMINISTIC_WAIT of wall time, for that frame to be
// decoded, so the picture at a game time is the same on every run.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Component.h"

namespace Eng {

class AudioStream;
class Texture;
class VideoDecoder;

class VideoPlayer : public Component {
public:
    static constexpr double DETERMINISTIC_WAIT = 2.0;  // seconds of wall time per frame at most

    VideoPlayer();
    ~VideoPlayer() override;

    // Opens the file on the decoder thread (the previous one is stopped). `onPrepared` or
    // `onError` follows in a later Update.
    void Prepare(const std::string& path);
    // Starts (or resumes) the clock; prepares `path` first when given or nothing is open.
    void Play(const std::string& path = {});
    void Pause();
    // Stops decoding and forgets the file; the texture keeps the last picture.
    void Stop();

    bool IsPrepared() const { return mPrepared; }
    bool IsPlaying() const { return mPlaying; }
    // Seconds on the playback clock (keeps counting through loops).
    double PlaybackTime() const { return mTime; }
    // Seconds of one pass of the file, 0 before it is prepared or when unknown.
    double Duration() const { return mDuration; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const std::string& Path() const { return mPath; }
    // The picture (RGBA8), made when prepared; null before.
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }

    bool isLooping = false;                           // restart at the end instead of stopping
    bool playSound = true;                            // play the sound track on the sound channel
    double openTimeout = 5;                           // seconds allowed for opening before an error
    std::function<void()> onPrepared;                 // opened: size known, texture made
    std::function<void()> onFirstFrameReady;          // the first picture is in the texture
    std::function<void()> onEndReached;               // the clock passed the end (each pass when looping)
    std::function<void(const std::string&)> onError;  // the file cannot be played

    // Wait for due frames (headless runs, tests); off by default.
    static void SetDeterministic(bool on);
    static bool Deterministic();

    // Advances the clock by `dt` seconds and shows the frame due; Update calls it with the
    // game's delta time.
    void Advance(float dt);

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void Poll();
    std::unique_ptr<VideoDecoder> mDecoder;  // running decoder, null when stopped
    std::shared_ptr<AudioStream> mSound;     // the sound track's stream
    std::shared_ptr<Texture> mTexture;       // the picture
    std::string mPath;                       // file being played
    bool mPrepared = false;                  // onPrepared was delivered
    bool mPlaying = false;                   // the clock runs
    bool mShownFirst = false;                // onFirstFrameReady was delivered
    bool mEnded = false;                     // onEndReached for a non-looping file was delivered
    int mPassShown = 0;                      // loop pass of the picture shown
    double mTime = 0;                        // playback clock, seconds
    double mDuration = 0;                    // one pass
    int mWidth = 0, mHeight = 0;             // picture size
};

}  // namespace Eng
