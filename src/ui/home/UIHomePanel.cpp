// UIHomePanel: the login gate, the loading of the player's data, the buttons and the
// departure into reading.
#include "src/ui/home/UIHomePanel.h"

#include <string>

#include "engine/core/Platform.h"
#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IPlatformAccount.h"
#include "src/core/JLog.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/QelUtils.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/core/panels/UIHomeTargetsData.h"
#include "src/core/panels/UIReadPanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/InnerSettingInfo.h"
#include "src/data/JNovelInfo.h"
#include "src/data/JUserData.h"
#include "src/net/Api.h"
#include "src/res/media/QelAudio.h"
#include "src/res/media/QelAudioUtils.h"

namespace Qel {

namespace {
// Moves the player from login to reading through a chain of messages and requests. A login success
// starts the anti-addiction check, whose success message starts the user data request, and that
// one's success leads to the novel info. The start buttons run a second chain: the departure
// animation, the StartRead request, then the reading panel opens and this one hides. The departure
// leaves the figure moved and enlarged, so OnShow puts it back each time the panel returns.
// Callbacks that can outlive the panel look it up through a Ref.
constexpr const char* TAG = "UIHomePanel";

// Null where no account service is registered; callers have to handle that case, as each does in
// its own way.
std::shared_ptr<IPlatformAccount> PlatformAccount() {
    auto& c = MainContainer::Instance();
    return c.Has<IPlatformAccount>() ? c.Get<IPlatformAccount>() : nullptr;
}

// Any mode other than Account is named "Chl", the same split that ShowLogin uses to pick the login
// route.
const char* LoginModeName(int mode) {
    return mode == static_cast<int>(eLoginMode::Account) ? "Account" : "Chl";
}
}  // namespace

void UIHomePanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    UIIOCPanel::OnInit(data);
    // Without the map data nothing else is set up: no messages are registered, no nodes are found
    // and no login starts. The popup cannot be dismissed by tapping beside it and has just the
    // right button, which exits the app. mInitFailed also stops OnShow from starting the music.
    if (!GlobalGameData::Instance().InitMapData()) {
        mInitFailed = true;
        ShowPopup([](UIPopupCommonData& d) {
            d.Content = INIT_FAIL;
            d.ShowBtnLeft = false;
            d.ClickEmptyCanHide = false;
            d.ActionBtnRightClick = [] { QelUtils::ExitApp(); };
        });
        return;
    }
    RegisterMsg({EventUI::UILoginSuc, EventUI::UILogout, EventUI::UIShowLogin, EventUI::UIAntiSuc});

    Eng::Node* n = node();
    mBtnLogin = n->Find<Eng::Button>("mBtnLogin");
    PanelBtn = n->Find("PanelBtn");
    mBtnStart = n->Find<Eng::Button>("mBtnStart");
    mBtnReStart = n->Find<Eng::Button>("mBtnReStart");
    mBtnChapter = n->Find<Eng::Button>("mBtnChapter");
    mBtnNote = n->Find<Eng::Button>("mBtnNote");
    mBtnSetting = n->Find<Eng::Button>("mBtnSetting");
    mBtnBackForward = n->Find<Eng::Button>("mBtnBackForward");
    IvBackForward = n->Find("IvBackForward");
    mIvVantro = n->Find("mIvVantro");
    // Read again appears only once the novel info says there is progress to lose.
    if (mBtnReStart) mBtnReStart->node()->SetActive(false);
    BindButtons();
    // Recorded before a departure can move the figure, since PutVantroBack uses this as the place
    // to return to.
    if (mIvVantro) mVantroPosition = mIvVantro->Transform().AnchoredPosition();
    ShowLogin(true);
}

