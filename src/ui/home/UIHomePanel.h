// UIHomePanel: the hub after the start-up. It holds the game back until the player is
// logged in and the anti-addiction check lets them in, loads the account data and the
// novel info, and offers continue, read again, the chapter list, the notebook and the
// settings. Starting to read plays the departure of the central figure, asks the server
// where reading resumes and opens the reading panel (by name) with the answer.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/tween/Tweener.h"
#include "src/core/UIIOCPanel.h"
#include "src/core/panels/UIHomePanelData.h"
#include "src/data/JStartRead.h"

namespace Eng {
class Button;
class Node;
}  // namespace Eng

namespace Qel {

class UIHomePanel : public UIIOCPanel {
public:
    static constexpr const char* Name = UIHomePanelData::PanelName;
    static constexpr float START_CD = 2.0f;                  // cool-down of start and read again
    static constexpr float LEAVE_TIME = 1.5f;                // the departure's move and scale
    static constexpr float LEAVE_SCALE = 2.5f;               // the figure's scale at the end of it
    static constexpr float LEAVE_RISE = 10.0f;               // how far it sinks while leaving
    static constexpr const char* LEAVE_SOUND = "vantrorun";  // "Sound/vantrorun"
    static constexpr const char* LOGIN_ACH = "P3Player";     // achievement of a successful login
    static constexpr const char* LOGIN_PANEL = "UILoginPanel";
    static constexpr const char* INIT_FAIL = "初始化数据失败，请联系客服~";
    static constexpr const char* USER_DATA_FAIL = "获取用户数据失败,点击重试";
    static constexpr const char* NOVEL_INFO_FAIL = "获取小说信息失败,点击重试";
    static constexpr const char* REPLAY_ASK = "重头开始阅读会清除当前的阅读进度，是否确定？";

    Eng::Button* mBtnLogin = nullptr;        // shown while nobody is logged in
    Eng::Node* PanelBtn = nullptr;           // the main buttons, shown after a login
    Eng::Button* mBtnStart = nullptr;        // continue reading
    Eng::Button* mBtnReStart = nullptr;      // read again; shown when the novel info says so
    Eng::Button* mBtnChapter = nullptr;      // the chapter list
    Eng::Button* mBtnNote = nullptr;         // the notebook
    Eng::Button* mBtnSetting = nullptr;      // the settings
    Eng::Button* mBtnBackForward = nullptr;  // shakes IvBackForward
    Eng::Node* IvBackForward = nullptr;      // the decorative bell
    Eng::Node* mIvVantro = nullptr;          // the figure that plays the departure
    Eng::Vec2 mVantroPosition;               // mIvVantro's anchored position at creation
    Eng::SequencePtr SequenceStart;          // the departure running now

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;
    void OnHide() override;
    void ProcessMsg(int eventId, MsgBase& msg) override;

    // The login gate: the login button alone; with isAutoLogin, one frame later the
    // login starts unless somebody is logged in by then.
    void ShowLogin(bool isAutoLogin);
    // CMD_USER_DATA, then CMD_NOVELINFO, each under the mask with a retry popup.
    void LoadUserData();
    void LoadNovelInfo();
    // The departure of mIvVantro; `complete` runs at its end.
    void ShowLeave(std::function<void()> complete);
    // StartRead (2100): "replay" = 1 when reading again; no field at all to continue.
    void SendStartRead(bool replay);
    // The answer of StartRead: the music stops and the reading panel opens with it.
    void OnStartRead(std::shared_ptr<JStartRead> info);

    // Whether OnInit stopped at the failed data packages.
    bool InitFailed() const { return mInitFailed; }

private:
    void BindButtons();
    void StartAntiAddiction();
    void PutVantroBack(bool resetScale);
    bool mInitFailed = false;   // the story data could not be parsed
    Eng::TweenPtr mShakeTween;  // the bell's shake
};

}  // namespace Qel
