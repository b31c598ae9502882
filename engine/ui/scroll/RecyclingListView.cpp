// The recycling list: offsets, visible range, cell pool.
#include "engine/ui/scroll/RecyclingListView.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/ui/scroll/ScrollRect.h"

namespace Eng {

// Shows a long list with few nodes by keeping cells only for the items in or near the view.
// ReloadData turns item sizes into running offsets, sizes the content to the whole list and
// refills it. Refresh finds the index range for the current scroll position, pools the cells
// outside it and fills the gaps from the pool or with new cells. Scroll events, jumps and position
// changes seen in LateUpdate also lead to Refresh, but the offsets change only in ReloadData, so
// call that when the data changes.
ScrollRect* RecyclingListView::Scroll() const {
    return node()->GetComponent<ScrollRect>();
}

Node* RecyclingListView::Content() const {
    ScrollRect* s = Scroll();
    return s ? s->content.Get() : nullptr;
}

int RecyclingListView::Count() {
    // A data source takes precedence over the callbacks. Negative counts become 0, since
    // ReloadData casts the count to an unsigned size.
    if (mSource) return std::max(0, mSource->GetNumberOfCells(*this));
    return countCallback ? std::max(0, countCallback()) : 0;
}

float RecyclingListView::SizeOf(int index) {
    if (mSource) return mSource->GetCellViewSize(*this, index);
    return sizeCallback ? sizeCallback(index) : itemSize;
}

void RecyclingListView::Fill(Node* cell, int index) {
    if (mSource)
        mSource->GetCellView(*this, cell, index);
    else if (fillCell)
        fillCell(cell, index);
}

Node* RecyclingListView::MakeCell() {
    // A pooled node may have been destroyed meanwhile, so unusable entries are dropped until a
    // live one turns up.
    while (!mPool.empty()) {
        Node* n = mPool.back().Get();
        mPool.pop_back();
        if (n && !n->IsDestroyPending()) return n;
    }
    Node* content = Content();
    Node* cell = nullptr;
    if (createCell) {
        cell = createCell(content);
    } else {
        cell = Node::Create("cell", content);
    }
    if (cell) ++mCreated;
    return cell;
}

// Out-of-range indices are clamped; an index equal to the item count gives the total length.
float RecyclingListView::ItemOffset(int index) const {
    if (mOffsets.empty()) return 0;
    return mOffsets[std::clamp(index, 0, int(mOffsets.size()) - 1)];
}

int RecyclingListView::IndexOfCell(const Node* cell) const {
    for (const ActiveCell& a : mActive)
        if (a.node.Get() == cell) return a.index;
    return -1;
}

Node* RecyclingListView::CellAtIndex(int index) const {
    for (const ActiveCell& a : mActive)
        if (a.index == index) return a.node.Get();
    return nullptr;
}

void RecyclingListView::ReloadData() {
    Node* content = Content();
    if (!content) return;
    mLoaded = true;
    const int count = Count();
    // The extra entry holds the total length. Three items of 50 with spacing 10 and padding 5 at
    // both ends give 5, 65, 125 and 180.
    mOffsets.assign(size_t(count) + 1, 0);
    float pos = paddingStart;
    for (int i = 0; i < count; ++i) {
        mOffsets[i] = pos;
        pos += std::max(0.0f, SizeOf(i)) + (i + 1 < count ? spacing : 0);
    }
    mOffsets[count] = pos + paddingEnd;

    // The content spans the whole list from its start edge (top or left).
    RectTransform& t = content->Transform();
    // Read before the anchors and pivot change, so the scroll position along the list survives a
    // reload; the other axis is reset to 0.
    const Vec2 anchored = t.AnchoredPosition();
    if (vertical) {
        t.SetAnchors(Vec2{0, 1}, Vec2{1, 1});
        t.SetPivot(Vec2{0.5f, 1});
        t.SetSizeDelta(Vec2{0, mOffsets[count]});
        t.SetAnchoredPosition(Vec2{0, anchored.y});
    } else {
        t.SetAnchors(Vec2{0, 0}, Vec2{0, 1});
        t.SetPivot(Vec2{0, 0.5f});
        t.SetSizeDelta(Vec2{mOffsets[count], 0});
        t.SetAnchoredPosition(Vec2{anchored.x, 0});
    }
    Refresh(true);
}

void RecyclingListView::JumpToIndex(int index) {
    Node* content = Content();
    ScrollRect* scroll = Scroll();
    if (!content || !scroll || mOffsets.empty()) return;
    const Rect view = scroll->ViewBounds();
    const float total = mOffsets.back();
    const float viewLen = vertical ? view.height : view.width;
    // Stops at the end of the list: with a total of 180 and a view of 100 the offset is at most
    // 80, and a list shorter than the view stays at 0.
    const float offset = std::clamp(ItemOffset(index), 0.0f, std::max(0.0f, total - viewLen));
    scroll->StopMovement();
    const Vec2 p = content->Transform().AnchoredPosition();
    content->Transform().SetAnchoredPosition(vertical ? Vec2{p.x, offset} : Vec2{-offset, p.y});
    Refresh(false);
}

void RecyclingListView::Refresh(bool refillAll) {
    Node* content = Content();
    ScrollRect* scroll = Scroll();
    if (!content || !scroll) return;
    const int count = ItemCount();
    // Scrolled distance from the start edge: content moves up (vertical) or left.
    const Vec2 p = content->Transform().AnchoredPosition();
    const float scrolled = vertical ? p.y : -p.x;
    const Rect view = scroll->ViewBounds();
    const float viewLen = vertical ? view.height : view.width;
    mLastScroll = scrolled;

    // This empty range sends every cell to the pool and skips the fill loop when there are no
    // items.
    int first = 0, last = -1;
    if (count > 0) {
        // First item whose end is past the view start; last item starting before its end.
        auto endOf = [&](int i) { return mOffsets[i] + std::max(0.0f, SizeOf(i)); };
        // The item before the first offset beyond the scroll position is the candidate: offsets 5,
        // 65, 125 at scroll 70 give index 1. Inside the leading padding the result is -1, raised
        // to 0 below.
        first =
            int(std::upper_bound(mOffsets.begin(), mOffsets.begin() + count, scrolled) - mOffsets.begin()) -
            1;
        first = std::max(0, first);
        while (first < count - 1 && endOf(first) < scrolled) ++first;
        // An item that starts exactly at the view's end is left out: scroll 70 and a view of 55
        // end at 125, so the last index is 1, not 2.
        last = int(std::lower_bound(mOffsets.begin(), mOffsets.begin() + count, scrolled + viewLen) -
                   mOffsets.begin()) -
               1;
        last = std::clamp(last, first, count - 1);
        // Widened only after the visible range is settled, and kept within the list.
        first = std::max(0, first - extraCells);
        last = std::min(count - 1, last + extraCells);
    }

    // Pool cells that left the range (or all, when everything is refilled).
    std::vector<ActiveCell> keep;
    // Runs before the fill loop so that cells leaving one end can serve the other in the same
    // call. Cells whose node is gone are dropped.
    for (ActiveCell& a : mActive) {
        Node* n = a.node.Get();
        if (!n) continue;
        if (refillAll || a.index < first || a.index > last) {
            n->SetActive(false);
            mPool.push_back(a.node);
        } else {
            keep.push_back(a);
        }
    }
    mActive = std::move(keep);

    for (int i = first; i <= last; ++i) {
        // Cells still in range keep their content; only newly shown items are filled.
        if (CellAtIndex(i)) continue;
        Node* cell = MakeCell();
        if (!cell) break;
        cell->SetActive(true);
        RectTransform& t = cell->Transform();
        const float size = std::max(0.0f, SizeOf(i));
        // Comes first because the lines below read back the anchors and size set here along the
        // scroll axis and change only the other axis.
        t.SetInsetAndSizeFromParentEdge(vertical ? RectTransform::Edge::Top : RectTransform::Edge::Left,
                                        mOffsets[i], size);
        // Across the scroll axis the cell spans the content.
        if (vertical)
            t.SetAnchors(Vec2{0, t.AnchorMin().y}, Vec2{1, t.AnchorMax().y}),
                t.SetSizeDelta(Vec2{0, t.SizeDelta().y});
        else
            t.SetAnchors(Vec2{t.AnchorMin().x, 0}, Vec2{t.AnchorMax().x, 1}),
                t.SetSizeDelta(Vec2{t.SizeDelta().x, 0});
        // Listed before Fill, so CellAtIndex and IndexOfCell already find the cell while it is
        // being filled.
        mActive.push_back(ActiveCell{i, Ref<Node>(cell)});
        Fill(cell, i);
    }
}

void RecyclingListView::Start() {
    if (ScrollRect* s = Scroll()) {
        // Kept so that OnDestroy removes the listener from the same ScrollRect it was added to.
        mScroll = s;
        mScrollListener = s->onValueChanged.AddListener([this](Vec2) { Refresh(false); });
    }
    // A ReloadData that got through before Start is not repeated.
    if (!mLoaded) ReloadData();
}

void RecyclingListView::LateUpdate() {
    // Positions set from code without a scroll event still bring cells in.
    Node* content = Content();
    if (!content || !mLoaded) return;
    const Vec2 p = content->Transform().AnchoredPosition();
    const float scrolled = vertical ? p.y : -p.x;
    // Refresh stores mLastScroll, so a list at rest costs one comparison per frame.
    if (scrolled != mLastScroll) Refresh(false);
}

void RecyclingListView::OnDestroy() {
    if (ScrollRect* s = mScroll.Get()) s->onValueChanged.RemoveListener(mScrollListener);
}

}  // namespace Eng
