// Helpers of the media tests: a fresh temporary directory and generated sound files.
#pragma once
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/io/TempDir.h"

namespace MediaTest {

// A new empty directory under the system temp dir, removed by the destructor.
struct TempDir {
    Eng::Test::TempDir dir{"media"};
    const std::filesystem::path& path = dir.path();  // the directory
};

// Writes a mono sine of `hz` lasting `seconds` at `rate` and `amplitude`; false when the
// format cannot be written by this libsndfile.
inline bool WriteSine(const std::filesystem::path& file, int format, double hz, double seconds,
                      int rate = 48000, float amplitude = 0.5f) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    auto n = static_cast<size_t>(seconds * rate);
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * double(i) / rate));
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(n));
    sf_close(f);
    return true;
}

}  // namespace MediaTest
