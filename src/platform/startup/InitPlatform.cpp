// Common::Platform::InitPlatform: registration, the packed configuration, the exit popup.
#include "src/platform/startup/InitPlatform.h"

#include "engine/core/Platform.h"
#include "engine/scene/Node.h"
#include "qel_build_settings.h"
#include "src/core/Ana.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIMsg.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/PackageReader.h"
#include "src/platform/bridge/Bridge.h"
#include "src/platform/login/TapLoginScript.h"

namespace Common::Platform {

namespace {
// Carries a request for the package configuration from message to answer. Awake filters by
// operating system, and Start registers the message. Each request then starts a file read, whose
// callback parses the text and gives the result to the subclass through OnPackedConfig. The
// subclass answers with SendDone, at once or after more work. A file that is missing, empty or
// unreadable leads to the exit popup instead, and no done message follows.
constexpr const char* TAG = "InitPlatform";
}

void InitPlatform::Awake() {
    if (!RunsOn(Eng::Platform::Get()->OSName())) {
        Destroy();
        // Returning here keeps the base Awake from running on a component that is about to be
        // removed.
        return;
    }
    Qel::UIElementExt::Awake();
}

void InitPlatform::Start() {
    // Removed for another platform: the removal waits for the frame's end, this must not.
    if (IsDestroyPending()) return;
    // The channel login must be listening before the first TapLogin can arrive.
    if (!node()->FindChild("TapLoginScript"))
        node()->CreateChild("TapLoginScript")->AddComponent<::Platform::Android::TapLoginScript>();
    Qel::JLog::I("开始执行：RegisterEvent：EventUI.InitPlatform", TAG);
    RegisterMsg(Qel::EventUI::InitPlatform);
    OnStarted();
}

void InitPlatform::ProcessMsg(int eventId, Qel::MsgBase&) {
    if (eventId == Qel::EventUI::InitPlatform) ReadPackedConfig();
}

void InitPlatform::ReadPackedConfig() {
    Qel::MsgResSingleFileInfo info;
    info.FileType = Qel::eFileType::Text;
    info.ReqInfo = {CONFIG_KEY, GlobalPath::GetAssetsPath(true) + "config.json"};
    // The result may arrive after this component is gone. The reference then tests false and the
    // callback drops the result without a popup.
    Eng::Ref<InitPlatform> self(this);
    info.SingleResCallBack = [self](std::pair<std::string, Qel::ResAsset> result) {
        if (!self) return;
        const auto text = result.second.As<std::string>();
        // One popup covers three failures: an empty result key, an asset that holds no string, and
        // an empty string.
        if (result.first.empty() || !text || text->empty()) {
            ShowExitPopup(CONFIG_MISSING);
            return;
        }
        auto packed = ParsePacked(*text);
        if (!packed) {
            ShowExitPopup(CONFIG_MISSING);
            return;
        }
        self->OnPackedConfig(packed);
    };
    RequestSingleFile(std::move(info));
}

std::shared_ptr<Qel::JPackConfigInfo> InitPlatform::ParsePacked(const std::string& cipherText) {
    // The reason for a failure goes to the log only; the caller sees just null.
    auto parsed = Qel::PackageReader::ParseConfig(cipherText);
    if (!parsed) {
        Qel::JLog::E("packed config.json cannot be read: " + parsed.error(), TAG);
        return nullptr;
    }
    return std::make_shared<Qel::JPackConfigInfo>(std::move(*parsed));
}

std::string InitPlatform::AnalyticsChannel(const std::string& subChannel) {
    // The comparison is exact: "" and "unknow" fall back to the build's channel, and other text
    // passes through unchanged.
    if (subChannel.empty() || subChannel == "unknow") return Qel::Constant::CHL();
    return subChannel;
}

void InitPlatform::InitAnalytics() {
    auto service = Qel::Ana::Service();
    // Having no analytics service is allowed, and the start-up goes on without it.
    if (!service) return;
    service->Init(BuildSettings::TAP_CLIENT_ID, AnalyticsChannel(::Platform::Bridge::GetSubChannel()),
                  Eng::Platform::Get()->AppVersionName());
}

void InitPlatform::ShowExitPopup(const std::string& content) {
    // This lambda borrows content by reference, so it has to run before the function returns. The
    // button's handler captures nothing and can run at any later time.
    Qel::ShowPopup([&](Qel::UIPopupCommonData& d) {
        d.Content = content;
        d.ClickEmptyCanHide = false;
        d.ShowBtnLeft = false;
        d.ActionBtnRightClick = [] {
            Qel::JLog::I("退出应用", TAG);
            Eng::Platform::Get()->Quit();
        };
    });
}

void InitPlatform::SendDone(std::shared_ptr<Qel::JPackConfigInfo> config) {
    Qel::UIMsg msg(Qel::EventUI::InitPlatformDone, std::move(config));
    Qel::MsgCenter::Instance().SendMsg(msg);
}

}  // namespace Common::Platform
