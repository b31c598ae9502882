// Common::Platform::InitPCPlatform: the desktop start-up: answers InitPlatform with the
// packed configuration at once, sets the window mode, sets up the desktop anti-addiction
// layer with the game's callback (without it the home screen's check would never be
// answered), and handles Escape (pause menu over a panorama, else the quit popup) and
// Space (next line on the reading screen).
#pragma once

#include <optional>
#include <utility>

#include "src/platform/startup/InitPlatform.h"

namespace Common::Platform {

class InitPCPlatform : public InitPlatform {
public:
    static constexpr const char* SP_WINDOWS = "sp_windows";
    static constexpr const char* QUIT_TEXT = "是否确定退出游戏?";
    static constexpr const char* READ_PANEL = "UIReadPanel";

    // Windowed at 0.8 x the screen width in 16:9, or full screen at the screen's resolution.
    static void ChangeWindow(bool isWindow);
    // Forgets the remembered screen resolution (tests).
    static void ResetForTests() { sScreen.reset(); }
    // Whether the start-up sets the window mode: only a player's window has one (runs
    // without an interactive window keep the size they were given).
    static inline bool ApplyWindowMode = false;

    // What Escape and Space do.
    static void OnEscape();
    static void OnSpace();

protected:
    void OnStarted() override;
    void OnPackedConfig(std::shared_ptr<Qel::JPackConfigInfo> packed) override;
    bool RunsOn(const std::string& osName) const override { return osName != "android"; }
    void OnDestroy() override;

private:
    static inline std::optional<std::pair<int, int>> sScreen;  // the resolution at the first change
    int mKeyListener = 0;                                      // the event system's listener id
};

}  // namespace Common::Platform
