// FileAudioSettings: volumes as "key=value" lines, rewritten atomically on every change.
#include <cstdlib>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/media/FileAudioSettings.h"

namespace Eng {

// Serves settings from a map that the constructor fills from the file once: Load reads only that
// map, and Save changes it and writes all of it back. Lines without a key, an '=' or a leading
// number are skipped, so the next Save drops them from the file.
FileAudioSettings::FileAudioSettings(std::filesystem::path file) : mFile(std::move(file)) {
    auto bytes = ReadFile(mFile);
    if (!bytes.ok()) return;
    std::istringstream in(bytes.value());
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const char* text = line.c_str() + eq + 1;
        char* end = nullptr;
        float v = std::strtof(text, &end);
        if (end == text) continue;  // not a number: ignore the line
        mValues[line.substr(0, eq)] = v;
    }
}

std::optional<float> FileAudioSettings::Load(std::string_view key) {
    auto it = mValues.find(key);
    if (it == mValues.end()) return std::nullopt;
    return it->second;
}

void FileAudioSettings::Save(std::string_view key, float value) {
    mValues[std::string(key)] = value;
    std::ostringstream out;
    for (auto& [k, v] : mValues) out << k << '=' << v << '\n';
    auto st = WriteFileAtomic(mFile, out.str());
    // A failed write is only logged: the new value stays in the map and goes out with the next
    // Save.
    if (!st.ok()) Log::Warn("audio: cannot store settings: " + st.error());
}

}  // namespace Eng
