// Platform::LoginReports: the reports, or their log lines while nothing takes them.
#include "src/platform/login/LoginCommands.h"

#include "src/core/JLog.h"

namespace Platform {

void LoginReports::ReportAttribution(const std::string& type, int uid) {
    if (Attribution) {
        Attribution(type, uid);
        return;
    }
    Qel::JLog::I("attribution report " + type + " of " + std::to_string(uid) + " (no analytics layer)",
                 "Login");
}

void LoginReports::SetProfile(const std::string& id, const std::string& name) {
    if (Profile) {
        Profile(id, name);
        return;
    }
    Qel::JLog::I("analytics profile " + id + " (no analytics layer)", "Login");
}

}  // namespace Platform
