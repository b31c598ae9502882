// UISettingPanel: the settings over a blurred backdrop: music and sound (toggle and
// volume), the text speed (0 to 90, stored as "sp_text_speed"; the typing delay is 100
// minus it), the desktop's window mode ("sp_windows"), the player's id (copied on tap),
// version and channel, the official web site, the community group, the store rating, the
// QR code, the credits and the logout. Three taps on the version open the developer
// settings.
#pragma once

#include <memory>
#include <string>

#include "src/core/PanelDataHolder.h"
#include "src/core/blur/UIBlurPanel.h"
#include "src/core/panels/UIHomeTargetsData.h"

namespace Eng {
class Button;
class RawImage;
class Slider;
class Text;
class Toggle;
}  // namespace Eng

namespace Qel {

class ResLoader;

class UISettingPanel : public UIBlurPanel {
public:
    static constexpr const char* Name = UISettingPanelData::PanelName;
    static constexpr const char* SP_TEXT_SPEED = "sp_text_speed";  // the text-speed slider's value
    static constexpr const char* SP_WINDOWS = "sp_windows";        // 1 windowed, 0 full screen
    static constexpr int TEXT_SPEED_DEFAULT = 50;                  // before the player moved it
    static constexpr int TEXT_SPEED_MAX = 90;                      // fastest: 10 ms a character
    static constexpr float TOGGLE_ON_VOLUME = 0.5f;                // a toggle switched on
    static constexpr float APPLE_CHECK_SPACING = 80;               // the link row without the group
    static constexpr int INNER_SETTING_CLICKS = 3;                 // activations of the hidden trigger
    static constexpr const char* INNER_SETTING_PANEL = "UIInnerSettingPanel";
    static constexpr const char* MAKER_PANEL = "UIMakerPanel";
    static constexpr const char* QR_FAILED = "加载二维码失败";
    // The store app's page the rating button opens (the build setting; empty or not
    // opened: the bridge's rating page).
    static std::string StoreLink;

    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }
    float AniInTime() const override { return 0.1f; }

    Eng::Button* BtnClose = nullptr;        // closes (showing the home screen when opened from it)
    Eng::Toggle* mTgMusic = nullptr;        // music on/off
    Eng::Slider* mSlMusic = nullptr;        // music volume, 0 to 1
    Eng::Toggle* mTgVoice = nullptr;        // sound effects on/off
    Eng::Slider* mSlVoice = nullptr;        // sound volume, 0 to 1
    Eng::Slider* mSlTextSpeed = nullptr;    // text speed, 0 to 90
    Eng::Toggle* mTgWindow = nullptr;       // windowed (desktop only)
    Eng::Button* mBtnMaker = nullptr;       // opens the credits
    Eng::Button* mBtnScore = nullptr;       // rates the game in the store
    Eng::Button* mBtnQQGroup = nullptr;     // opens the community group
    Eng::Button* mBtnLogout = nullptr;      // logs out
    Eng::Button* mBtnUser = nullptr;        // copies the player's id
    Eng::Text* mTvUserID = nullptr;         // the player's id
    Eng::Button* mBtnOfficalWeb = nullptr;  // opens the web site
    Eng::Text* mTvOfficalWeb = nullptr;     // the web site's address
    Eng::Text* mTvVersion = nullptr;        // the version; the hidden trigger
    Eng::Text* mTvChannel = nullptr;        // the distribution channel
    Eng::RawImage* mIvCode = nullptr;       // the QR code
    int clickNum = 0;                       // activations of the hidden trigger so far

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;
    void OnClose() override;

    // The hidden developer trigger (on the version text).
    void OnOpenInnerSettingClick();

    // The channel text for an operating-system name and the bridge's sub-channel.
    static std::string ChannelText(const std::string& osName, const std::string& subChannel);

    UISettingPanelData& mData() { return mDataHolder.Get(); }

protected:
    void OnDestroy() override;

private:
    void Bind();
    void LoadCode(const std::string& orcode);
    void OnScore();
    void OnLogout();
    void ReleaseLoader();
    PanelDataHolder<UISettingPanelData> mDataHolder;  // the opener's data
    std::shared_ptr<ResLoader> mLoader;               // the QR code
};

}  // namespace Qel
