// A test scene whose frame loop draws through the SDL backend's offscreen window, so a
// test reads back the frame a player would see. Wraps any of the game's test scenes.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"

namespace QelTest {

template <class Scene>
class OffscreenScene : public Scene {
protected:
    // Makes the offscreen window of `width` x `height` before the scene is set up; the
    // reason when there is no GL window to be had (the test then skips), else "".
    std::string OpenWindow(int width, int height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Eng::SdlBackendOptions o;
        o.interactive = false;
        o.width = width;
        o.height = height;
        auto made = Eng::SdlBackend::Create(o);
        if (!made.ok()) return "no SDL window with GL: " + made.error();
        mBackend = std::move(made.value());
        return "";
    }
    void TearDown() override {
        if (!mBackend && !this->app) return;  // skipped before the scene was set up
        Scene::TearDown();
    }
    std::unique_ptr<Eng::App> MakeApp() override {
        auto a = std::make_unique<Eng::App>();
        backend = mBackend.get();
        a->Root().SetScreenSize(backend->DrawableWidth(), backend->DrawableHeight());
        a->SetBackend(std::move(mBackend));
        return a;
    }

    Eng::SdlBackend* backend = nullptr;  // the window the app draws into

private:
    std::unique_ptr<Eng::SdlBackend> mBackend;  // until the app takes it
};

}  // namespace QelTest
