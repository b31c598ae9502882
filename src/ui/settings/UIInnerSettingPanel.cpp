// UIInnerSettingPanel: showing the developer configuration and the saving rules.
#include "src/ui/settings/UIInnerSettingPanel.h"

#include <charconv>

#include "engine/core/Strings.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/QelUtils.h"
#include "src/core/SPUtils.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/JPackConfigInfo.h"
#include "src/net/Api.h"

namespace Qel {

namespace {

// A missing toggle counts as off, so a layout without one of the switches still saves, with that
// value read as false.
bool IsOn(const Eng::Toggle* t) {
    return t && t->IsOn();
}

// Sets the switch silently, so filling the panel from the stored record does not look like a
// change made by the user.
void SetOn(Eng::Toggle* t, bool on) {
    if (t) t->SetIsOnWithoutNotify(on);
}

// A missing field and a blank one both give an empty string; for the line id, ToInt then turns
// that into 0.
std::string TextOf(const Eng::InputField* field) {
    return field ? std::string(Eng::Trim(field->GetText())) : "";
}

// The trimmed text as a whole number; 0 when it is not one.
int ToInt(const std::string& text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed, because from_chars stops at the first character it can't use and
    // still reports success. "12" gives 12 and "-5" gives -5. "12a" parses 12 but leaves ptr
    // before the end, so it gives 0. An empty text or a number too large for an int sets ec and
    // also gives 0.
    return ec == std::errc{} && ptr == text.data() + text.size() ? value : 0;
}

void SetLabel(Eng::Toggle* toggle, const std::string& text) {
    if (!toggle) return;
    if (auto* label = toggle->node()->Find<Eng::Text>("Label")) label->SetText(text);
}

}  // namespace

// Fills the controls from the stored record and copies that record's values into the curr fields.
// Save later compares the controls with these copies to decide what changed, so both have to be
// taken from the same record here.
void UIInnerSettingPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    Eng::Node* n = node();
    mTgInnerServer = n->Find<Eng::Toggle>("mTgInnerServer");
    mTgOutServer = n->Find<Eng::Toggle>("mTgOutServer");
    mTgDiyServer = n->Find<Eng::Toggle>("mTgDiyServer");
    mIpServerAddr = n->Find<Eng::InputField>("mIpServerAddr");
    mIpLineid = n->Find<Eng::InputField>("mIpLineid");
    mTgDebug = n->Find<Eng::Toggle>("mTgDebug");
    mTgJump = n->Find<Eng::Toggle>("mTgJump");
    mTgQuick = n->Find<Eng::Toggle>("mTgQuick");
    mTgChlLogin = n->Find<Eng::Toggle>("mTgChlLogin");
    mTgAccountLogin = n->Find<Eng::Toggle>("mTgAccountLogin");
    mBtnSave = n->Find<Eng::Button>("mBtnSave");
    mBtnBack = n->Find<Eng::Button>("mBtnBack");

    // 1. The server.
    mInfo = SPUtils::GetSettingInfo();
    const InnerSettingInfo& info = *mInfo;
    // The address field starts locked and is opened for the typed server; the listener added at
    // the end keeps the two in step afterwards.
    if (mIpServerAddr) mIpServerAddr->interactable = false;
    // currServerAddr becomes the address itself and not the server type, since Save decides by
    // address whether the server has changed.
    switch (info.ServerType) {
        case eServerType::Diy:
            SetOn(mTgDiyServer, true);
            if (mIpServerAddr) mIpServerAddr->interactable = true;
            currServerAddr = info.DiyServerAddr;
            break;
        case eServerType::Out:
            SetOn(mTgOutServer, true);
            currServerAddr = Api::OUT_SERVER;
            break;
        case eServerType::Inner:
            SetOn(mTgInnerServer, true);
            currServerAddr = Api::IN_SERVER;
            break;
    }
    // 2. The other values, remembered as they are now.
    if (mIpLineid) mIpLineid->SetTextWithoutNotify(std::to_string(info.LineID));
    SetOn(mTgDebug, info.DebugMode == 1);
    SetOn(mTgJump, info.OpenJump);
    SetOn(mTgQuick, info.OpenQuick);
    // The login switches are set as a pair from one value: a mode other than Account shows as
    // channel login. Save reads just the channel switch of the two.
    SetOn(mTgChlLogin, info.LoginMode != eLoginMode::Account);
    SetOn(mTgAccountLogin, info.LoginMode == eLoginMode::Account);
    // These have to be copies. Save writes the new values straight into the record, so the record
    // can't serve as the old state once saving has begun.
    currLineID = info.LineID;
    currDebugMode = info.DebugMode;
    currJump = info.OpenJump;
    currQuick = info.OpenQuick;
    currLoginMode = info.LoginMode;
    // 3. The addresses.
    SetLabel(mTgInnerServer, Api::IN_SERVER);
    SetLabel(mTgOutServer, Api::OUT_SERVER);
    if (mIpServerAddr) mIpServerAddr->SetTextWithoutNotify(info.DiyServerAddr);
    // 4. The buttons.
    Eng::Ref<UIInnerSettingPanel> self(this);
    if (mBtnBack)
        mBtnBack->onClick->AddListener([self] {
            if (UIInnerSettingPanel* p = self.Get()) p->Close();
        });
    if (mBtnSave)
        mBtnSave->onClick->AddListener([self] {
            if (UIInnerSettingPanel* p = self.Get()) p->Save();
        });
    if (mTgDiyServer)
        mTgDiyServer->onValueChanged.AddListener([self](bool on) {
            UIInnerSettingPanel* p = self.Get();
            if (p && p->mIpServerAddr) p->mIpServerAddr->interactable = on;
        });
}

