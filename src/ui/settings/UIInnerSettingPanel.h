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

    Eng::Toggle* mTgInnerServer = nullptr;     // the LAN test server
    Eng::Toggle* mTgOutServer = nullptr;       // the production server
    Eng::Toggle* mTgDiyServer = nullptr;       // a typed-in server
    Eng::InputField* mIpServerAddr = nullptr;  // the typed-in base address
    Eng::InputField* mIpLineid = nullptr;      // the story line id
    Eng::Toggle* mTgDebug = nullptr;           // the debug flag
    Eng::Toggle* mTgJump = nullptr;            // the reading panel's jump button
    Eng::Toggle* mTgQuick = nullptr;           // the reading panel's fast-read button
    Eng::Toggle* mTgChlLogin = nullptr;        // channel login
    Eng::Toggle* mTgAccountLogin = nullptr;    // account login
    Eng::Button* mBtnSave = nullptr;           // saves
    Eng::Button* mBtnBack = nullptr;           // closes without saving

    // The values in force when the panel opened.
    std::string currServerAddr;                  // the server's base address
    int currLineID = 0;                          // the story line id
    int currDebugMode = 0;                       // the debug flag
    bool currJump = false;                       // the jump button shown
    bool currQuick = false;                      // the fast-read button shown
    eLoginMode currLoginMode = eLoginMode::Chl;  // the login mode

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
