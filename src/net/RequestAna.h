// RequestAna: the attribution report, a signed HTTP GET to the advertising attribution
// service after an account login ("login") or registration ("reg"). Fire and forget: the
// answer is ignored and failures are only logged.
#pragma once

#include <string>

#include "qel_build_settings.h"

namespace Qel {

class RequestAna {
public:
    static constexpr const char* ACTION_LOGIN = "login";
    static constexpr const char* ACTION_REG = "reg";

    // The service's address (the parameter text is appended to it as it is), the app's id
    // there and the signing key; the build settings unless changed (tests). The report is
    // sent only when the address and the key are set; otherwise it is logged.
    static inline std::string ADDRESS = BuildSettings::ATTRIBUTION_ADDR;
    static inline std::string APP_ID = BuildSettings::ATTRIBUTION_APP_ID;
    static inline std::string SIGN_KEY = BuildSettings::ATTRIBUTION_SIGN_KEY;

    // Reads the advertising id through the platform bridge, builds the signed parameter
    // text (BuildParams) and sends it.
    static void RegisterOaid(const std::string& action, int uid);

    // The parameter text as sent: action, appid, idfa, model, oaid, os, timestamp, userid
    // ("os=" runs straight into "timestamp=": the service checks the digest over exactly
    // this text), then "sign=" + the MD5 of the text followed by the signing key. Every
    // value is percent-encoded first, so a blank or "#" in a device text cannot cut the
    // address, and the digest covers the encoded text.
    static std::string BuildParams(const std::string& action, int uid, const std::string& oaid,
                                   const std::string& oaidAgain, const std::string& model,
                                   const std::string& os, long long timestamp);
};

}  // namespace Qel
