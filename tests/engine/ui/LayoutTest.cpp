// Layout groups, grids, the content-size fitter and the recycling list against
// hand-computed positions.
#include "UITestScene.h"
#include "engine/ui/Text.h"
#include "engine/ui/layout/ContentSizeFitter.h"
#include "engine/ui/layout/GridLayoutGroup.h"
#include "engine/ui/layout/HorizontalLayoutGroup.h"
#include "engine/ui/layout/VerticalLayoutGroup.h"
#include "engine/ui/scroll/RecyclingListView.h"
#include "engine/ui/scroll/ScrollRect.h"

namespace {

using namespace Eng;

// Helpers for checking layouts against positions worked out by hand. Groups are centred on the
// origin with y pointing up, so a 500 x 100 group has its left edge at -250 and its top at 50.
// Tests add children, run the layout either at once or through a frame, and then compare the
// children's centres and sizes.
class LayoutTest : public EngTest::UITestScene {
protected:
    // Centre of a child's rect in its parent's space.
    static Vec2 Centre(Node* child) {
        // The local position is where the pivot sits and the rect is relative to the pivot, so
        // their sum is the centre wherever the pivot is.
        const Vec3 p = child->Transform().LocalPosition();
        const Vec2 c = child->Transform().GetRect().Center();
        return Vec2{p.x + c.x, p.y + c.y};
    }
    // Children are laid out in the order they are made, so the index in the returned list is also
    // the place in the row, column or grid.
    std::vector<Node*> Children(Node* parent, int count, Vec2 size) {
        std::vector<Node*> out;
        for (int i = 0; i < count; ++i)
            out.push_back(MakeNode("c" + std::to_string(i), Vec2{0, 0}, size, parent));
        return out;
    }
};

struct RowCase {
    const char* name;           // what the case shows
    bool vertical;              // column instead of row
    Vec2 parentSize;            // group rect
    // The cases list left, right, top, bottom: {10, 0, 5, 0} moves a row 10 from the left and 5
    // down from the top.
    Padding padding;            // group padding
    float spacing;              // between children
    TextAnchor alignment;       // child alignment
    bool controlWidth;          // group sets widths
    bool expandWidth;           // and hands out the spare width
    std::vector<Vec2> centres;  // expected child centres
    float width;                // expected width of each child
};

TEST_F(LayoutTest, RowsAndColumnsPlaceChildrenAsComputedByHand) {
    // Upper left: -250 + 10 + 50 = -190, then steps of 120. Middle centre: the children take 340
    // of the 490 inside the padding, so half of the spare 150 moves the first centre to -115;
    // vertically, half of the spare 45 gives 50 - 5 - 22.5 - 25 = -2.5. The column starts at 150 -
    // 10 - 25 = 115 and steps by 60.
    const RowCase cases[] = {
        {"row upper left",
         false,
         {500, 100},
         {10, 0, 5, 0},
         20,
         TextAnchor::UpperLeft,
         false,
         false,
         {{-190, 20}, {-70, 20}, {50, 20}},
         100},
        {"row middle centre",
         false,
         {500, 100},
         {10, 0, 5, 0},
         20,
         TextAnchor::MiddleCenter,
         false,
         false,
         {{-115, -2.5f}, {5, -2.5f}, {125, -2.5f}},
         100},
        {"row controls and expands widths",
         false,
         {500, 100},
         {},
         0,
         TextAnchor::UpperLeft,
         true,
         true,
         {{-500.0f / 3, 25}, {0, 25}, {500.0f / 3, 25}},
         500.0f / 3},
        {"column upper centre",
         true,
         {300, 300},
         {0, 0, 10, 0},
         10,
         TextAnchor::UpperCenter,
         false,
         false,
         {{0, 115}, {0, 55}, {0, -5}},
         100},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = MakeNode("group", Vec2{0, 0}, c.parentSize);
        HorizontalOrVerticalLayoutGroup* g = nullptr;
        if (c.vertical)
            g = parent->AddComponent<VerticalLayoutGroup>();
        else
            g = parent->AddComponent<HorizontalLayoutGroup>();
        g->padding = c.padding;
        g->spacing = c.spacing;
        g->childAlignment = c.alignment;
        g->childControlWidth = c.controlWidth;
        g->childForceExpandWidth = c.expandWidth;
        // Heights stay at the children's own 50 in every case; the expected y values are computed
        // from that.
        g->childControlHeight = false;
        g->childForceExpandHeight = false;
        auto kids = Children(parent, 3, Vec2{100, 50});
        // Lays the group out now, so the positions can be read without running a frame.
        LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(Centre(kids[i]).x, c.centres[i].x, 0.01) << i;
            EXPECT_NEAR(Centre(kids[i]).y, c.centres[i].y, 0.01) << i;
            EXPECT_NEAR(kids[i]->Transform().Size().x, c.width, 0.01) << i;
        }
        parent->DestroyImmediate();
    }
}

