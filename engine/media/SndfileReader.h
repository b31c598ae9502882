// Eng::SndfileReader: an open libsndfile decoder over a file or bytes in memory, read in
// chunks of float frames (the clip decoder and the streamed music both use it).
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "engine/core/Result.h"

namespace Eng {

class SndfileReader {
public:
    static Result<std::unique_ptr<SndfileReader>> OpenMemory(std::string bytes, std::string name);
    // Over bytes shared with their owner (a streamed clip), which stay untouched.
    static Result<std::unique_ptr<SndfileReader>> OpenMemory(std::shared_ptr<const std::string> bytes,
                                                             std::string name);
    static Result<std::unique_ptr<SndfileReader>> OpenFile(const std::filesystem::path& path);
    ~SndfileReader();

    int Channels() const { return mOutChannels; }  // 1 or 2 (more are mixed down to stereo)
    int SampleRate() const { return mSampleRate; }
    int64_t Frames() const { return mFrames; }
    // The file stores samples of 16 bits or fewer (PCM) in one or two channels, so 16-bit
    // frames hold what Read hands out exactly (a mix-down makes fractions).
    bool Is16Bit() const { return mIs16Bit && mFileChannels <= 2; }
    // Appends up to `frames` frames to `out`; returns how many were read (0 at the end).
    int64_t Read(std::vector<float>& out, int64_t frames);
    // Back to the first frame (looping music).
    bool Rewind();

    // Encoded bytes read through libsndfile's virtual IO.
    struct Memory {
        std::shared_ptr<const std::string> bytes;  // the encoded file (never null)
        int64_t pos = 0;                           // read position
    };

private:
    SndfileReader() = default;
    static Result<std::unique_ptr<SndfileReader>> Finish(std::unique_ptr<SndfileReader> r);
    void* mFile = nullptr;            // SNDFILE*
    std::unique_ptr<Memory> mMemory;  // set when reading from memory (stable address for the callbacks)
    int mFileChannels = 0;            // channels in the file
    int mOutChannels = 0;             // channels handed out
    int mSampleRate = 0;              // frames per second
    int64_t mFrames = 0;              // frames in the file (may be an estimate for MP3)
    bool mIs16Bit = false;            // 16-bit, 8-bit signed or unsigned PCM
    std::vector<float> mScratch;      // file-channel frames before the mix-down
    std::string mName;                // for logs
};

}  // namespace Eng
