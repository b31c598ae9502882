// A small UI scene for widget tests: a root canvas, the real event system, helpers
// that make nodes and feed taps and drags in UI units, and time stepped by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Time.h"
#if __has_include("engine/core/tween/Tween.h")
#include "engine/core/tween/Tween.h"
#define QEL_UI_TEST_TWEENS 1
#endif
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/layout/LayoutRebuilder.h"

namespace EngTest {

// Catches the pointer over its node's rect, like an image with raycastTarget.
class HitArea : public Eng::Component {
public:
    bool IsRaycastTarget() const override { return true; }
};

class UITestScene : public ::testing::Test {
protected:
    void SetUp() override {
        Eng::Time::Reset();
#ifdef QEL_UI_TEST_TWEENS
        Eng::TweenManager::KillAll();
#endif
    }
    void TearDown() override {
#ifdef QEL_UI_TEST_TWEENS
        Eng::TweenManager::KillAll();
#endif
        Eng::LayoutRebuilder::Clear();
        Eng::SceneTree::DestroyAll();
    }

    // A node under the common layer (or `parent`) centred at `pos` with `size`.
    Eng::Node* MakeNode(const std::string& name, Eng::Vec2 pos, Eng::Vec2 size, Eng::Node* parent = nullptr) {
        Eng::Node* n = Eng::Node::Create(name, parent ? parent : root.Layer(Eng::UILayer::Common));
        n->Transform().SetAnchoredPosition(pos);
        n->Transform().SetSizeDelta(size);
        return n;
    }

    // One frame of the loop's component, tween and layout passes, dt seconds long.
    void Frame(float dt = 1.0f / 60.0f) {
        Eng::Time::Advance(dt);
        Eng::SceneTree::Update();
#ifdef QEL_UI_TEST_TWEENS
        Eng::TweenManager::Update(Eng::Time::deltaTime(), Eng::Time::unscaledDeltaTime());
#endif
        Eng::SceneTree::LateUpdate();
        Eng::LayoutRebuilder::RebuildAll();
        Eng::SceneTree::FlushDestroyed();
    }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }

    Eng::Vec2 Screen(Eng::Vec2 ui) const {
        return root.UIToScreen(ui);
    }
    void Down(Eng::Vec2 ui) {
        events.PointerDown(0, Screen(ui));
    }
    void Move(Eng::Vec2 ui) {
        events.PointerMove(0, Screen(ui));
    }
    void Up(Eng::Vec2 ui) {
        events.PointerUp(0, Screen(ui));
    }
    void Tap(Eng::Vec2 ui) {
        Down(ui);
        Up(ui);
    }
    // Press at `from`, move in `steps` equal moves (one frame of dt each) to `to`,
    // and release there unless `release` is false.
    void Drag(Eng::Vec2 from, Eng::Vec2 to, int steps = 5, float dt = 1.0f / 60.0f, bool release = true) {
        Down(from);
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / steps;
            Move(Eng::Vec2{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            Frame(dt);
        }
        if (release) Up(to);
    }

    Eng::UIRoot root{1920, 1080};
    Eng::EventSystem events{root};
};

}  // namespace EngTest
