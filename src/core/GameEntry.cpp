// The start-up sequence of the game, in its fixed order.
#include "src/core/GameEntry.h"

#include "engine/scene/events/EventSystem.h"
#include "qel_build_settings.h"
#include "src/core/Constant.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/SPUtils.h"
#include "src/core/StartupHooks.h"
#include "src/core/UIManager.h"

namespace Qel {

// Brings the game up in two steps: Awake prepares the framework, paths and data context, then
// Start applies the settings, initialises the game state and opens the first panel. Platform and
// library work goes through optional StartupHooks; each is tested before its call, so an unset
// hook skips its step or falls back to a built-in way.
void GameEntry::Awake() {
    auto& hooks = StartupHooks::Get();
    if (hooks.SetTargetFrameRate) hooks.SetTargetFrameRate(TARGET_FRAME_RATE);
    if (hooks.SilenceFrameworkLog) hooks.SilenceFrameworkLog();
    if (hooks.CreateBridge) hooks.CreateBridge();
    if (hooks.RegisterResourceCreator) {
        for (const char* tag : {"spine", "text", "audioclip", "texture"}) hooks.RegisterResourceCreator(tag);
    }
    JLog::I("初始化ResKit.Init()");
    if (hooks.InitResourceFramework) hooks.InitResourceFramework();
    GlobalPath::InitPath();
    GlobalGameData::InstallDataContext();
}

void GameEntry::Start() {
    auto& hooks = StartupHooks::Get();
    // Settings come first, so the server address, line, debug mode and login mode are in place
    // before the game state is initialised and the splash opens.
    InitSetting();
    if (hooks.InitTweens) hooks.InitTweens();
    if (hooks.SetMultiTouch) {
        hooks.SetMultiTouch(false);
    } else if (auto* events = Eng::EventSystem::Current()) {
        events->multiTouch = false;
    }
    GlobalGameData::Instance().Init();
    JLog::I("开始打开闪屏");
    if (hooks.OpenPanel) {
        hooks.OpenPanel(FIRST_PANEL);
    } else {
        UIManager::Open(FIRST_PANEL);
    }
}

void GameEntry::InitSetting() {
    auto info = SPUtils::GetSettingInfo();
    info->Save();  // a first run stores the defaults
    JLog::I("当前配置参数：" + info->ToString());
    auto& hooks = StartupHooks::Get();
    if (hooks.SetServerAddr) {
        switch (info->ServerType) {
            case eServerType::Diy:
                hooks.SetServerAddr(info->DiyServerAddr);
                break;
            case eServerType::Out:
                // For the outer server, an address supplied by the hook wins over the one fixed in
                // the build settings.
                hooks.SetServerAddr(hooks.OutServerAddr ? hooks.OutServerAddr()
                                                        : BuildSettings::SERVER_ADDR_OUT);
                break;
            case eServerType::Inner:
                hooks.SetServerAddr(BuildSettings::SERVER_ADDR_INNER);
                break;
            default:
                break;  // any other value leaves the address as it is
        }
    }
    if (hooks.SetLineId) hooks.SetLineId(info->LineID);
    if (hooks.SetDebugMode) hooks.SetDebugMode(info->DebugMode);
    // Needs no hook, so the login mode is copied from the settings on each start.
    Constant::LoginMode = static_cast<int>(info->LoginMode);
}

}  // namespace Qel
