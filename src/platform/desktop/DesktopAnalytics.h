// Platform::DesktopAnalytics: the desktop's analytics service: every event is appended as
// one JSON line to analytics.jsonl in the data directory, with the time, the channel and
// version it was set up with, and the profile id and name in force.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "src/core/IAnalyticsService.h"

namespace Platform {

class DesktopAnalytics final : public Qel::IAnalyticsService {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";

    void Init(const std::string& clientId, const std::string& channel,
              const std::string& gameVersion) override;
    void OnEvent(const std::string& name, const Qel::AnaProperties& properties) override;
    void SetProfileId(const std::string& id) override;
    void SetProfileName(const std::string& name) override;
    void ClearProfileName() override;

    // The file events go to (the data directory's analytics.jsonl).
    static std::filesystem::path File();
    const std::string& Channel() const { return mChannel; }

private:
    std::mutex mMutex;         // events may come from any thread
    std::string mChannel;      // distribution channel of Init
    std::string mVersion;      // game version of Init
    std::string mProfileId;    // the account's user id
    std::string mProfileName;  // the account's user name
};

}  // namespace Platform
