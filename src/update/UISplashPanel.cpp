// UISplashPanel: the image sequence, the platform start and the update check.
#include "src/update/UISplashPanel.h"

#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/RawImage.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIDownResPanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/net/Api.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

// Runs the start-up as a chain of callbacks and messages. OnInit registers for both answers before
// it builds the picture sequence, whose final callback sends InitPlatform. ProcessMsg turns either
// answer into CheckUpdate, and the reply lands in OnCheckUpdate or OnCheckFailed, whose retry
// button leads back to CheckUpdate. Callbacks that run later hold an Eng::Ref instead of a bare
// pointer, so they do nothing once the panel is gone. OnClose ends the sequence and gives the
// loader back.
void UISplashPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    RegisterMsg({EventUI::InitPlatformDone, EventUI::CheckUpdateAgain});
    Panel = node()->Find("Panel");
    // Without a child of that name the panel's own node becomes the parent, so PlaySequence can
    // create its images without a null check.
    if (!Panel) Panel = node();
    PlaySequence();
}

void UISplashPanel::PlaySequence() {
    // The loader is a member, not a local, because it is kept while the pictures are on show and
    // handed back in OnClose.
    mLoader = ResLoader::Allocate();
    // A picture that cannot be loaded is left out (logged) rather than shown as a blank.
    std::vector<std::shared_ptr<Eng::Texture>> pictures;
    for (const std::string& name : mSpriteList) {
        std::shared_ptr<Eng::Texture> picture;
        if (auto res = mLoader->LoadSync(name)) picture = res->AssetAs<Eng::Texture>();
        if (picture)
            pictures.push_back(std::move(picture));
        else
            JLog::E("splash picture missing: " + name, Name);
    }
    // With three pictures the first two take 1 + 1 + 0.5 + 0.5 = 3 seconds each and the last takes
    // 2, so the closing callback runs after 8 seconds. With no picture at all the sequence holds
    // only that callback, and the platform is still started.
    auto seq = Eng::Tween::Sequence();
    for (size_t i = 0; i < pictures.size(); ++i) {
        Eng::Node* n = Panel->CreateChild("Splash" + std::to_string(i));
        auto* image = n->AddComponent<Eng::RawImage>();
        image->raycastTarget = false;
        image->texture = pictures[i];
        image->SetNativeSize();
        // All images are created up front in the same parent, so each starts fully transparent and
        // stays unseen until its own fade begins.
        image->color = Eng::Color{1, 1, 1, 0};
        Eng::Ref<Eng::RawImage> ref(image);
        // The getter and setter hold the image weakly: if it is destroyed in mid-fade, the getter
        // reports 0 and the setter writes nothing.
        auto fadeTo = [ref](float alpha, float seconds) {
            return Eng::Tween::To([ref] { return ref ? ref->color.a : 0.0f; },
                                  [ref](float a) {
                                      if (ref) ref->color.a = a;
                                  },
                                  alpha, seconds);
        };
        seq->Append(fadeTo(1.0f, FADE_IN))->AppendInterval(HOLD);
        // The last picture stays on screen.
        if (i + 1 < pictures.size()) seq->Append(fadeTo(0.0f, FADE_OUT))->AppendInterval(GAP);
    }
    Eng::Ref<UISplashPanel> self(this);
    seq->AppendCallback([self] {
        if (!self) return;
        JLog::I(std::string("开始初始化平台") + EventUI::NameOf(EventUI::InitPlatform), Name);
        // A routed message: the platform start-up registers for it with the message centre.
        MsgCenter::Instance().SendMsg(EventUI::InitPlatform);
    });
    // OnClose kills the sequence by this same id, so the two must stay in step.
    seq->SetId(node()->Name());
    mSequence = seq;
}

// Both answers are handled alike, so the check after an installed update is a complete new check.
void UISplashPanel::ProcessMsg(int eventId, MsgBase& msg) {
    if (eventId == EventUI::InitPlatformDone || eventId == EventUI::CheckUpdateAgain) CheckUpdate();
}

