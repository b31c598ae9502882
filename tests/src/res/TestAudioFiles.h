// TestAudioFiles: small WAV files made in memory for the audio tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace QelTest {

// A 16-bit PCM WAV of `seconds` of a `hz` tone at `rate` frames per second, the same
// tone on each of `channels` channels.
inline std::string WavBytes(float seconds = 0.5f, int rate = 48000, double hz = 440.0, int channels = 1) {
    const uint32_t frames = static_cast<uint32_t>(seconds * static_cast<float>(rate));
    const uint32_t dataBytes = frames * 2 * static_cast<uint32_t>(channels);
    std::string out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2 * channels));
    u16(static_cast<uint16_t>(2 * channels));
    u16(16);
    out += "data";
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const double v = std::sin(2.0 * 3.14159265358979 * hz * i / rate) * 16000.0;
        for (int c = 0; c < channels; ++c) u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return out;
}

}  // namespace QelTest