TEST_F(LayoutTest, GridFixedCentredAndStretchedCells) {
    struct GridCase {
        const char* name;
        GridLayoutGroup::CellFit fit;
        bool centre;
        // Five cells in three columns leave two in the second row. Centring shifts that row by
        // half the missing cell, 50, within the 300-wide block of columns: -150 becomes -100. It
        // is not centred in the 400-wide parent, which would give -50.
        float secondRowFirstX;  // centre x of child 3 (first of the short row)
        float cellWidth;
    };
    const GridCase cases[] = {
        {"fixed", GridLayoutGroup::CellFit::Fixed, false, -150, 100},
        {"centred short row", GridLayoutGroup::CellFit::Fixed, true, -100, 100},
        {"stretched", GridLayoutGroup::CellFit::Stretch, false, -200 + 200.0f / 3, 400.0f / 3},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = MakeNode("grid", Vec2{0, 0}, Vec2{400, 400});
        auto* g = parent->AddComponent<GridLayoutGroup>();
        g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        g->constraintCount = 3;
        g->cellSize = Vec2{100, 100};
        g->cellFit = c.fit;
        g->centerPartialLine = c.centre;
        auto kids = Children(parent, 5, Vec2{10, 10});
        LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
        EXPECT_NEAR(Centre(kids[0]).x, -200 + c.cellWidth / 2, 0.01);
        EXPECT_NEAR(Centre(kids[0]).y, 150, 0.01);
        // The third column's centre is 2.5 cells from the left edge: 50 with cells of 100, about
        // 133.3 with stretched ones.
        EXPECT_NEAR(Centre(kids[2]).x, -200 + c.cellWidth * 2.5f, 0.01);
        EXPECT_NEAR(Centre(kids[3]).x, c.secondRowFirstX, 0.01);
        // Holds for the stretched case too: stretching changes only the width, so rows stay 100
        // high.
        EXPECT_NEAR(Centre(kids[3]).y, 50, 0.01);
        EXPECT_NEAR(kids[4]->Transform().Size().x, c.cellWidth, 0.01);
        parent->DestroyImmediate();
    }
}

TEST_F(LayoutTest, ContentSizeFitterTakesTheGroupsPreferredHeight) {
    // Starts far too low at 10, so the expected height can only come from the fitter.
    Node* parent = MakeNode("list", Vec2{0, 0}, Vec2{300, 10});
    auto* g = parent->AddComponent<VerticalLayoutGroup>();
    g->padding = Padding{0, 0, 5, 5};
    g->spacing = 10;
    g->childControlHeight = false;
    g->childForceExpandHeight = false;
    auto* fitter = parent->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto kids = Children(parent, 3, Vec2{100, 50});
    Frame();  // the frame's layout pass
    // Three children of 50, two gaps of 10 and padding of 5 + 5 make 180.
    EXPECT_NEAR(parent->Transform().Size().y, 180, 0.01);
    EXPECT_NEAR(Centre(kids[0]).y, 90 - 5 - 25, 0.01);  // placed in the fitted rect
    // An inactive child gives up its gap as well as its height: 100 + 10 + 10 = 120.
    kids[2]->SetActive(false);
    Frame();
    EXPECT_NEAR(parent->Transform().Size().y, 120, 0.01);
}

