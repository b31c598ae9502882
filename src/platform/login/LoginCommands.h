// The game-server commands of the login flows and the reports a login makes. The reports
// go to the analytics layer once it is installed; until then they are logged.
#pragma once

#include <functional>
#include <string>

namespace Platform {

struct LoginCommands {
    static constexpr int UserRegister = 1100;
    static constexpr int UserLogin = 1101;
    static constexpr int OtherLogin = 1103;
    static constexpr int OTHER_LOGIN_RETRY = 3;  // automatic attempts of OtherLogin
};

struct LoginReports {
    // The attribution report of a login ("login") or registration ("reg") with the uid.
    static inline std::function<void(const std::string& type, int uid)> Attribution;
    // The analytics profile id (uid in decimal) and name.
    static inline std::function<void(const std::string& id, const std::string& name)> Profile;

    static void ReportAttribution(const std::string& type, int uid);
    static void SetProfile(const std::string& id, const std::string& name);
};

}  // namespace Platform