void UISplashPanel::CheckUpdate() {
    // Always the installed configuration ("config.json"), never the packed one that
    // InitPlatformDone carries: the server must announce what this data directory lacks.
    auto config = GlobalGameData::PConfigInfo();
    // Without a stored configuration the versions of a default record are sent.
    const JPackConfigInfo installed = config ? *config : JPackConfigInfo{};
    Eng::Ref<UISplashPanel> self(this);
    Request(Api::CheckUpdate, [&](MsgNetHttp& req) {
        // The answer handlers run after this function has returned, so they capture self by value
        // and none of the locals that the enclosing lambda refers to.
        req.AddBussionInfo(Constant::RESVERSION, installed.ResVersion)
            .AddBussionInfo(Constant::DATVERSION, installed.DatVersion)
            .AddBussionInfo(Constant::HDDVERSION, installed.HddVersion)
            .SetAutoRetry(Api::AUTO_RETRY)
            .SetActionSuc<JCheckUpdate>(
                [self](std::shared_ptr<JCheckUpdate> answer) {
                    if (UISplashPanel* s = self.Get()) s->OnCheckUpdate(answer);
                },
                true)
            .SetActionFail([self](int, const std::string& message) {
                if (UISplashPanel* s = self.Get()) s->OnCheckFailed(message);
            });
    });
}

// Tests the outcomes in a fixed order. An outdated installation package returns before resinfo is
// looked at, so no packages are fetched for it.
void UISplashPanel::OnCheckUpdate(const std::shared_ptr<JCheckUpdate>& answer) {
    first = false;
    JLog::I("检查更新成功：", Name);
    // Stored before any decision, so the configuration from the server is kept whichever way the
    // check turns out.
    GlobalGameData::Instance().GlobalConfigData = answer->config;
    if (answer->update && answer->update->checkupdate == 1) {
        ShowToast("安装包需要更新，请前往下载安装");
        return;
    }
    // A resinfo naming no archive at all would leave the update screen with nothing to
    // unpack and nothing to answer: it counts as no update.
    const auto& res = answer->resinfo;
    if (res && (res->res || res->dat || res->hdd)) {
        JLog::I("需要更新，进入资源下载", Name);
        auto data = std::make_shared<UIDownResPanelData>();
        data->UpdateInfo = answer->update;
        data->ResInfo = res;
        data->Type = UIDownResPanelData::TYPE_DOWNLOAD;
        // The splash is not closed here, because its ProcessMsg has to receive the
        // CheckUpdateAgain that UIDownResPanel sends after installing.
        UIManager::Open(UIDownResPanelData::PanelName, data, Eng::UILayer::Common, true);
        return;
    }
    JLog::I("不需要更新资源，进入主界面", Name);
    UIManager::Open(HOME_PANEL, nullptr, Eng::UILayer::Common);
    UIManager::Close(UIDownResPanelData::PanelName);
    Close();
}

// Looks for "host" anywhere in the message, case-sensitively. "unknown host" gives the network
// permission hint and its own text is dropped, while "timeout" is appended to the question.
std::string UISplashPanel::FailureText(const std::string& message) {
    if (message.find("host") != std::string::npos)
        return "检查更新失败，是否重试？（如果是MIUI系统，请检查是否允许了网络权限，打开应用设置->联网控制）";
    return "检查更新失败，是否重试？" + message;
}

// A retry goes through CheckUpdate from the beginning, so the installed versions are read again
// and not reused from the failed request.
void UISplashPanel::OnCheckFailed(const std::string& message) {
    JLog::E("检查更新失败：" + message, Name);
    Eng::Ref<UISplashPanel> self(this);
    ShowPopup([&](UIPopupCommonData& p) {
        p.Content = FailureText(message);
        p.ClickEmptyCanHide = false;
        p.BtnRightText = "重试";
        // The left button keeps its label and only closes the popup.
        p.ActionBtnRightClick = [self] {
            if (UISplashPanel* s = self.Get()) s->CheckUpdate();
        };
    });
}

// Kills the sequence before the loader is given back, so no fade is left running. Both members are
// tested because they are empty until PlaySequence has run.
void UISplashPanel::OnClose() {
    if (mSequence) Eng::TweenManager::Kill(node()->Name());
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
    UIIOCPanel::OnClose();
}

}  // namespace Qel