void UIHomePanel::BindButtons() {
    Eng::Ref<UIHomePanel> self(this);
    ExtUtils::AddListenerWithCD(mBtnLogin, [this] { ShowLogin(true); });
    // The cool-down of 2 s is longer than the 1.5 s departure, so a second tap cannot restart the
    // animation while it runs.
    ExtUtils::AddListenerWithCD(
        mBtnStart, [this] { ShowLeave([this] { SendStartRead(false); }); }, START_CD);
    // Reading again asks first, because it clears the progress. The popup and the animation both
    // come between the tap and the request, so the panel is looked up anew at each stage instead
    // of being assumed alive.
    ExtUtils::AddListenerWithCD(
        mBtnReStart,
        [self] {
            ShowPopup([self](UIPopupCommonData& d) {
                d.Content = REPLAY_ASK;
                d.ActionBtnRightClick = [self] {
                    if (UIHomePanel* p = self.Get())
                        p->ShowLeave([self] {
                            if (UIHomePanel* q = self.Get()) q->SendStartRead(true);
                        });
                };
            });
        },
        START_CD);
    ExtUtils::AddListenerWithCD(mBtnBackForward, [this] {
        if (!IvBackForward) return;
        // The previous shake is ended first, or two tweens would write the bell's position at the
        // same time. The link to the node's life token and the Ref both cover a bell destroyed
        // during the shake.
        if (mShakeTween) mShakeTween->Kill();
        Eng::Ref<Eng::Node> bell(IvBackForward);
        auto get = [bell] { return bell ? Eng::Vec3(bell->Transform().AnchoredPosition()) : Eng::Vec3{}; };
        auto set = [bell](Eng::Vec3 v) {
            if (bell) bell->Transform().SetAnchoredPosition({v.x, v.y});
        };
        mShakeTween = Eng::Tween::Shake(get, set, 0.5f, Eng::Vec3{5, 0, 0}, 1, 45, false, true)
                          ->SetLoops(2, Eng::LoopType::Restart)
                          ->SetLink(IvBackForward->LifeToken());
    });
    ExtUtils::AddListenerWithCD(mBtnChapter, [] {
        auto d = std::make_shared<UIChapterListPanelData>();
        // Makes the list's back button show the home panel again before the list closes.
        d->FromHome = true;
        UIManager::Open(UIChapterListPanelData::PanelName, d);
    });
    ExtUtils::AddListenerWithCD(mBtnNote, [] {
        auto d = std::make_shared<UINotePanelData>();
        d->ShowRole = true;
        d->FromHome = true;
        UIManager::Open(UINotePanelData::PanelName, d);
    });
    ExtUtils::AddListenerWithCD(mBtnSetting, [] {
        auto d = std::make_shared<UISettingPanelData>();
        d->FromHome = true;
        UIManager::Open(UISettingPanelData::PanelName, d);
    });
}

// The button state changes at once, while the login itself waits a frame. With false the player
// stays at the login button and has to tap it, which calls this again with true.
void UIHomePanel::ShowLogin(bool isAutoLogin) {
    if (mBtnLogin) mBtnLogin->node()->SetActive(true);
    if (PanelBtn) PanelBtn->SetActive(false);
    if (!isAutoLogin) return;
    JLog::I(std::string("打开登录界面：") + LoginModeName(Constant::LoginMode), TAG);
    QelUtils::DelayOneFrame(this, [] {
        auto temp = GlobalGameData::TempData();
        // Tested after the delay, not before, so a login completed in the meantime prevents a
        // second one.
        if (temp && temp->UserInfo) return;
        if (Constant::LoginMode != static_cast<int>(eLoginMode::Account)) {
            if (auto account = PlatformAccount())
                account->StartChannelLogin();
            else
                JLog::E("没有渠道登录服务，无法登录", TAG);
            return;
        }
        UIManager::Open(LOGIN_PANEL, nullptr, Eng::UILayer::Common);
    });
}