TEST_F(LayoutTest, RecyclingListMakesOnlyTheVisibleCells) {
    Node* view = MakeNode("list", Vec2{0, 0}, Vec2{300, 400});
    view->AddComponent<EngTest::HitArea>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->content = Node::Create("content", view);
    auto* list = view->AddComponent<RecyclingListView>();
    list->itemSize = 100;
    list->countCallback = [] { return 1000; };
    std::vector<int> filled;
    // Records each index a cell is filled for, which shows that filling starts with item 0.
    list->fillCell = [&](Node*, int index) { filled.push_back(index); };
    Frame();
    EXPECT_EQ(list->ItemCount(), 1000);
    EXPECT_EQ(list->ActiveCellCount(), 5);  // 4 in view + 1 spare below
    EXPECT_EQ(filled.front(), 0);

    list->JumpToIndex(500);
    // No frame runs after the jump, so the cells must be in place when it returns. Items 500 to
    // 503 fill the 400-unit view, with one spare above and one below.
    EXPECT_EQ(list->ActiveCellCount(), 6);  // 499 .. 504
    ASSERT_NE(list->CellAtIndex(500), nullptr);
    EXPECT_NEAR(list->ItemOffset(500), 50000, 0.01);
    // The five cells made at the top are reused and only the sixth is new.
    EXPECT_LE(list->CreatedCellCount(), 6);  // cells were recycled, not made anew

    Drag(Vec2{0, 0}, Vec2{0, 150}, 5);
    Frames(2);
    // Between two item edges the view can touch five items of 100; with a spare on each side that
    // makes seven.
    EXPECT_LE(list->ActiveCellCount(), 7);
    EXPECT_LE(list->CreatedCellCount(), 7);

    // Measured sizes: 50, 150, 50, 150 ... fill the 400-unit view with items 0..3.
    list->sizeCallback = [](int i) { return i % 2 == 0 ? 50.0f : 150.0f; };
    list->countCallback = [] { return 100; };
    // Goes back to the start before reloading, so that the items expected below begin with 0.
    list->JumpToIndex(0);
    list->ReloadData();
    EXPECT_EQ(list->ItemCount(), 100);
    // Offsets add up the sizes before the item: 50 + 150 + 50 = 250. One size for all items would
    // not give this.
    EXPECT_NEAR(list->ItemOffset(3), 250, 0.01);
    EXPECT_EQ(list->ActiveCellCount(), 5);
    ASSERT_NE(list->CellAtIndex(3), nullptr);
    EXPECT_NEAR(list->CellAtIndex(3)->Transform().Size().y, 150, 0.01);
    // The content spans all 100 items, not just those with cells: fifty of 50 and fifty of 150
    // make 10000.
    EXPECT_NEAR(scroll->content->Transform().Size().y, 50 * 50 + 150 * 50, 0.01);
}

TEST_F(LayoutTest, FitterSizesATextToItsPreferredWidth) {
    Node* n = MakeNode("label", Vec2{0, 0}, Vec2{10, 50});
    auto* text = n->AddComponent<Text>();
    // Without wrapping the text stays on one line, although the rect starts only 10 wide.
    text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    text->SetText("\xE5\xA4\x9C night");
    auto* fitter = n->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    Frame();
    // The expected width comes from the text's own settings, so no font measurement is written
    // into the test.
    EXPECT_NEAR(n->Transform().Size().x, TextLayout::PreferredWidth(text->GetText(), text->Settings()), 0.01);
    const float oneLine = n->Transform().Size().x;
    // The new text alone has to cause another fit in the next frame; nothing here asks for a
    // rebuild.
    text->SetText("\xE5\xA4\x9C night, longer");
    Frame();
    EXPECT_GT(n->Transform().Size().x, oneLine);
}

}  // namespace
