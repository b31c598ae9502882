// UIPhonePanel: the heroine's phone, opened by the reading panel for a chat chapter
// (chat mode: the lock screen for the chapter's first message, then the conversation) or
// for a phone call (call mode: the caller and the call timer while the dialogue goes on
// in the reading panel). The reading panel passes further chat messages through
// ShowWechat and closes the screen when the story leaves the phone.
#pragma once

#include <memory>

#include "engine/core/Math.h"

#include "src/core/PanelDataHolder.h"
#include "src/core/UIAniPanel.h"
#include "src/core/panels/UIPhonePanelData.h"

namespace Eng {
class AudioClip;
class Image;
class Node;
}  // namespace Eng

namespace Qel {

class PanelCall;
class PanelLock;
class PanelWechatCont;
class ResLoader;

class UIPhonePanel : public UIAniPanel, public IPhonePanel {
public:
    static constexpr const char* Name = UIPhonePanelData::PanelName;
    static constexpr const char* SOUND_WECHAT = "Sound/wechatcome";  // the message sound
    static constexpr const char* NO_SOUND = "微信来信息音效加载为空，播放失败";
    static constexpr Eng::Vec2 CALL_POSITION{640, 160};  // the phone during a call, beside the text box
    static constexpr float CALL_SCALE = 0.55f;           // its scale then

    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }

    Eng::Image* mIvBack = nullptr;                 // the backdrop; catches touches in chat mode
    PanelCall* mPanelCall = nullptr;               // the call screen
    Eng::Node* PanelWechat = nullptr;              // the lock screen and the conversation
    PanelLock* mPanelLock = nullptr;               // the lock screen
    PanelWechatCont* mPanelWechatCont = nullptr;   // the conversation
    std::shared_ptr<Eng::AudioClip> mSoundWechat;  // the message sound, loaded when needed

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    void ShowWechat(std::shared_ptr<JConInfo> conInfo) override;

    UIPhonePanelData& mData() { return mDataHolder.Get(); }

protected:
    void OnDestroy() override;

private:
    void PlayWechatSound();
    void ShowCont(std::shared_ptr<JConInfo> conInfo);
    void Release();
    PanelDataHolder<UIPhonePanelData> mDataHolder;  // the opener's data
    std::shared_ptr<ResLoader> mSoundLoader;        // holds the message sound
};

}  // namespace Qel
