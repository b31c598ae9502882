// Eng::AudioSettings: where the audio channels keep their volumes and the music switch
// across runs. The game installs its own store (its settings records); FileAudioSettings
// (FileAudioSettings.h) is a small default that writes "key=value" lines to a file.
#pragma once
#include <optional>
#include <string_view>

namespace Eng {

class AudioSettings {
public:
    virtual ~AudioSettings() = default;
    // The stored value of `key` ("music_volume", "voice_volume", "sound_volume", "music_on"),
    // or nothing when it was never stored.
    virtual std::optional<float> Load(std::string_view key) = 0;
    virtual void Save(std::string_view key, float value) = 0;
};

}  // namespace Eng
