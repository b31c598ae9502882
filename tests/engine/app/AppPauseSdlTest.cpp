// The SDL window backend reports the application's pause and resume: minimised or out of
// focus pauses, restored or focused again resumes (offscreen driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
#include "engine/core/Time.h"

namespace {

class AppPauseSdlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
    void SetUp() override {
        Eng::Time::Reset();
        Eng::SdlBackendOptions options;
        options.interactive = false;
        options.width = 320;
        options.height = 180;
        auto created = Eng::SdlBackend::Create(options);
        if (!created.ok()) GTEST_SKIP() << "no SDL window with GL: " << created.error();
        app = std::make_unique<Eng::App>();
        app->SetBackend(std::move(created.value()));
        app->AddPauseListener([this](bool paused) { told.push_back(paused); });
    }
    void TearDown() override { app.reset(); }
    static void Window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    std::unique_ptr<Eng::App> app;
    std::vector<bool> told;
};

TEST_F(AppPauseSdlTest, WindowEventsPauseAndResumeTheApp) {
    app->Step(1);
    told.clear();  // whatever the offscreen window reported when it was made
    app->SetPaused(false);
    told.clear();

    Window(SDL_WINDOWEVENT_MINIMIZED);
    app->Step(1);
    EXPECT_TRUE(app->IsPaused());
    Window(SDL_WINDOWEVENT_RESTORED);
    app->Step(1);
    EXPECT_FALSE(app->IsPaused());
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_MINIMIZED);  // both in one frame: one pause
    app->Step(1);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    app->Step(1);
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
