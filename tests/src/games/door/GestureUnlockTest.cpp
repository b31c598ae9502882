// The pattern lock: the numbers a drawn path records (the middle point filled in only
// across a row), the press and release told to the listener, and the clear after release.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/Image.h"
#include "src/games/lock/GestureUnlockManager.h"
#include "tests/src/games/door/GamesTestScene.h"

namespace QelTest {
namespace {

class GestureUnlockTest : public GamesTestScene {
protected:
    void SetUp() override {
        GamesTestScene::SetUp();
        Eng::Node* grid = Eng::Node::Create("Grid", app->Root().Layer(Eng::UILayer::Common));
        grid->Transform().SetSizeDelta({600, 600});
        std::vector<Eng::Node*> points;
        for (int i = 0; i < 9; ++i) {
            Eng::Node* p = grid->CreateChild("Point" + std::to_string(i + 1));
            p->Transform().SetSizeDelta({80, 80});
            p->Transform().SetAnchoredPosition(Centre(i + 1));
            p->AddComponent<Eng::Image>();
            points.push_back(p);
        }
        lock = Qel::GestureUnlockManager::Create(Eng::Color{1, 0, 0, 1}, 1.5f);
        ASSERT_NE(lock, nullptr);
        lock->SetPassButton(points);
        lock->SetOnDragListener([this](bool isDrag, const std::vector<int>& numbers) {
            calls.push_back({isDrag, numbers});
        });
        Step();
    }
    static Eng::Vec2 Centre(int number) {
        const int i = number - 1;
        return {-200.0f + 200.0f * (i % 3), 200.0f - 200.0f * (i / 3)};
    }
    // Presses on the first point, moves straight to each next one in 10 frames, releases.
    void Draw(std::vector<int> path) {
        Press(Centre(path[0]));
        Eng::Vec2 at = Centre(path[0]);
        for (size_t k = 1; k < path.size(); ++k) {
            const Eng::Vec2 to = Centre(path[k]);
            for (int f = 1; f <= 10; ++f)
                MoveTo({at.x + (to.x - at.x) * f / 10.0f, at.y + (to.y - at.y) * f / 10.0f});
            at = to;
        }
        drawn = lock->GetCurrPass();
        Release(at);
    }
    struct Call {
        bool isDrag;
        std::vector<int> numbers;
    };
    Qel::GestureUnlockManager* lock = nullptr;
    std::vector<Call> calls;
    std::vector<int> drawn;
};

TEST_F(GestureUnlockTest, TheMiddlePointIsFilledInOnlyAcrossARow) {
    // A straight pointer move from 1 to 3 passes over 2 anyway; the fill-in rule shows
    // when the points are entered one by one, as the lock's enter handlers do.
    struct Direct {
        std::vector<int> points;
        std::vector<int> expected;
    } cases[] = {{{1, 3}, {1, 2, 3}},    {{3, 1}, {3, 2, 1}},    {{1, 9}, {1, 9}},
                 {{1, 7}, {1, 7}},       {{4, 6, 5}, {4, 5, 6}}, {{2, 3, 1}, {2, 3, 1}},
                 {{7, 9, 8}, {7, 8, 9}}, {{4, 2}, {4, 2}},       {{6, 8}, {6, 8}}};
    for (const Direct& c : cases) {
        Press(Centre(c.points[0]));
        for (size_t k = 1; k < c.points.size(); ++k)
            lock->AddSelectPoint(lock->lstPoints[c.points[k] - 1].Get());
        EXPECT_EQ(lock->GetCurrPass(), c.expected) << "path starting at " << c.points[0];
        Release(Centre(c.points.back()));
        ASSERT_FALSE(calls.empty());
        EXPECT_FALSE(calls.back().isDrag);
        EXPECT_EQ(calls.back().numbers, c.expected);
        Step();
        EXPECT_TRUE(lock->GetCurrPass().empty()) << "cleared once released";
    }
}

TEST_F(GestureUnlockTest, ADrawnPathIsToldOnPressAndOnRelease) {
    Draw({5, 7, 8, 9});
    EXPECT_EQ(drawn, (std::vector<int>{5, 7, 8, 9}));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].isDrag);
    EXPECT_FALSE(calls[1].isDrag);
    EXPECT_EQ(calls[1].numbers, (std::vector<int>{5, 7, 8, 9}));
    EXPECT_EQ(lock->color, (Eng::Color{1, 0, 0, 1}));
}

TEST_F(GestureUnlockTest, APressOutsideEveryPointTellsNoReleaseAndDrawsNothing) {
    Press({700, -450});
    MoveTo({720, -460});
    EXPECT_TRUE(lock->GetCurrPass().empty());
    EXPECT_TRUE(lock->isPressing);
    Release({720, -460});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].isDrag);
    EXPECT_FALSE(lock->isPressing);
    EXPECT_EQ(lock->GetMesh().QuadCount(), 0);
}

TEST_F(GestureUnlockTest, LinesJoinThePathAndFollowThePointer) {
    Press(Centre(1));
    MoveTo(Centre(5));
    MoveTo({50, -50});
    // 1-5 and the loose end from the pointer.
    EXPECT_EQ(lock->GetCurrPass(), (std::vector<int>{1, 5}));
    EXPECT_EQ(lock->GetMesh().QuadCount(), 2);
    Release({50, -50});
}

}  // namespace
}  // namespace QelTest
