// Common::Platform::InitPCPlatform: window mode, keys and the desktop services.
#include "src/platform/startup/InitPCPlatform.h"

#include "engine/core/Platform.h"
#include "engine/scene/events/EventSystem.h"
#include "src/core/EventUI.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/IReadPanoramaMode.h"
#include "src/core/panels/UIEscPanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/platform/startup/InitAndroidPlatform.h"

namespace Common::Platform {

namespace {
// Connects the window and the keyboard to the desktop start-up. OnStarted prepares analytics, the
// window and the services, then adds one key listener, whose id is kept until OnDestroy removes
// it. The listener passes key presses to static handlers, which act through popups, panels and
// messages. The screen size is held in static state, and later window changes are computed from
// it.
constexpr const char* TAG = "InitPCPlatform";
}

void InitPCPlatform::OnStarted() {
    // The desktop's events go through the analytics service as the phones' do.
    InitAnalytics();
    // An unset preference reads as 0 and gives full screen; only a stored 1 gives a window.
    if (ApplyWindowMode) ChangeWindow(Qel::SPUtils::GetInt(SP_WINDOWS, 0) == 1);
    // The desktop services take the same set-up calls as the phone's, so the home
    // screen's anti-addiction check is answered here too.
    InitAndroidPlatform::InitTapServices();
    if (auto* events = Eng::EventSystem::Current()) {
        mKeyListener = events->AddKeyListener([](Eng::KeyEventData& e) {
            // Reacts to key-down only and leaves alone an event already marked as used.
            if (e.kind != Eng::KeyEventKind::Down || e.used) return;
            if (e.key == Eng::KeyCode::Escape) OnEscape();
            if (e.key == Eng::KeyCode::Space) OnSpace();
        });
    }
}

void InitPCPlatform::OnDestroy() {
    // An id of 0 means no listener was added, as when there was no event system at start. The
    // system is looked up again because it may be gone by now.
    if (mKeyListener)
        if (auto* events = Eng::EventSystem::Current()) events->RemoveKeyListener(mKeyListener);
    mKeyListener = 0;
    InitPlatform::OnDestroy();
}

void InitPCPlatform::OnPackedConfig(std::shared_ptr<Qel::JPackConfigInfo> packed) {
    SendDone(std::move(packed));
}

void InitPCPlatform::OnEscape() {
    if (Qel::IReadPanoramaMode::InPanorama()) {
        auto data = std::make_shared<Qel::UIEscPanelData>();
        data->FromPanorama = true;
        Qel::UIManager::Open(Qel::UIEscPanelData::PanelName, data, Eng::UILayer::Common);
        return;
    }
    auto data = std::make_shared<Qel::UIPopupExitData>();
    data->ClickEmptyCanHide = false;
    data->Content = QUIT_TEXT;
    data->ActionBtnRightClick = [] { Eng::Platform::Get()->Quit(); };
    Qel::ShowPopupExit(data);
}

void InitPCPlatform::OnSpace() {
    if (Qel::UIManager::IsTop(READ_PANEL)) Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UINextContClick);
}

void InitPCPlatform::ChangeWindow(bool isWindow) {
    auto platform = Eng::Platform::Get();
    // Measured until it succeeds once: a failed query leaves the value empty, so the next call
    // tries again.
    if (!sScreen) {
        const int w = platform->HardwareWidth(), h = platform->HardwareHeight();
        if (w <= 0 || h <= 0) {
            Qel::JLog::E("获取屏幕分辨率为空", TAG);
            return;
        }
        sScreen = std::pair{w, h};
    }
    if (isWindow) {
        // A screen 1920 wide gives a window of 1536 by 864. Both results are cut to whole pixels,
        // and the screen's height plays no part.
        const int width = static_cast<int>(0.8 * sScreen->first);
        const int height = width * 9 / 16;
        platform->SetResolution(width, height, false);
    } else {
        platform->SetResolution(sScreen->first, sScreen->second, true);
    }
}

}  // namespace Common::Platform
