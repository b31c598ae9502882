// Eng::FileAudioSettings: the default audio settings store, "key=value" lines in a file
// rewritten atomically on every change.
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "engine/media/AudioSettings.h"

namespace Eng {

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