void UIHomePanel::ProcessMsg(int eventId, MsgBase& msg) {
    switch (eventId) {
        // The main buttons appear right away, before the anti-addiction check and the two data
        // requests have answered.
        case EventUI::UILoginSuc: {
            if (mBtnLogin) mBtnLogin->node()->SetActive(false);
            if (PanelBtn) PanelBtn->SetActive(true);
            StartAntiAddiction();
            UIMsg ach(EventUI::SteamUnlockAch, std::string(LOGIN_ACH));
            MsgCenter::Instance().SendMsg(ach);
            break;
        }
        case EventUI::UILogout:
            if (auto account = PlatformAccount()) account->Logout();
            ShowLogin(false);
            break;
        case EventUI::UIShowLogin:
            // The user info must be cleared here: the delayed step in ShowLogin returns early
            // while it is set, so a tap on the login button would otherwise do nothing.
            if (auto temp = GlobalGameData::TempData()) temp->UserInfo = nullptr;
            ShowLogin(false);
            break;
        case EventUI::UIAntiSuc:
            LoadUserData();
            break;
        default:
            break;
    }
}

void UIHomePanel::StartAntiAddiction() {
    JLog::I("开始检查防沉迷", TAG);
    if (auto account = PlatformAccount()) {
        account->StartAntiAddiction(GlobalGameData::GetUserId(), true);
        return;
    }
    // No anti-addiction service on this platform: the player may play, as the desktop's
    // service answers by default.
    UIMsg pass(EventUI::UIAntiSuc);
    // Sending the success message instead of calling LoadUserData directly keeps one route into
    // the loading, through ProcessMsg, with or without a service.
    MsgCenter::Instance().SendMsg(pass);
}

// The novel info is requested only after this succeeds. On failure the popup offers a single
// button that runs the same request again, with no limit on the number of tries.
void UIHomePanel::LoadUserData() {
    ShowMask();
    Eng::Ref<UIHomePanel> self(this);
    Request(Api::CMD_USER_DATA, [self](MsgNetHttp& m) {
        m.SetActionSuc<JUserData>([self](std::shared_ptr<JUserData> data) {
            // Stored globally before the panel is looked up, so the data is kept even if the panel
            // has gone; only the next request depends on it.
            GlobalGameData::SetUserData(std::move(data));
            if (UIHomePanel* p = self.Get()) p->LoadNovelInfo();
        });
        m.SetActionFail([self](int, const std::string&) {
            ShowPopup([self](UIPopupCommonData& d) {
                d.Content = USER_DATA_FAIL;
                d.ShowBtnLeft = false;
                d.ActionBtnRightClick = [self] {
                    if (UIHomePanel* p = self.Get()) p->LoadUserData();
                };
            });
        });
        m.SetActionFinish([] { HideMask(); });
    });
}

void UIHomePanel::LoadNovelInfo() {
    ShowMask();
    Eng::Ref<UIHomePanel> self(this);
    Request(Api::CMD_NOVELINFO, [self](MsgNetHttp& m) {
        m.SetActionSuc<JNovelInfo>([self](std::shared_ptr<JNovelInfo> info) {
            // Read before the move below, which leaves `info` empty. Only the value 1 counts as
            // reading in progress; anything else hides the read again button.
            const bool reading = info->isreading == 1;
            if (auto temp = GlobalGameData::TempData()) temp->NovelInfo = std::move(info);
            UIHomePanel* p = self.Get();
            if (p && p->mBtnReStart) p->mBtnReStart->node()->SetActive(reading);
        });
        m.SetActionFail([self](int, const std::string& msg) {
            JLog::E("GetNovelInfo Error:" + msg, TAG);
            ShowPopup([self](UIPopupCommonData& d) {
                d.Content = NOVEL_INFO_FAIL;
                d.ShowBtnLeft = false;
                d.ActionBtnRightClick = [self] {
                    if (UIHomePanel* p = self.Get()) p->LoadNovelInfo();
                };
            });
        });
        m.SetActionFinish([] { HideMask(); });
    });
}

