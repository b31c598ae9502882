// libsndfile decoding into float frames; samples are read unscaled (sf_readf_float without
// the float/int normalisation, which would change the loudness of integer files).
#include "engine/media/SndfileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace Eng {

namespace {

using Mem = SndfileReader::Memory;

// libsndfile virtual IO over the bytes held by the reader.
sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<Mem*>(user)->bytes->size());
}

// The end of the data is a valid position, anything past it is not, and a refused seek leaves the
// position alone. With 100 bytes and position 40, SEEK_CUR by 60 lands on 100, while 61 returns -1
// and stays at 40.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<Mem*>(user);
    int64_t size = static_cast<int64_t>(m->bytes->size());
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : size;
    int64_t next = base + offset;
    if (next < 0 || next > size) return -1;
    m->pos = next;
    return m->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<Mem*>(user);
    int64_t left = static_cast<int64_t>(m->bytes->size()) - m->pos;
    // Short reads are normal near the end: at position 90 of 100, a request for 16 bytes yields
    // 10, and the next one yields 0.
    int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, left));
    if (n > 0) std::memcpy(ptr, m->bytes->data() + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}

// The callback table has a place for writing, but the file is opened with SFM_READ, so nothing is
// accepted.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemTell(void* user) {
    return static_cast<Mem*>(user)->pos;
}

bool Is16BitFormat(int format) {
    // The mask drops the container and byte-order bits, leaving just the sample encoding to
    // compare. Float, 24-bit, 32-bit and compressed encodings give false.
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8;
}

}  // namespace

Result<std::unique_ptr<SndfileReader>> SndfileReader::OpenMemory(std::string bytes, std::string name) {
    return OpenMemory(std::make_shared<const std::string>(std::move(bytes)), std::move(name));
}

Result<std::unique_ptr<SndfileReader>> SndfileReader::OpenMemory(std::shared_ptr<const std::string> bytes,
                                                                 std::string name) {
    // The callbacks dereference the bytes without a check, so null becomes an empty string here.
    if (!bytes) bytes = std::make_shared<const std::string>();
    std::unique_ptr<SndfileReader> r(new SndfileReader());
    r->mName = std::move(name);
    // Must be in place before sf_open_virtual, which already calls the callbacks while it reads
    // the header. libsndfile keeps this pointer until sf_close.
    r->mMemory = std::make_unique<Memory>();
    r->mMemory->bytes = std::move(bytes);
    SF_VIRTUAL_IO io{&MemLength, &MemSeek, &MemRead, &MemWrite, &MemTell};
    // libsndfile expects a zeroed format when opening for reading, and fills in the rest.
    SF_INFO info{};
    r->mFile = sf_open_virtual(&io, SFM_READ, &info, r->mMemory.get());
    // With no handle to ask, sf_strerror(nullptr) gives the error of the failed open. The
    // destructor sees a null mFile and closes nothing.
    if (!r->mFile) return Fail("audio: cannot decode " + r->mName + ": " + sf_strerror(nullptr));
    r->mFileChannels = info.channels;
    r->mSampleRate = info.samplerate;
    r->mFrames = info.frames;
    r->mIs16Bit = Is16BitFormat(info.format);
    return Finish(std::move(r));
}

Result<std::unique_ptr<SndfileReader>> SndfileReader::OpenFile(const std::filesystem::path& path) {
    std::unique_ptr<SndfileReader> r(new SndfileReader());
    r->mName = path.string();
    SF_INFO info{};
    r->mFile = sf_open(path.c_str(), SFM_READ, &info);
    if (!r->mFile) return Fail("audio: cannot open " + r->mName + ": " + sf_strerror(nullptr));
    r->mFileChannels = info.channels;
    r->mSampleRate = info.samplerate;
    r->mFrames = info.frames;
    r->mIs16Bit = Is16BitFormat(info.format);
    return Finish(std::move(r));
}

// Last step of both ways of opening. It takes ownership, so a rejected reader is destroyed here
// and its file closed. Accepted are 1 to 64 channels and 1000 to 384000 Hz, limits included.
Result<std::unique_ptr<SndfileReader>> SndfileReader::Finish(std::unique_ptr<SndfileReader> r) {
    if (r->mFileChannels < 1 || r->mFileChannels > 64 || r->mSampleRate < 1000 || r->mSampleRate > 384000)
        return Fail("audio: " + r->mName + " has an unusable format");
    r->mOutChannels = r->mFileChannels == 1 ? 1 : 2;
    return r;
}

SndfileReader::~SndfileReader() {
    // Members are destroyed after this body, so mMemory still exists while libsndfile closes.
    if (mFile) sf_close(static_cast<SNDFILE*>(mFile));
}

int64_t SndfileReader::Read(std::vector<float>& out, int64_t frames) {
    if (!mFile || frames <= 0) return 0;
    auto* f = static_cast<SNDFILE*>(mFile);
    if (mFileChannels <= 2) {
        size_t at = out.size();
        // Grows by the full request, then trims to what arrived. With 100 floats in a buffer and a
        // stereo request for 512 frames that yields 200, the size goes to 1124 and then to 500.
        out.resize(at + static_cast<size_t>(frames * mFileChannels));
        sf_count_t got = sf_readf_float(f, out.data() + at, frames);
        // A negative count would trim away samples that were in the buffer before this call.
        if (got < 0) got = 0;
        out.resize(at + static_cast<size_t>(got * mFileChannels));
        return got;
    }
    // Mix-down: even channels to the left, odd to the right, averaged.
    mScratch.resize(static_cast<size_t>(frames * mFileChannels));
    sf_count_t got = sf_readf_float(f, mScratch.data(), frames);
    // Returns before the output is resized, so the caller's buffer is unchanged at the end or on
    // an error.
    if (got <= 0) return 0;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(got * 2));
    // The number of even channels, used for both sides: 6 channels give 3 and 3, each divided by
    // 3; 5 channels give 3 on the left and 2 on the right, both still divided by 3.
    float perSide = static_cast<float>((mFileChannels + 1) / 2);
    for (sf_count_t i = 0; i < got; ++i) {
        float l = 0, r = 0;
        for (int c = 0; c < mFileChannels; ++c)
            (c % 2 ? r : l) += mScratch[static_cast<size_t>(i * mFileChannels + c)];
        out[at + static_cast<size_t>(i * 2)] = l / perSide;
        out[at + static_cast<size_t>(i * 2 + 1)] = r / perSide;
    }
    return got;
}

bool SndfileReader::Rewind() {
    // sf_seek returns the new frame position or -1, so only 0 means success.
    return mFile && sf_seek(static_cast<SNDFILE*>(mFile), 0, SEEK_SET) == 0;
}

}  // namespace Eng
