// UISettingPanel: filling the settings from the audio module, the store and the contact
// configuration, and the control bindings.
#include "src/ui/settings/UISettingPanel.h"

#include "engine/core/Platform.h"
#include "engine/gfx/Texture.h"
#include "engine/io/KeyValueStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Slider.h"
#include "engine/ui/selectables/Toggle.h"
#include "qel_build_settings.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IBridgeInfo.h"
#include "src/core/IPlatformLinks.h"
#include "src/core/JLog.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/QelUtils.h"
#include "src/core/SPUtils.h"
#include "src/core/StartupHooks.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIHomePanelData.h"
#include "src/data/JConfigData.h"
#include "src/res/framework/NetImageRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

#if defined(QEL_UI_HAVE_MEDIA)
#include "engine/media/Audio.h"
#endif

namespace Qel {

namespace {

// Gives null when no platform bridge is registered. Has is asked before Get, and callers test the
// result and choose their own fallback.
std::shared_ptr<IPlatformLinks> Links() {
    auto& c = MainContainer::Instance();
    return c.Has<IPlatformLinks>() ? c.Get<IPlatformLinks>() : nullptr;
}

// The audio module's volumes (0 to 1); without the media library there is no sound.
float Volume(bool music) {
#if defined(QEL_UI_HAVE_MEDIA)
    return Eng::Audio::Volume(music ? Eng::AudioChannel::Music : Eng::AudioChannel::Sound);
#else
    (void)music;
    return 0.0f;
#endif
}

// Without the media library this does nothing, which matches Volume reporting 0: both sliders then
// open at 0 with their toggles off.
void SetVolume(bool music, float v) {
#if defined(QEL_UI_HAVE_MEDIA)
    Eng::Audio::SetVolume(music ? Eng::AudioChannel::Music : Eng::AudioChannel::Sound, v);
#else
    (void)music;
    (void)v;
#endif
}

// Called after a setting is put in the store, to write it out at once instead of waiting for a
// later save. A failure is logged and does not reach the caller.
void SaveStore() {
    if (auto st = Eng::KeyValueStore::Instance().Save(); !st)
        JLog::E("保存设置失败: " + st.error(), UISettingPanel::Name);
}

}  // namespace

// Just Android passes subChannel through; on the other systems it is ignored and the text is
// fixed, so callers may leave it empty there.
std::string UISettingPanel::ChannelText(const std::string& osName, const std::string& subChannel) {
    if (osName == "macos") return "Osx";
    if (osName == "windows") return "Steam";
    if (osName == "ios") return "AppStore";
    if (osName == "android") return subChannel;
    return "unknow";
}

// Finds the controls, fills them from the current state and calls Bind last. With that order,
// filling the controls cannot run the listeners and write the same values back to the audio module
// or the store.
void UISettingPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    UIBlurPanel::OnInit(data);
    // Kept so that the close button can later ask whether the panel was opened from the home
    // screen.
    mDataHolder.Set(data);
    need_blur_bg = true;
    Eng::Node* n = node();
    BtnClose = n->Find<Eng::Button>("BtnClose");
    mTgMusic = n->Find<Eng::Toggle>("mTgMusic");
    mSlMusic = n->Find<Eng::Slider>("mSlMusic");
    mTgVoice = n->Find<Eng::Toggle>("mTgVoice");
    mSlVoice = n->Find<Eng::Slider>("mSlVoice");
    mSlTextSpeed = n->Find<Eng::Slider>("mSlTextSpeed");
    mTgWindow = n->Find<Eng::Toggle>("mTgWindow");
    mBtnMaker = n->Find<Eng::Button>("mBtnMaker");
    mBtnScore = n->Find<Eng::Button>("mBtnScore");
    mBtnQQGroup = n->Find<Eng::Button>("mBtnQQGroup");
    mBtnLogout = n->Find<Eng::Button>("mBtnLogout");
    mBtnUser = n->Find<Eng::Button>("mBtnUser");
    mTvUserID = n->Find<Eng::Text>("mTvUserID");
    mBtnOfficalWeb = n->Find<Eng::Button>("mBtnOfficalWeb");
    mTvOfficalWeb = n->Find<Eng::Text>("mTvOfficalWeb");
    mTvVersion = n->Find<Eng::Text>("mTvVersion");
    mTvChannel = n->Find<Eng::Text>("mTvChannel");
    mIvCode = n->Find<Eng::RawImage>("mIvCode");

