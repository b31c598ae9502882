// UITestScene: shared set-up of the shared-screen tests.
#include "tests/src/ui/UITestScene.h"

#include <fstream>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/effects/ScreenBlur.h"
#include "engine/io/Files.h"
#include "engine/io/Http.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"
#include "src/core/EventBus.h"
#include "src/core/GlobalPath.h"
#include "src/core/IToastService.h"
#include "src/core/JLog.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/StartupHooks.h"
#include "src/core/shell/IPanelResLoader.h"
#include "src/res/InstallResourceFramework.h"
#include "src/res/framework/ResFactory.h"
#include "src/res/framework/ResMgr.h"
#include "src/ui/InstallShellUI.h"

namespace QelTest {

namespace {
// Gives each test a fresh game inside one process: its own temporary folders, an app with a panel
// manager, the resource framework and the shared screens. SetUp and TearDown both call this reset,
// because tweens, message listeners, registrations and services live in process-wide objects and
// would otherwise leak from test to test. SetUp clears first and installs afterwards, while
// TearDown stops background work before it takes the scene apart. The remaining helpers tap nodes,
// search the captured log, write pictures and read texts.
void ResetProcessState() {
    Eng::TweenManager::KillAll();
    Eng::ScreenBlur::Disable();
    Qel::MsgCenter::Instance().Reset();
    Qel::EventBus::Instance().Reset();
    Qel::MainContainer::ClearRegistrationsForTests();
    Qel::MainContainer::Instance().ResetForTests();
    Qel::IToastService::Install(nullptr);
    Qel::IPanelResLoader::InstallFactory(nullptr);
}
}  // namespace

void UITestScene::SetUp() {
    std::random_device rd;
    // The random number gives each test its own folder, so runs side by side do not share files.
    mRoot = std::filesystem::temp_directory_path() / ("qel_ui_" + std::to_string(rd()));
    mData = mRoot / "data";
    mAssets = mRoot / "assets";
    std::filesystem::create_directories(mData);
    std::filesystem::create_directories(mAssets);
    GlobalPath::InitPath(mData.string(), mAssets.string());
    Qel::JLog::OpenLog = true;
    Eng::Log::SetSink(
        [this](Eng::LogLevel, std::string_view line) {
            // Lines may come from worker threads while the test reads them, so both sides take the
            // lock.
            std::lock_guard lock(mLogMutex);
            mLines.emplace_back(line);
        },
        false);
    Eng::Time::Reset();
    // Has to come before the installs below, because it also clears the toast service and the
    // panel loader factory.
    ResetProcessState();
    Eng::RegisterSceneComponents();
    Eng::RegisterUIComponents();
    auto& templates = Eng::TemplateLibrary::Instance();
    templates.ClearFolders();
    // Templates come from the repository although the assets path points to an empty folder, so
    // the tests use the real screen layouts.
    templates.AddFolder(std::filesystem::path(QEL_SOURCE_DIR) / "assets" / "templates");
    templates.ClearCache();
    // MakeApp is virtual, so a derived scene can supply an app with another backend. The panel
    // manager is built on this app's root and therefore comes second.
    app = MakeApp();
    panels = std::make_unique<Eng::PanelManager>(app->Root(), &templates);
    Qel::ResMgr::Instance().ResetForTests();
    // Empties the factory so that the creators registered below are the ones in use.
    Qel::ResFactory::ClearForTests();
    Qel::InstallResourceFramework();
    auto& hooks = Qel::StartupHooks::Get();
    for (const char* tag : {"spine", "text", "audioclip", "texture"}) hooks.RegisterResourceCreator(tag);
    hooks.InitResourceFramework();
    Qel::InstallShellUI();
}

void UITestScene::TearDown() {
    Eng::HttpClient::Instance().CancelAll();
    Eng::ThreadPool::Instance().WaitIdle(5);
    // The order matters: requests are cancelled, running jobs get a limited time to finish, and
    // then whatever they queued is dropped. Cleared any earlier, the queue could fill again with
    // callbacks for a scene that is gone.
    Eng::MainThreadQueue::Clear();
    // The panel manager works on the app's root, so it goes before the app.
    panels.reset();
    Eng::TweenManager::KillAll();
    Eng::SceneTree::DestroyAll();
    app.reset();
    Qel::ResMgr::Instance().ResetForTests();
    ResetProcessState();
    Eng::TemplateLibrary::Instance().ClearFolders();
    // The sink holds a pointer to this scene and must be removed before the scene dies. Doing it
    // this late still captures lines logged during the teardown.
    Eng::Log::SetSink(nullptr);
    Qel::JLog::OpenLog = false;
    std::error_code ec;
    // The error code form does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(mRoot, ec);
}

bool UITestScene::Tap(Eng::Node* node) {
    return app->Events().Tap(node);
}

// Presses and releases at a pixel instead of on a chosen node, so whatever lies on top there takes
// the tap.
void UITestScene::TapScreen(Eng::Vec2 pixel) {
    app->Events().PointerDown(0, pixel);
    app->Events().PointerUp(0, pixel);
}

bool UITestScene::Logged(const std::string& text) {
    return CountLogged(text) > 0;
}

std::vector<std::string> UITestScene::LoggedLines() {
    // Hands out a copy made under the lock, so the caller can walk through it while new lines
    // arrive.
    std::lock_guard lock(mLogMutex);
    return mLines;
}

int UITestScene::CountLogged(const std::string& text) {
    std::lock_guard lock(mLogMutex);
    int n = 0;
    // Matches part of a line and counts lines, so a text found twice in one line adds 1.
    for (const std::string& line : mLines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

namespace {
std::filesystem::path WritePng(const std::filesystem::path& file, int w, int h) {
    // Names such as "pic/a.png" need their folder made first.
    std::filesystem::create_directories(file.parent_path());
    Eng::Texture tex(w, h);
    tex.Fill(Eng::Color{0.8f, 0.1f, 0.1f, 1});
    EXPECT_TRUE(tex.SavePng(file).ok());
    return file;
}
}  // namespace

std::filesystem::path UITestScene::WriteDownloadedPng(const std::string& relative, int w, int h) {
    // With "pic/a.png" this writes data/CS/FilesCache/pic/a.png in the test's folder, where the
    // loader finds downloaded files.
    return WritePng(mData / "CS" / "FilesCache" / relative, w, h);
}

std::filesystem::path UITestScene::WriteBuiltinPng(const std::string& relative, int w, int h) {
    return WritePng(mAssets / relative, w, h);
}

std::string UITestScene::TextOf(Eng::Node* node, const std::string& path) {
    // A null node, an unknown path and a node without a text all give "", the same as a text that
    // is empty.
    auto* t = node ? node->Find<Eng::Text>(path) : nullptr;
    return t ? t->GetText() : "";
}

}  // namespace QelTest
