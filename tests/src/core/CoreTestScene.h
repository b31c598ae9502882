// A headless game frame for the core tests: the real App loop (fixed 1/60 s clock), a
// panel manager over its UI root, and the process-wide message centre, bus, container
// and toast reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/app/App.h"
#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/panels/PanelManager.h"
#include "src/core/EventBus.h"
#include "src/core/IToastService.h"
#include "src/core/JLog.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"

namespace QelTest {

class CoreTestScene : public ::testing::Test {
protected:
    void SetUp() override {
        Eng::Time::Reset();
        Eng::TweenManager::KillAll();
        Qel::MsgCenter::Instance().Reset();
        Qel::EventBus::Instance().Reset();
        Qel::MainContainer::ClearRegistrationsForTests();
        Qel::MainContainer::Instance().ResetForTests();
        Qel::IToastService::Install(nullptr);
        Qel::JLog::OpenLog = false;
        app = std::make_unique<Eng::App>();
        panels = std::make_unique<Eng::PanelManager>(app->Root());
    }
    void TearDown() override {
        panels.reset();
        Eng::TweenManager::KillAll();
        Eng::SceneTree::DestroyAll();
        app.reset();
        Qel::MsgCenter::Instance().Reset();
        Qel::EventBus::Instance().Reset();
        Qel::MainContainer::ClearRegistrationsForTests();
        Qel::MainContainer::Instance().ResetForTests();
        Qel::IToastService::Install(nullptr);
        Qel::JLog::OpenLog = false;
    }

    void Step(int frames = 1) { app->Step(frames); }

    std::unique_ptr<Eng::App> app;
    std::unique_ptr<Eng::PanelManager> panels;
};

}  // namespace QelTest
