// ReadingTestScene: set-up of the reading-screen tests.
#include "tests/src/reading/ReadingTestScene.h"

#include "engine/media/MediaComponents.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "src/explore/InstallExplore.h"
#include "src/reading/PanelCont.h"
#include "src/reading/ReadingComponents.h"
#include "src/reading/eReadingState.h"

namespace QelTest {

// Prepares the state that every reading test starts from and hands out one shared panel. The base
// scene comes first, as the cache folder is built from its mData. Components are registered here
// because ReadPanel() later instantiates a template that uses them. The context, text speed and
// reading state are global, so each test sets them anew.
void ReadingTestScene::SetUp() {
    UITestScene::SetUp();
    Eng::RegisterMediaComponents();
    Qel::RegisterReadingComponents();
    Qel::InstallExplore();
    // As in every run without a window: a video opens within the frame it is asked for.
    Eng::VideoPlayer::SetDeterministic(true);
    ctx = std::make_shared<ReadingDataContext>();
    ctx->cacheDir = (mData / "CS" / "FilesCache").string() + "/";
    Qel::DataContext::Set(ctx);
    Qel::PanelCont::TextSpeed = 50;
    Qel::ReadingState::mReadState = Qel::eReadingState::Normal;
}

// The cached node is forgotten before its scene goes, and the data context is removed only after
// the scene is down.
void ReadingTestScene::TearDown() {
    mReadPanel = nullptr;
    Eng::VideoPlayer::SetDeterministic(false);
    UITestScene::TearDown();
    Qel::DataContext::Set(nullptr);
    Qel::ReadingState::mReadState = Qel::eReadingState::Normal;
}

// A failed template reports a test failure and gives null; nothing is cached then, so the next
// call tries again.
Eng::Node* ReadingTestScene::ReadPanel() {
    if (mReadPanel) return mReadPanel;
    auto made =
        Eng::TemplateLibrary::Instance().Instantiate("UIReadPanel", app->Root().Layer(Eng::UILayer::Common));
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    mReadPanel = made.ok() ? made.value() : nullptr;
    return mReadPanel;
}

}  // namespace QelTest