    // 1. Volumes; a slider at 0 shows its toggle off.
    const float music = Volume(true);
    const float sound = Volume(false);
    if (mSlMusic) mSlMusic->SetValueWithoutNotify(music);
    if (mSlVoice) mSlVoice->SetValueWithoutNotify(sound);
    if (mTgMusic) mTgMusic->SetIsOnWithoutNotify(music > 0);
    if (mTgVoice) mTgVoice->SetIsOnWithoutNotify(sound > 0);
    // The slider opens at the stored value, in whole steps from 0 to 90.
    if (mSlTextSpeed) {
        // The range and whole-step rule are set while no listener is attached, so an adjustment of
        // the slider's value at this point can't overwrite the stored speed.
        mSlTextSpeed->SetMinValue(0);
        mSlTextSpeed->SetMaxValue(TEXT_SPEED_MAX);
        mSlTextSpeed->SetWholeNumbers(true);
        mSlTextSpeed->SetValueWithoutNotify(
            static_cast<float>(SPUtils::GetInt(SP_TEXT_SPEED, TEXT_SPEED_DEFAULT)));
    }
    if (mTgWindow) {
        mTgWindow->SetIsOnWithoutNotify(SPUtils::GetInt(SP_WINDOWS, 0) == 1);
        // The window switch is hidden on mobile platforms, though it is still filled and bound.
        mTgWindow->node()->SetActive(!QelUtils::isMobilePlatform());
    }

    // 2. to 5. The player, the web site, the version and the channel.
    auto temp = GlobalGameData::TempData();
    // Both the session data and its user may be absent; the id label is then blank rather than
    // showing 0.
    const bool logged = temp && temp->UserInfo;
    if (mTvUserID) mTvUserID->SetText(logged ? std::to_string(temp->UserInfo->uid) : "");
    const JConfigData* config = GlobalGameData::ConfigData();
    // The configured address wins when it is present and not empty; otherwise the one built into
    // the game is used. The web button later opens whatever this label shows.
    const std::string web =
        config && !config->nijiurl.empty() ? config->nijiurl : BuildSettings::OFFICIAL_WEB_URL;
    if (mTvOfficalWeb) mTvOfficalWeb->SetText(web);
    if (mTvVersion) mTvVersion->SetText(Eng::Platform::Get()->AppVersionName());
    if (mTvChannel) {
        auto& c = MainContainer::Instance();
        const std::string os = Eng::Platform::Get()->OSName();
        // The bridge is asked for its sub-channel on Android alone, the one system for which
        // ChannelText uses it. A missing bridge gives an empty channel label there.
        const std::string sub =
            os == "android" && c.Has<IBridgeInfo>() ? c.Get<IBridgeInfo>()->GetSubChannel() : "";
        mTvChannel->SetText(ChannelText(os, sub));
    }
    // 6. The QR code.
    if (config && !config->orcode.empty()) LoadCode(config->orcode);
    // 7. The controls.
    Bind();
}

// Loads the QR image in the background. The loader is created on first use and held by the panel
// until ReleaseLoader gives it back on close or destruction.
void UISettingPanel::LoadCode(const std::string& orcode) {
    if (!mLoader) mLoader = ResLoader::Allocate();
    Eng::Ref<UISettingPanel> self(this);
    // The callback may run after the panel is gone, hence the handle and the test before anything
    // else. A failed load and an asset that is not a texture are treated alike: logged, with the
    // image left as it was.
    mLoader->Add2Load(NetImageRes::Tag + orcode, [self, orcode](bool ok, Res& res) {
        UISettingPanel* p = self.Get();
        if (!p) return;
        auto texture = ok ? res.AssetAs<Eng::Texture>() : nullptr;
        if (!texture) {
            JLog::E(QR_FAILED + orcode, Name);
            return;
        }
        if (!p->mIvCode) return;
        p->mIvCode->texture = texture;
        // White leaves the texture's own colours unchanged, whatever tint the image had before.
        // The texture is assigned as a plain field, so the image is then marked dirty by hand to
        // be rebuilt.
        p->mIvCode->SetColor(Eng::Color::White());
        p->mIvCode->SetVerticesDirty();
    });
    // The request is queued first, with its callback, and started here.
    mLoader->LoadAsync();
}

