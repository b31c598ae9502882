// Eng::AudioSettings: where the audio channels keep their volumes and the music switch
// across runs. The game installs its own store (its settings records); FileAudioSettings
// is a small default that writes "key=value" lines to a file.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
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

class FileAudioSettings : public AudioSettings {
public:
    // Reads the file now (a missing or damaged file gives no values); Save rewrites it.
    explicit FileAudioSettings(std::filesystem::path file);
    std::optional<float> Load(std::string_view key) override;
    void Save(std::string_view key, float value) override;

private:
    std::filesystem::path mFile;                        // the settings file
    std::map<std::string, float, std::less<>> mValues;  // what the file holds
};

}  // namespace Eng
