// UIDragPanel: drag positions arrive in the panel's local coordinates.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/events/EventSystem.h"
#include "src/core/UIDragPanel.h"
#include "src/core/UIManager.h"
#include "tests/src/core/CoreTestScene.h"

namespace {

using namespace Qel;

// Catches the pointer over its node's rect.
class HitArea : public Eng::Component {
public:
    bool IsRaycastTarget() const override { return true; }
};

class UITrackPanel : public UIDragPanel {
public:
    static constexpr const char* Name = "UITrackPanel";
    std::vector<Eng::Vec2> moves;  // positions given to OnDrag
    void OnInit(std::shared_ptr<Eng::UIPanelData>) override { node()->AddComponent<HitArea>(); }
    using UIDragPanel::OnDrag;
    void OnDrag(Eng::Vec2 position) override { moves.push_back(position); }
};

class DragPanelTest : public QelTest::CoreTestScene {
protected:
    void SetUp() override {
        CoreTestScene::SetUp();
        UIManager::Register<UITrackPanel>();
    }
    void Feed(void (Eng::EventSystem::*fn)(int, Eng::Vec2), Eng::Vec2 ui) {
        (app->Events().*fn)(0, app->Root().UIToScreen(ui));
    }
};

TEST_F(DragPanelTest, DragPositionsAreLocalToThePanel) {
    auto* p = UIManager::Open<UITrackPanel>();
    ASSERT_NE(p, nullptr);
    // Shift the panel 100 units right: local x is world x - 100.
    p->node()->Transform().SetAnchoredPosition({100, 0});
    EXPECT_FLOAT_EQ(p->mScreenHeight, 1080.0f);

    Feed(&Eng::EventSystem::PointerDown, {0, 0});
    Feed(&Eng::EventSystem::PointerMove, {60, 20});
    Feed(&Eng::EventSystem::PointerMove, {160, 40});
    Feed(&Eng::EventSystem::PointerUp, {160, 40});

    ASSERT_FALSE(p->moves.empty());
    EXPECT_NEAR(p->moves.back().x, 60, 0.01f);
    EXPECT_NEAR(p->moves.back().y, 40, 0.01f);
    // The drag began somewhere between the press and the first move, in local units.
    EXPECT_GE(p->mBeginPos.x, -100.01f);
    EXPECT_LE(p->mBeginPos.x, -39.99f);
}

}  // namespace