// Attaches the listeners, skipping controls the layout lacks. Callbacks that need the panel go
// through the handle; the others capture nothing and look up what they need when they run.
void UISettingPanel::Bind() {
    Eng::Ref<UISettingPanel> self(this);
    if (mTgWindow)
        mTgWindow->onValueChanged.AddListener([](bool on) {
            // The choice is stored before the window is changed, so it is kept even when there is
            // no platform bridge to apply it.
            SPUtils::SetInt(SP_WINDOWS, on ? 1 : 0);
            SaveStore();
            if (auto links = Links()) links->ChangeWindow(on);
        });
    if (mBtnLogout)
        ExtUtils::AddListenerWithCD(mBtnLogout, [self] {
            if (UISettingPanel* p = self.Get()) p->OnLogout();
        });
    if (mBtnQQGroup) {
        const JConfigData* config = GlobalGameData::ConfigData();
        // With this flag at 1 the group button is hidden and gets no listener. The row's spacing
        // is then changed for the remaining buttons, and SetDirty asks for the new layout because
        // spacing is a plain field.
        if (config && config->isapplecheck == 1) {
            mBtnQQGroup->node()->SetActive(false);
            if (Eng::Node* row = mBtnQQGroup->node()->Parent())
                if (auto* layout = row->GetComponent<Eng::HorizontalOrVerticalLayoutGroup>()) {
                    layout->spacing = APPLE_CHECK_SPACING;
                    layout->SetDirty();
                }
        } else {
            ExtUtils::AddListenerWithCD(mBtnQQGroup, [] {
                // The configuration is read again at the press and not captured, so the group
                // opened is the one configured at that moment.
                const JConfigData* c = GlobalGameData::ConfigData();
                auto links = Links();
                if (!links) {
                    JLog::E("没有平台桥，不能打开群", Name);
                    return;
                }
                links->OpenQQGroup(c ? c->qqgroupkey : "", c ? c->qqgroup : "");
            });
        }
    }
    if (mBtnMaker)
        ExtUtils::AddListenerWithCD(mBtnMaker,
                                    [] { UIManager::Open(MAKER_PANEL, nullptr, Eng::UILayer::Common); });
    if (BtnClose)
        BtnClose->onClick->AddListener([self] {
            UISettingPanel* p = self.Get();
            if (!p) return;
            // The home screen is brought up before this panel closes, and just when the panel was
            // opened from there.
            if (p->mData().FromHome) ShowHomePanel();
            p->Close();
        });
    // The sliders are the one place here that changes the volume. The music and voice toggles act
    // by moving their slider, so both controls end in the same call.
    if (mSlMusic) mSlMusic->onValueChanged.AddListener([](float v) { SetVolume(true, v); });
    if (mSlVoice) mSlVoice->onValueChanged.AddListener([](float v) { SetVolume(false, v); });
    if (mSlTextSpeed)
        mSlTextSpeed->onValueChanged.AddListener([](float value) {
            const int v = static_cast<int>(value);
            // The hook gets the reverse of the slider: 0 becomes 100 and 90 becomes 10. The store
            // keeps the slider's own value, because OnInit puts it back on the slider unconverted.
            // The hook may be unset, and the value is stored all the same.
            if (auto& set = StartupHooks::Get().SetTextSpeed) set(100 - v);
            SPUtils::SetInt(SP_TEXT_SPEED, v);
            SaveStore();
        });
    if (mTgMusic)
        mTgMusic->onValueChanged.AddListener([self](bool on) {
            UISettingPanel* p = self.Get();
            // SetValue is used here and not the silent variant, because the slider's listener has
            // to run for the volume to change. The slider's listener doesn't touch the toggle, so
            // the two cannot call each other in a loop.
            if (p && p->mSlMusic) p->mSlMusic->SetValue(on ? TOGGLE_ON_VOLUME : 0.0f);
        });
    if (mTgVoice)
        mTgVoice->onValueChanged.AddListener([self](bool on) {
            UISettingPanel* p = self.Get();
            if (p && p->mSlVoice) p->mSlVoice->SetValue(on ? TOGGLE_ON_VOLUME : 0.0f);
        });
    if (mBtnOfficalWeb)
        mBtnOfficalWeb->onClick->AddListener([self] {
            UISettingPanel* p = self.Get();
            if (!p || !p->mTvOfficalWeb) return;
            // The label's text is the address, so what the player reads is what opens. Without a
            // platform bridge the engine's own call opens it.
            const std::string url = p->mTvOfficalWeb->GetText();
            if (auto links = Links()) {
                links->OpenBrowseUrl(url);
            } else {
                Eng::Platform::Get()->OpenURL(url);
            }
        });
    if (mBtnScore)
        mBtnScore->onClick->AddListener([self] {
            if (UISettingPanel* p = self.Get()) p->OnScore();
        });
    if (mBtnUser)
        mBtnUser->onClick->AddListener([self] {
            UISettingPanel* p = self.Get();
            // Copies the label as shown, which is an empty text when nobody is logged in.
            if (p && p->mTvUserID) QelUtils::CopyText(p->mTvUserID->GetText());
        });
    if (mTvVersion) {
        // The way into the developer settings: the version label counts presses, provided its node
        // carries a button.
        if (auto* trigger = mTvVersion->node()->GetComponent<Eng::Button>())
            trigger->onClick->AddListener([self] {
                if (UISettingPanel* p = self.Get()) p->OnOpenInnerSettingClick();
            });
    }
}