// Moves the controls into the record, then picks one of three endings: nothing changed, so close
// without writing; saved, so close; or saved, so close the game after a delay.
void UIInnerSettingPanel::Save() {
    // Once the quit is scheduled, further presses are ignored. Otherwise a second press within the
    // wait would save again and schedule another exit.
    if (mQuitting || !mInfo) return;
    InnerSettingInfo& info = *mInfo;
    // 1. The server.
    std::string addr;
    // The switches are tested in a fixed order and the first one that is on wins. The typed
    // address is stored just for the typed server, so choosing another server keeps the old typed
    // address for later.
    if (IsOn(mTgInnerServer)) {
        info.ServerType = eServerType::Inner;
        addr = Api::IN_SERVER;
    } else if (IsOn(mTgOutServer)) {
        info.ServerType = eServerType::Out;
        addr = Api::OUT_SERVER;
    } else if (IsOn(mTgDiyServer)) {
        info.ServerType = eServerType::Diy;
        addr = TextOf(mIpServerAddr);
        info.DiyServerAddr = addr;
    }
    // 2. to 4. The line, the flags and the login mode.
    info.LineID = ToInt(TextOf(mIpLineid));
    info.DebugMode = IsOn(mTgDebug) ? 1 : 0;
    info.OpenJump = IsOn(mTgJump);
    // Sent before the branches below, so listeners hear of a new flag whether or not the game is
    // about to close. An unchanged flag sends nothing.
    if (info.OpenJump != currJump) EventBus::Instance().Send(EventUI::OpenJumpCont, {info.OpenJump});
    info.OpenQuick = IsOn(mTgQuick);
    if (info.OpenQuick != currQuick) EventBus::Instance().Send(EventUI::OpenQuick, {info.OpenQuick});
    info.LoginMode = IsOn(mTgChlLogin) ? eLoginMode::Chl : eLoginMode::Account;

    bool quit = false;
    // Addresses are compared, not server types: typing the very address that is already in use
    // counts as no change of server and does not force a new start.
    if (addr != currServerAddr) {
        // 5. Another server: its packages are not ours, so the next start fetches them all.
        JLog::I("修改了服务器地址", Name);
        // A failed reset is logged and nothing more; the settings are still saved and the game
        // still closes.
        if (auto st = GlobalGameData::WriteConfig(JPackConfigInfo{}); !st) JLog::E(st.error(), Name);
        info.Save();
        quit = true;
    } else {
        // 6. Only the line id takes effect at once.
        if (info.DebugMode == currDebugMode) {
            // With the line id going from 5 to 7 and the login mode unchanged, the toast ends in
            // 7, Api::LineID becomes 7, the record is saved and the panel closes while the game
            // goes on.
            if (info.LineID != currLineID) {
                ShowToast(LINE_CHANGED + std::to_string(info.LineID));
                Api::LineID = info.LineID;
            } else if (info.LoginMode == currLoginMode && info.OpenJump == currJump &&
                       info.OpenQuick == currQuick) {
                // Reached when the server, debug flag, line id, login mode and both button flags
                // match the copies taken at opening. It returns before the record is written.
                ShowToast(NOTHING_CHANGED);
                Close();
                return;
            }
        }
        // 7. Saved; a new login mode needs a new start.
        info.Save();
        // A changed debug flag alone is saved without closing the game; in this branch the login
        // mode is what decides.
        quit = info.LoginMode != currLoginMode;
        if (!quit) {
            Close();
            return;
        }
    }
    // 8. Close the game shortly.
    mQuitting = true;
    ShowToast(SAVED_QUIT, QUIT_DELAY);
    QelUtils::DelayToDo(this, QUIT_DELAY, [] { QelUtils::ExitApp(); });
}

}  // namespace Qel
