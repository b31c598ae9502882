// UISplashPanel: the first panel of every run. It fades its splash images in one after
// another, then starts the platform (InitPlatform, a routed message), and on the
// platform's answer (InitPlatformDone) or after an installed update (CheckUpdateAgain)
// asks the server whether anything is to be updated: the update screen opens for new
// packages, a toast stops the game when the installation package itself is outdated,
// and otherwise the home screen opens and the splash closes. It stays open underneath
// the update screen until a check finds nothing more to do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/tween/Tweener.h"
#include "src/core/UIIOCPanel.h"
#include "src/core/panels/UISplashPanelData.h"
#include "src/data/JCheckUpdate.h"

namespace Eng {
class Node;
}

namespace Qel {

class ResLoader;

class UISplashPanel : public UIIOCPanel {
public:
    static constexpr const char* Name = UISplashPanelData::PanelName;
    static constexpr const char* HOME_PANEL = "UIHomePanel";
    static constexpr float FADE_IN = 1.0f, HOLD = 1.0f, FADE_OUT = 0.5f, GAP = 0.5f;  // per image
    // The built-in splash pictures, in display order.
    static inline std::vector<std::string> DEFAULT_SPRITES = {"Splash/splash_1", "Splash/splash_2",
                                                              "Splash/splash_3"};

    std::vector<std::string> mSpriteList = DEFAULT_SPRITES;  // the splash images, in display order
    Eng::Node* Panel = nullptr;                              // parent of one image object per picture
    bool first = true;                                       // true until the first successful check

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void ProcessMsg(int eventId, MsgBase& msg) override;
    void OnClose() override;

    // Sends the update check with the installed configuration's versions.
    void CheckUpdate();

    // The failure popup's text for a check failure message.
    static std::string FailureText(const std::string& message);

private:
    void OnCheckUpdate(const std::shared_ptr<JCheckUpdate>& answer);
    void OnCheckFailed(const std::string& message);
    void PlaySequence();

    std::shared_ptr<ResLoader> mLoader;  // the splash pictures
    Eng::TweenPtr mSequence;             // the image sequence
};

}  // namespace Qel