// Not constant, and read at each press, so a changed link takes effect without reopening the
// panel.
std::string UISettingPanel::StoreLink = BuildSettings::STORE_DEEP_LINK;

// Tries the store's deep link first and turns to the rating page when that reports failure. Both
// need the platform bridge, so without it the press is just logged.
void UISettingPanel::OnScore() {
    JLog::I("分数点击", Name);
    auto links = Links();
    if (!links) {
        JLog::E("没有平台桥，不能打开商店", Name);
        return;
    }
    if (!links->OpenDeepLink(StoreLink)) {
        JLog::I("商店链接未打开，改用评分页", Name);
        links->OpenScore("");
    }
}

// The order matters. The home screen is opened before the message goes out, and the user is
// cleared before it too, so a receiver that looks at the session data already finds nobody logged
// in. This panel closes last.
void UISettingPanel::OnLogout() {
    ShowHomePanel();
    if (auto temp = GlobalGameData::TempData()) temp->UserInfo = nullptr;
    // A routed message: the home screen and the reading panel register it.
    MsgCenter::Instance().SendMsg(EventUI::UILogout);
    Close();
}

void UISettingPanel::OnOpenInnerSettingClick() {
    ++clickNum;
    JLog::I("触发长按" + std::to_string(clickNum), Name);
    // The press that brings the count to INNER_SETTING_CLICKS opens the panel, and the count then
    // starts again from 0. No time limit is applied here, so the presses need not be quick.
    if (clickNum < INNER_SETTING_CLICKS) return;
    UIManager::Open(INNER_SETTING_PANEL, nullptr, Eng::UILayer::Common);
    clickNum = 0;
}

void UISettingPanel::OnShow() {
    ShowBlur();
    UIBlurPanel::OnShow();
}

// Both OnClose and OnDestroy call this. The reset makes a second call do nothing, so the loader is
// not handed back to the cache twice.
void UISettingPanel::ReleaseLoader() {
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
}

void UISettingPanel::OnClose() {
    ReleaseLoader();
    UIBlurPanel::OnClose();
}

// Repeats the release for a panel that is destroyed without having been closed.
void UISettingPanel::OnDestroy() {
    ReleaseLoader();
    UIBlurPanel::OnDestroy();
}

}  // namespace Qel
