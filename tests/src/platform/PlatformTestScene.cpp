// PlatformTestScene: set-up of the platform tests.
#include "tests/src/platform/PlatformTestScene.h"

#include "engine/core/Platform.h"
#include "engine/io/KeyValueStore.h"
#include "engine/scene/Node.h"
#include "src/core/Ana.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GromoreUtils.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/StartupHooks.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/core/panels/IReadPanoramaMode.h"
#include "src/data/IDataContext.h"
#include "src/data/JPackConfigInfo.h"
#include "src/platform/InstallPlatform.h"
#include "src/platform/bridge/Bridge.h"
#include "src/platform/sdk/PlatformSdk.h"
#include "src/platform/startup/InitPCPlatform.h"
#include "src/ui/popups/UIToast.h"
#include "tests/engine/io/TempDir.h"

namespace QelTest {

// Builds and takes down the fixture the platform tests run in, and implements the recorders it
// plugs in. SetUp empties the store, resets process-wide state, puts in fakes for the Java side
// and the credentials, installs the platform layer, then adds the analytics recorder and the
// message counter. TearDown takes them out of the same global slots. The fixture keeps its own
// shared pointers, so a test reads the recorders directly.
void RecordingAnalytics::OnEvent(const std::string& name, const Qel::AnaProperties& properties) {
    Event e{name, {}, std::this_thread::get_id()};
    for (const auto& [k, v] : properties)
        e.properties[k] = std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                 : std::to_string(std::get<int>(v));
    // The event is complete before the lock is taken, so the mutex covers just the append. The
    // thread id above is that of the reporting thread.
    std::lock_guard lock(mutex);
    events.push_back(std::move(e));
}

void MsgCounter::ProcessMsg(int eventId, Qel::MsgBase& msg) {
    ++counts[eventId];
    // The count goes up for each message, but a payload is kept only when a UIMsg carries a
    // shared_ptr to JPackConfigInfo.
    if (auto* ui = dynamic_cast<Qel::UIMsg*>(&msg))
        if (auto* p = ui->DataAs<std::shared_ptr<Qel::JPackConfigInfo>>()) data.push_back(*p);
}

void PlatformTestScene::SetUp() {
    UITestScene::SetUp();
    // One store per test process (removed at exit), emptied for each test.
    static Eng::Test::TempDir storeDir("platform-prefs");
    Eng::KeyValueStore::SetDefaultPath(storeDir.path() / "prefs.sqlite3");
    Eng::KeyValueStore::Instance().DeleteAll();
    (void)Eng::KeyValueStore::Instance().Save();
    Qel::GlobalGameData::ResetForTests();
    Qel::GlobalGameData::InstallDataContext();  // stored records reach the store
    Eng::Platform::Set(nullptr);
    Platform::Bridge::ResetForTests();
    Common::Platform::InitPCPlatform::ResetForTests();
    java = std::make_shared<RecordingJava>();
    // Both fakes go in before InstallPlatform, so they are in place while it runs.
    Platform::IJavaCalls::Install(java);
    credentials = std::make_shared<MemoryCredentialStore>();
    Platform::ICredentialStore::Install(credentials);
    Platform::InstallPlatform();
    analytics = std::make_shared<RecordingAnalytics>();
    Qel::Ana::SetService(analytics);
    counter = std::make_shared<MsgCounter>();
    using Qel::EventUI;
    // The raw pointer is the key TearDown passes to UnRegisterAll. An id missing from this list is
    // not counted here, so Count would stay 0 for it.
    Qel::MsgCenter::Instance().RegisterMsg(
        counter.get(),
        {EventUI::InitPlatformDone, EventUI::UILoginSuc, EventUI::UIShowLogin, EventUI::UIAntiSuc,
         EventUI::UINextContClick, EventUI::SteamLogin, EventUI::TapLogin},
        counter);
}

void PlatformTestScene::TearDown() {
    Qel::MsgCenter::Instance().UnRegisterAll(counter.get());
    Qel::GromoreUtils::Install(nullptr);
    Qel::IReadPanoramaMode::Install(nullptr);
    Platform::PlatformSdk::Get() = {};
    Qel::Ana::SetService(nullptr);
    Platform::IJavaCalls::Install(nullptr);
    Platform::ICredentialStore::Install(nullptr);
    UITestScene::TearDown();
    // The data context goes after the base scene, which may still use it while closing.
    Qel::DataContext::Set(nullptr);
    Platform::Bridge::ResetForTests();
    Qel::StartupHooks::Get().CreateBridge = nullptr;
    Eng::Platform::Set(nullptr);
}

std::string PlatformTestScene::ToastText() {
    auto* toast = Qel::UIManager::GetPanel<Qel::UIToast>();
    return toast ? TextOf(toast->node(), "TvContent") : "";
}

}  // namespace QelTest
