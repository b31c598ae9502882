// InnerSettingInfo: the developer configuration, stored under "InnerSettingInfo".
#pragma once

#include <cstdint>
#include <string>

#include "qel_build_settings.h"
#include "src/data/Reflect.h"
#include "src/data/SpClass.h"

namespace Qel {

// Which game server the HTTP layer talks to.
enum class eServerType : int32_t { Inner = 1, Out = 2, Diy = 3 };
// How the player logs in.
enum class eLoginMode : int32_t { Account = 0, Chl = 1 };

class InnerSettingInfo : public SpClass {
public:
    eServerType ServerType = eServerType::Out;  // server choice
    std::string DiyServerAddr =
        BuildSettings::SERVER_ADDR_OUT;      // base address used with Diy; the production one
    int LineID = 28;                         // story line sent with every request
    int DebugMode = 0;                       // debug flag sent with every request
    eLoginMode LoginMode = eLoginMode::Chl;  // login kind
    bool OpenJump = false;                   // jump button on the reading panel
    bool OpenQuick = false;                  // fast-read button on the reading panel

    static constexpr const char* KEY = "InnerSettingInfo";
    std::string GetKey() const override { return KEY; }
    std::string ToJsonText() const override;
    std::string ToString() const { return ToJsonText(); }

    QEL_RECORD(InnerSettingInfo, ServerType, DiyServerAddr, LineID, DebugMode, LoginMode, OpenJump, OpenQuick)
};

}  // namespace Qel
