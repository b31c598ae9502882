// Platform::Android::TapLoginScript: TapTap, then the game server.
#include "src/platform/login/TapLoginScript.h"

#include "engine/core/Platform.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/shell/ShellUI.h"
#include "src/core/shell/UILoadingPanel.h"
#include "src/data/JUserInfo.h"
#include "src/net/Api.h"
#include "src/platform/sdk/PlatformSdk.h"

namespace Platform::Android {

namespace {
// Answers the TapLogin message by signing in to TapTap and then to the game server. StartLogin
// reuses a current token or asks for a login, OnToken fetches the profile, and SendOtherLogin
// exchanges token and name for the game's user. The loading panel raised at the start is hidden by
// the request's finish action or when a step fails. If the server refuses, a popup lets the player
// run the whole chain again.
constexpr const char* TAG = "TapLogin";
}

void TapLoginScript::Start() {
    Qel::UIIOCPanel::Start();
    RegisterMsg(Qel::EventUI::TapLogin);
}

void TapLoginScript::ProcessMsg(int eventId, Qel::MsgBase&) {
    if (eventId != Qel::EventUI::TapLogin) return;
    Qel::JLog::I("收到Tap登录消息", TAG);
    StartLogin();
}

void TapLoginScript::StartLogin() {
    Qel::UILoadingPanel::Show(LOADING_TEXT);
    auto login = PlatformSdk::Get().Login;
    if (!login) {
        Qel::JLog::E("no TapTap login service", TAG);
        Qel::UILoadingPanel::Hide();
        return;
    }
    Eng::Ref<TapLoginScript> self(this);
    login->GetCurrentAccessToken([self, login](std::shared_ptr<TapAccessToken> token) {
        if (!self) return;
        // A token here means an earlier sign-in still stands, so the login step is skipped. The
        // log line mentions the token but does not write its value.
        if (token) {
            Qel::JLog::I("TapTap 初始化已登录成功 accessToken: ", TAG);
            self->OnToken(token, true);
            return;
        }
        Qel::JLog::I("Taptap初始化未登录", TAG);
        login->Login(
            [self](std::shared_ptr<TapAccessToken> t) {
                if (!self) return;
                Qel::JLog::I("TapTap 登录成功 accessToken: ", TAG);
                self->OnToken(t, false);
            },
            [self](const TapError& error) {
                // Errors not marked as TapTap's own are neither logged nor shown; they just end
                // the loading panel.
                if (error.isTapError) {
                    Qel::JLog::I(
                        "encounter exception:" + std::to_string(error.code) + " message:" + error.message,
                        TAG);
                    // Cancelling is the player's own choice, so it is logged without a toast.
                    if (error.code == TapError::CANCELLED)
                        Qel::JLog::I("登录取消", TAG);
                    else
                        Qel::ShowToast(error.message, 1.5f);
                }
                Qel::UILoadingPanel::Hide();
            });
    });
}

void TapLoginScript::OnToken(std::shared_ptr<TapAccessToken> token, bool wasSignedIn) {
    auto login = PlatformSdk::Get().Login;
    // The fresh login passes its token on unchecked, so a null one is caught here.
    if (!token || !login) {
        Qel::UILoadingPanel::Hide();
        return;
    }
    Eng::Ref<TapLoginScript> self(this);
    // The callback shares ownership of the token, which keeps it alive until the profile arrives.
    // wasSignedIn only chooses the log wording.
    login->FetchProfile([self, token, wasSignedIn](std::shared_ptr<TapProfile> profile) {
        if (!self) return;
        // A missing profile does not stop the login: the log shows "null" and the server gets an
        // empty name.
        const std::string json = profile ? profile->ToJson() : "null";
        Qel::JLog::I((wasSignedIn ? "TapTap 初始化获取用户信息成功: " : "TapTap 获取用户信息成功: ") + json,
                     TAG);
        self->SendOtherLogin(*token, profile ? profile->name : "");
    });
}

void TapLoginScript::SendOtherLogin(const TapAccessToken& token, const std::string& name) {
    Request(Qel::Api::OtherLogin, [&](Qel::MsgNetHttp& m) {
        // The key id travels as the open id and the MAC key as the access token; the one profile
        // name fills both name fields.
        m.AddBussionInfo(Qel::Constant::TYPE, LOGIN_TYPE)
            .AddBussionInfo(Qel::Constant::OPENID, token.kid)
            .AddBussionInfo(Qel::Constant::ACCESS_TOKEN, token.macKey)
            .AddBussionInfo(Qel::Constant::USERNAME, name)
            .AddBussionInfo(Qel::Constant::NICKNAME, name)
            .SetAutoRetry(Qel::Api::AUTO_RETRY);
        // Needs nothing from the script, so a login that succeeds after the script is gone still
        // counts.
        m.SetActionSuc<Qel::JUserInfo>([](std::shared_ptr<Qel::JUserInfo> user) {
            Qel::ShowToast("登录成功");
            Qel::JLog::I("登录成功", TAG);
            auto temp = Qel::GlobalGameData::TempData();
            // Stored before the message below, whose listeners may read it.
            if (temp) temp->UserInfo = user;
            Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILoginSuc);
        });
        Eng::Ref<TapLoginScript> self(this);
        // The popup's retry needs the script, so without it the failure is not shown.
        m.SetActionFail([self](int, const std::string& msg) {
            if (self) self->ShowFailPopup(msg);
        });
        m.SetActionFinish([] { Qel::UILoadingPanel::Hide(); });
    });
}

void TapLoginScript::ShowFailPopup(const std::string& msg) {
    Eng::Ref<TapLoginScript> self(this);
    // The button actions run after this set-up has returned, so they copy the reference instead of
    // borrowing locals.
    Qel::ShowPopup([&](Qel::UIPopupCommonData& d) {
        d.Content = msg;
        // Tapping beside the popup does not dismiss it, leaving quitting or retrying.
        d.ClickEmptyCanHide = false;
        d.BtnLeftText = "退出";
        d.BtnRightText = "重试";
        d.ActionBtnLeftClick = [] { Eng::Platform::Get()->Quit(); };
        // Starts over from the token check instead of repeating the failed request; a token that
        // is still current spares the player another TapTap login.
        d.ActionBtnRightClick = [self] {
            if (self) self->StartLogin();
        };
    });
}

}  // namespace Platform::Android
