// A headless game frame for the shared screens: temporary data and assets directories,
// the real App loop, a panel manager over the repository's templates, the resource
// framework and the shared screens installed, and every log line captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/Math.h"
#include "engine/scene/panels/PanelManager.h"

namespace Eng {
class Node;
class Text;
}  // namespace Eng

namespace QelTest {

class UITestScene : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The app; tests of the renderer replace it before calling UITestScene::SetUp.
    virtual std::unique_ptr<Eng::App> MakeApp() { return std::make_unique<Eng::App>(); }

    void Step(int frames = 1) { app->Step(frames); }
    void RunFor(float seconds) { app->RunFor(seconds); }
    // Taps the centre of `node` through the event system; false when something covers it.
    bool Tap(Eng::Node* node);
    // Presses and releases at a screen pixel (top-left origin).
    void TapScreen(Eng::Vec2 pixel);

    // Log lines captured so far, and whether one contains `text`.
    bool Logged(const std::string& text);
    int CountLogged(const std::string& text);
    // Every line captured so far.
    std::vector<std::string> LoggedLines();

    // A small PNG of one colour written under the downloaded files cache / the assets.
    std::filesystem::path WriteDownloadedPng(const std::string& relative, int w, int h);
    std::filesystem::path WriteBuiltinPng(const std::string& relative, int w, int h);

    // The text of the Text at `path` under `node` ("" when missing).
    static std::string TextOf(Eng::Node* node, const std::string& path);

    std::filesystem::path mRoot, mData, mAssets;  // this test's temporary directories
    std::unique_ptr<Eng::App> app;
    std::unique_ptr<Eng::PanelManager> panels;

private:
    std::mutex mLogMutex;             // the sink may run on workers
    std::vector<std::string> mLines;  // captured lines
};

}  // namespace QelTest
