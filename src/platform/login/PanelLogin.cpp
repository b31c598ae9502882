// Platform::PanelLogin: prefill, the two requests and what their answers do.
#include "src/platform/login/PanelLogin.h"

#include "engine/core/Strings.h"
#include "engine/scene/Node.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/Ana.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/JUserInfo.h"
#include "src/net/Api.h"
#include "src/net/RequestAna.h"
#include "src/platform/desktop/ICredentialStore.h"
#include "src/platform/login/UILoginPanel.h"

namespace Platform {

namespace {
// Runs the account form: it prefills the fields, strips blanks as they are typed and sends login
// and registration with the password encrypted. Awake wires the buttons to ReqLogin and
// ReqRegister. A successful login stores the user data, remembers the account, closes the login
// panel and then announces itself by message. Registration signs nobody in; it only asks the
// player to log in.
constexpr const char* TAG = "PanelLogin";
}

void PanelLogin::Awake() {
    Qel::UIElementExt::Awake();
    Eng::Node* n = node();
    IFName = n->Find<Eng::InputField>("IFName");
    IFPass = n->Find<Eng::InputField>("IFPass");
    BtnLogin = n->Find<Eng::Button>("BtnLogin");
    BtnRegister = n->Find<Eng::Button>("BtnRegister");

    auto common = Qel::SPUtils::GetCommonInfo();
    std::string pass = common->pass;  // an older record's copy, read for prefilling only
    // The account name is the key in the protected store, so without one the store is not asked. A
    // password found there wins over the record's copy.
    if (!common->account.empty())
        if (auto kept = ICredentialStore::Current().Lookup(common->account)) pass = *kept;
    // Filled in silently and before the blank-removing listeners are attached, so stored text
    // appears unchanged.
    if (IFName) IFName->SetTextWithoutNotify(common->account);
    if (IFPass) IFPass->SetTextWithoutNotify(pass);
    RemoveBlanksAsTyped(IFName);
    RemoveBlanksAsTyped(IFPass);

    // Reads the fields at the moment of the click. Trimming catches blanks at the ends of
    // prefilled text that the listeners did not see, and a missing field counts as empty.
    auto fields = [this] {
        return std::pair{std::string(Eng::Trim(IFName ? IFName->GetText() : "")),
                         std::string(Eng::Trim(IFPass ? IFPass->GetText() : ""))};
    };
    if (BtnLogin)
        ExtUtils::AddListenerWithCD(BtnLogin, [this, fields] {
            auto [name, pass] = fields();
            ReqLogin(name, pass);
        });
    if (BtnRegister)
        ExtUtils::AddListenerWithCD(BtnRegister, [this, fields] {
            auto [name, pass] = fields();
            ReqRegister(name, pass);
        });
}

void PanelLogin::RemoveBlanksAsTyped(Eng::InputField* field) {
    if (!field) return;
    field->onValueChanged.AddListener([field](const std::string& text) {
        std::string clean = Eng::RemoveBlanks(text);
        // Writing back without notification keeps this listener from triggering itself.
        if (clean != text) field->SetTextWithoutNotify(std::move(clean));
    });
}

void PanelLogin::ReqLogin(const std::string& name, const std::string& pass) {
    // Only the finish action below lowers this mask; the success and failure actions do not.
    Qel::ShowMask();
    // The answer may arrive after the form is gone, so the callback tests this reference before
    // touching it.
    Eng::Ref<PanelLogin> self(this);
    // This set-up lambda borrows the locals by reference and so relies on running before ReqLogin
    // returns. The callbacks set inside it run later and copy what they need.
    Request(Qel::Api::UserLogin, [&](Qel::MsgNetHttp& m) {
        m.AddBussionInfo(Qel::Constant::USERNAME, name)
            .AddBussionInfo(Qel::Constant::PWD, AesEncryptUtil::Encrypt(pass, AesEncryptUtil::LoginKey));
        m.SetActionSuc<Qel::JUserInfo>([self, name, pass](std::shared_ptr<Qel::JUserInfo> user) {
            Qel::ShowToast("登录成功");
            Qel::RequestAna::RegisterOaid(Qel::RequestAna::ACTION_LOGIN, user->uid);
            if (auto temp = Qel::GlobalGameData::TempData()) temp->UserInfo = user;
            Qel::Ana::SetProfileId(std::to_string(user->uid));
            Qel::Ana::SetProfileName(user->nickname);
            // What stands above needs no form, so the login counts even when the form has been
            // destroyed; only remembering the account and closing the panel are skipped.
            if (self) {
                self->Remember(name, pass);
                if (auto* panel = self->node()->GetComponentInParent<UILoginPanel>()) panel->Close();
            }
            // Sent last, so listeners find the user data already in place.
            Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILoginSuc);
        });
        m.SetActionFail([](int, const std::string& msg) { Qel::ShowToast("登录失败：" + msg); });
        m.SetActionFinish([] { Qel::HideMask(); });
    });
}

void PanelLogin::ReqRegister(const std::string& name, const std::string& pass) {
    // Checked one at a time, name first, so the player sees a single message and no request goes
    // out with an empty field.
    if (name.empty()) {
        Qel::ShowToast("请输入用户名");
        return;
    }
    if (pass.empty()) {
        Qel::ShowToast("请输入密码");
        return;
    }
    Request(Qel::Api::UserRegister, [&](Qel::MsgNetHttp& m) {
        m.AddBussionInfo(Qel::Constant::USERNAME, name)
            .AddBussionInfo(Qel::Constant::PWD, AesEncryptUtil::Encrypt(pass, AesEncryptUtil::LoginKey));
        // Captures nothing of the form, so it needs no reference test.
        m.SetActionSuc<Qel::JUserInfo>([](std::shared_ptr<Qel::JUserInfo> user) {
            Qel::ShowToast("注册成功，请登录");
            Qel::RequestAna::RegisterOaid(Qel::RequestAna::ACTION_REG, user->uid);
        });
        m.SetActionFail([](int, const std::string& msg) { Qel::ShowToast("注册失败：" + msg); });
    });
}

void PanelLogin::Remember(const std::string& name, const std::string& pass) {
    auto& store = ICredentialStore::Current();
    // The record keeps the name only; an older record's password copy is dropped.
    Qel::SPUtils::GetCommonInfo()->SetUserData(name, "").Save();
    // A failure here loses only the password; the name has already been saved and is still
    // prefilled next time.
    if (!store.Store(name, pass)) Qel::JLog::W("the password is not remembered: no protected storage", TAG);
}

}  // namespace Platform