// Without the figure there is nothing to animate, and `complete` runs immediately so that reading
// can still start.
void UIHomePanel::ShowLeave(std::function<void()> complete) {
    if (!mIvVantro) {
        if (complete) complete();
        return;
    }
    if (SequenceStart) SequenceStart->Kill();
    Eng::Ref<Eng::Node> img(mIvVantro);
    const Eng::Vec2 at = mIvVantro->Transform().AnchoredPosition();
    const float w = mIvVantro->Transform().Size().x;
    // One figure width to the right and LEAVE_RISE down: from (0, 20) with a width of 300 the
    // target is (300, 10).
    const Eng::Vec3 to{at.x + w, at.y - LEAVE_RISE, 0};
    auto move = Eng::Tween::To([img] { return img ? img->Transform().LocalPosition() : Eng::Vec3{}; },
                               [img](Eng::Vec3 v) {
                                   if (img) img->Transform().SetLocalPosition(v);
                               },
                               to, LEAVE_TIME);
    auto scale = Eng::Tween::To([img] { return img ? img->Transform().LocalScale().x : 1.0f; },
                                [img](float s) {
                                    if (img) img->Transform().SetLocalScale({s, s, 1});
                                },
                                LEAVE_SCALE, LEAVE_TIME);
    SequenceStart = Eng::Tween::Sequence();
    // Join runs the scale alongside the move, so the whole departure lasts 1.5 s, not 3 s, and
    // `complete` follows when both are done.
    SequenceStart->Append(move)
        ->Join(scale)
        ->SetEase(Eng::Ease::InExpo)
        ->SetLink(mIvVantro->LifeToken())
        ->OnStart([] { QelAudio::Instance().PlayResSound(LEAVE_SOUND); })
        ->OnComplete(std::move(complete));
}

void UIHomePanel::SendStartRead(bool replay) {
    Eng::Ref<UIHomePanel> self(this);
    Request(Api::StartRead, [self, replay](MsgNetHttp& m) {
        // The field is left out entirely when continuing; the server is not sent a 0.
        if (replay) m.AddBussionInfo("replay", 1);
        m.SetActionSuc<JStartRead>([self](std::shared_ptr<JStartRead> info) {
            if (UIHomePanel* p = self.Get()) p->OnStartRead(std::move(info));
        });
        m.SetActionFail([self](int, const std::string& msg) {
            // The figure comes back; its scale waits for the next show.
            if (UIHomePanel* p = self.Get()) p->PutVantroBack(false);
            ShowToast(msg);
        });
    });
}

// A missing answer or showinfo is replaced by a default one, because ShowSplash has to be set on
// it and the reading panel is opened in either case.
void UIHomePanel::OnStartRead(std::shared_ptr<JStartRead> info) {
    QelAudioUtils::Instance().StopMusic();
    if (!info) info = std::make_shared<JStartRead>();
    if (!info->showinfo) info->showinfo = std::make_shared<JShowinfo>();
    info->showinfo->ShowSplash = true;
    auto data = std::make_shared<UIReadPanelData>();
    data->ReadInfo = std::move(info);
    UIManager::Open(UIReadPanelData::PanelName, data);
    UIManager::Hide(this);
}

void UIHomePanel::PutVantroBack(bool resetScale) {
    if (!mIvVantro) return;
    // The sequence has to stop first, or its next step would overwrite the position set here.
    if (SequenceStart) SequenceStart->Kill();
    mIvVantro->Transform().SetAnchoredPosition(mVantroPosition);
    if (resetScale) mIvVantro->Transform().SetLocalScale({1, 1, 1});
}

void UIHomePanel::OnShow() {
    UIIOCPanel::OnShow();
    if (mInitFailed) return;
    QelAudio::Instance().PlayMainBgm();
    // After a departure the figure stands at scale 2.5, so returning to this panel resets the
    // scale as well as the position.
    PutVantroBack(true);
}

void UIHomePanel::OnHide() {
    UIIOCPanel::OnHide();
    // Neither animation goes on behind a hidden panel. Clearing the pointers makes the later null
    // checks skip tweens that have already ended.
    if (SequenceStart) SequenceStart->Kill();
    SequenceStart.reset();
    if (mShakeTween) mShakeTween->Kill();
    mShakeTween.reset();
}

}  // namespace Qel
