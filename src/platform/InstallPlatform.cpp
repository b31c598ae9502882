// InstallPlatform: the platform layer's start-up.
#include "src/platform/InstallPlatform.h"

#include <memory>

#include "engine/scene/Node.h"
#include "engine/scene/SceneTree.h"
#include "src/core/Ana.h"
#include "src/core/GromoreUtils.h"
#include "src/core/MainContainer.h"
#include "src/core/StartupHooks.h"
#include "src/core/UIManager.h"
#include "src/net/Api.h"
#include "src/platform/ads/GromoreAds.h"
#include "src/platform/bridge/BridgeInfo.h"
#include "src/platform/bridge/BridgeVantro.h"
#include "src/platform/bridge/PlatformLinks.h"
#include "src/platform/desktop/DesktopAnalytics.h"
#include "src/platform/desktop/DesktopAntiAddiction.h"
#include "src/platform/desktop/DesktopRewardVideoSdk.h"
#include "src/platform/desktop/DesktopTapLogin.h"
#include "src/platform/desktop/DesktopTapSdk.h"
#include "src/platform/desktop/UIAdPanel.h"
#include "src/platform/desktop/UIDevLoginPanel.h"
#include "src/platform/login/PlatformAccount.h"
#include "src/platform/login/UILoginPanel.h"
#include "src/platform/sdk/PlatformSdk.h"
#include "src/platform/startup/InitAndroidPlatform.h"
#include "src/platform/startup/InitPCPlatform.h"

namespace Platform {

namespace {
// Wires the platform layer into the game: panels, SDK objects, ads, analytics, container services
// and start-up hooks. InstallPlatform only prepares these; the bridge and the start-up node are
// created when the CreateBridge hook runs CreatePlatformObjects. Later start-up code reaches the
// settings in Api through the other two hooks.
constexpr const char* STARTUP_OBJECT = "PlatformStartup";
}

// Can be called again: the scene roots are searched by name, and a live start-up node ends the
// call before a second one is made. A node already waiting for destruction does not count, so it
// gets a replacement. BridgeVantro::Create comes before that search and therefore runs on every
// call.
void CreatePlatformObjects() {
    BridgeVantro::Create();
    for (Eng::Node* root : Eng::SceneTree::Roots())
        if (root && root->Name() == STARTUP_OBJECT && !root->IsDestroyPending()) return;
    // Each start-up removes itself unless it belongs to this platform.
    Eng::Node* startup = Eng::Node::Create(STARTUP_OBJECT);
    startup->AddComponent<Common::Platform::InitAndroidPlatform>();
    startup->AddComponent<Common::Platform::InitPCPlatform>();
}

void InstallPlatform(const InstallOptions& options) {
    // Set on the class because this function creates no InitPCPlatform; the component is added
    // later, in CreatePlatformObjects.
    Common::Platform::InitPCPlatform::ApplyWindowMode = options.interactiveWindow;
    Qel::UIManager::Register<UILoginPanel>();
    Qel::UIManager::Register<UIDevLoginPanel>();
    Qel::UIManager::Register<UIAdPanel>();

    auto& sdk = PlatformSdk::Get();
    sdk.Sdk = std::make_shared<DesktopTapSdk>();
    sdk.Login = std::make_shared<DesktopTapLogin>();
    sdk.AntiAddiction = std::make_shared<DesktopAntiAddiction>();
    // Kept in a local because two owners need the same object: PlatformSdk holds it as
    // RewardVideo, and GromoreAds receives it below. Creating a second one would give them
    // separate state.
    auto video = std::make_shared<DesktopRewardVideoSdk>();
    sdk.RewardVideo = video;

    Qel::GromoreUtils::Install(std::make_shared<GromoreAds>(video));
    // Events sent through Ana before this line are dropped, since its slot is still null.
    Qel::Ana::SetService(std::make_shared<DesktopAnalytics>());
    // The object is made inside the lambda, so it exists only once the container runs the
    // registration. Until IBridgeInfo is registered, requests carry an empty sub-channel and
    // version code.
    Qel::MainContainer::AddRegistration(
        [](Qel::MainContainer& c) { c.RegisterInstance<Qel::IBridgeInfo>(std::make_shared<BridgeInfo>()); });
    // The home screen's login gate: channel login, anti-addiction check, logout.
    Qel::MainContainer::AddRegistration([](Qel::MainContainer& c) {
        c.RegisterInstance<Qel::IPlatformAccount>(std::make_shared<PlatformAccount>());
    });
    // The settings screen's links and window mode.
    Qel::MainContainer::AddRegistration([](Qel::MainContainer& c) {
        c.RegisterInstance<Qel::IPlatformLinks>(std::make_shared<PlatformLinks>());
    });

    auto& hooks = Qel::StartupHooks::Get();
    hooks.CreateBridge = [] { CreatePlatformObjects(); };
    // GetCommonPara reads Api::LineID afresh for each attempt, so the value applies from the next
    // attempt on: after SetLineId(30), the query changes from "lineid=28", the default, to
    // "lineid=30". DebugMode works the same way.
    hooks.SetLineId = [](int lineId) { Qel::Api::LineID = lineId; };
    hooks.SetDebugMode = [](int debugMode) { Qel::Api::DebugMode = debugMode; };
}

}  // namespace Platform
