// UIInnerSettingPanel: the developer settings a tester reaches through the hidden trigger:
// the game server (LAN, production or a typed address), the story line id, the debug
// flag, the reading panel's jump and fast-read buttons and the login mode. A new line id,
// jump or fast-read flag takes effect at once; a new server or login mode closes the
// game 3 s after saving (a new server also resets "config.json", so the next start
// downloads everything again).
#pragma once

#include <memory>
#include <string>

#include "src/core/UIBasePanel.h"
#include "src/data/InnerSettingInfo.h"

namespace Eng {
class Button;
class InputField;
class Text;
class Toggle;
}  // namespace Eng

namespace Qel {

class UIInnerSettingPanel : public UIBasePanel {
public:
    static constexpr const char* Name = "UIInnerSettingPanel";
    static constexpr const char* NOTHING_CHANGED = "没有任何修改";
    static constexpr const char* LINE_CHANGED = "修改lineID为";
    static constexpr const char* SAVED_QUIT = "保存成功，3秒后自动关闭游戏，请手动启动游戏";
    static constexpr float QUIT_DELAY = 3.0f;  // the toast's time and the wait before quitting

    Eng::Toggle* mTgInnerServer = nullptr;
    Eng::Toggle* mTgOutServer = nullptr;
    Eng::Toggle* mTgDiyServer = nullptr;
    Eng::InputField* mIpServerAddr = nullptr;
    Eng::InputField* mIpLineid = nullptr;
    Eng::Toggle* mTgDebug = nullptr;
    Eng::Toggle* mTgJump = nullptr;
    Eng::Toggle* mTgQuick = nullptr;
    Eng::Toggle* mTgChlLogin = nullptr;
    Eng::Toggle* mTgAccountLogin = nullptr;
    Eng::Button* mBtnSave = nullptr;
    Eng::Button* mBtnBack = nullptr;

    // The values in force when the panel opened.
    std::string currServerAddr;
    int currLineID = 0;
    int currDebugMode = 0;
    bool currJump = false;
    bool currQuick = false;
    eLoginMode currLoginMode = eLoginMode::Chl;

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;

    // Saves by the rules above (the save button).
    void Save();
    // The game is closing (after a save that needs a new start).
    bool Quitting() const { return mQuitting; }

private:
    std::shared_ptr<InnerSettingInfo> mInfo;  // the record edited
    bool mQuitting = false;                   // the quit is scheduled
};

}  // namespace Qel
