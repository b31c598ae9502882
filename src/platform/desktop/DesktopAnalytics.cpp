// Platform::DesktopAnalytics: one JSON line per event.
#include "src/platform/desktop/DesktopAnalytics.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"

namespace Platform {

// Appends game events to a local file, one JSON object per line. Init and the profile setters
// store values that OnEvent stamps on the lines it writes, so a change affects later events only.
// One mutex guards these fields and the file write, which keeps lines from different threads from
// mixing.
std::filesystem::path DesktopAnalytics::File() {
    return std::filesystem::path(GlobalPath::GetDataDirectoryPath(false)) / FILE_NAME;
}

void DesktopAnalytics::Init(const std::string&, const std::string& channel, const std::string& gameVersion) {
    std::lock_guard lock(mMutex);
    mChannel = channel;
    mVersion = gameVersion;
}

void DesktopAnalytics::OnEvent(const std::string& name, const Qel::AnaProperties& properties) {
    nlohmann::ordered_json props = nlohmann::ordered_json::object();
    for (const auto& [key, value] : properties) {
        // A value that is not a string must be an int: std::get throws for another alternative, so
        // a new property type needs its own branch here.
        if (const auto* s = std::get_if<std::string>(&value))
            props[key] = *s;
        else
            props[key] = std::get<int>(value);
    }
    nlohmann::ordered_json line;
    line["time"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    line["event"] = name;
    line["properties"] = std::move(props);
    // Locked only now, since the properties and time need no shared state.
    std::lock_guard lock(mMutex);
    line["profileId"] = mProfileId;
    line["profileName"] = mProfileName;
    line["channel"] = mChannel;
    line["version"] = mVersion;
    // Lines are only ever appended; a line cut short by a crash is the last one and the
    // readers skip it.
    std::ofstream out(File(), std::ios::app | std::ios::binary);
    // Indent -1 keeps the object on one line, and the replace handler substitutes invalid UTF-8
    // where the default would throw.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (!out) Qel::JLog::E("analytics event not written: " + name, "Analytics");
}

void DesktopAnalytics::SetProfileId(const std::string& id) {
    std::lock_guard lock(mMutex);
    mProfileId = id;
}

void DesktopAnalytics::SetProfileName(const std::string& name) {
    std::lock_guard lock(mMutex);
    mProfileName = name;
}

void DesktopAnalytics::ClearProfileName() {
    std::lock_guard lock(mMutex);
    mProfileId.clear();
    mProfileName.clear();
}

}  // namespace Platform
