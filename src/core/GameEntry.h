// GameEntry: the component of the start scene whose creation and first start bring the
// game up: settings, paths, the developer configuration, the package configuration, and
// then the splash panel.
#pragma once

#include "engine/scene/Component.h"

namespace Qel {

class GameEntry : public Eng::Component {
public:
    static constexpr int TARGET_FRAME_RATE = 60;
    // The panel opened at the end of the start.
    static constexpr const char* FIRST_PANEL = "UISplashPanel";

protected:
    // On creation: frame rate, framework log, bridge, resource creators, paths.
    void Awake() override;
    // One frame later: developer configuration and server address, tweens, single
    // touch, game state, then the splash panel.
    void Start() override;

private:
    void InitSetting();
};

}  // namespace Qel
