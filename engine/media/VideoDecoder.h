// Eng::VideoDecoder: one video file decoded with FFmpeg on its own thread into RGBA
// frames (and float stereo sound) that the main thread takes as they fall due.
// Opening is bounded: a file that cannot be opened within the time-out fails.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Eng {

// One decoded picture.
struct VideoFrame {
    double pts = 0;             // seconds on the playback clock (loops continue counting)
    int pass = 0;               // how many times the file had looped before this frame
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, top row first
};

class VideoDecoder {
public:
    static constexpr int MAX_QUEUED_FRAMES = 6;  // decoded frames held ahead of the clock
    static constexpr int AUDIO_RATE = 48000;     // sound track output rate (stereo float)

    // Starts the thread, which opens `path` and decodes ahead.
    VideoDecoder(std::string path, bool loop, double openTimeoutSeconds, bool withAudio);
    // Stops the thread (interrupting a pending open or read) and joins.
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    void SetLoop(bool loop) { mLoop = loop; }

    // State snapshot, main thread.
    struct Status {
        bool prepared = false;      // opened: size and duration known
        bool failed = false;        // opening or decoding failed (see error)
        bool ended = false;         // no more frames will come (not looping)
        std::string error;          // why it failed
        int width = 0, height = 0;  // picture size
        double duration = 0;        // seconds of one pass, 0 when unknown
        bool hasAudio = false;      // a sound track is decoded
    };
    Status GetStatus();

    // Takes every queued frame due at `time` and returns the latest of them in `out`
    // (true when there was one). `decided` is set when the frame due at `time` is known
    // (a later frame is queued, or the file ended or failed).
    bool TakeDue(double time, VideoFrame& out, bool& decided);
    // Blocks at most `seconds` until the frame due at `time` is decided or the queue is
    // full (take frames and ask again); false when the time ran out.
    bool WaitDecided(double time, double seconds);
    // Blocks at most `seconds` until the file is opened or failed; false when the time ran out.
    bool WaitOpened(double seconds);
    // Moves the decoded sound (interleaved stereo at AUDIO_RATE) into `out`.
    void TakeAudio(std::vector<float>& out);
    // The first frame's pts (usually 0); valid once a frame was decoded.
    double FirstPts();

    // Test seam: while held, decoder threads wait before opening their file, so a test
    // can check that the main thread never waits for them. Not used by the game.
    static void HoldForTests(bool hold);

private:
    void Run();
    bool Decided(double time) const;  // mMutex held
    void Fail(std::string why);
    static int Interrupt(void* self);

    std::string mPath;                        // the file
    std::atomic<bool> mLoop;                  // seek to the start at the end
    double mOpenTimeout;                      // seconds allowed for opening
    bool mWithAudio;                          // decode the sound track
    std::atomic<bool> mStop{false};           // the destructor asks the thread to end
    std::atomic<int64_t> mOpenDeadlineNs{0};  // steady-clock deadline while opening, 0 after

    std::mutex mMutex;               // guards everything below
    std::condition_variable mCv;     // frames queued/taken, state changes
    std::deque<VideoFrame> mFrames;  // decoded, not taken yet
    std::vector<float> mAudio;       // decoded sound not taken yet
    Status mStatus;                  // see GetStatus
    double mFirstPts = 0;            // pts of the very first frame
    bool mHaveFirst = false;         // mFirstPts is set
    std::thread mThread;             // the decoding thread (last: starts after the rest)
};

}  // namespace Eng
