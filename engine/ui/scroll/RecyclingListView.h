// Eng::RecyclingListView: a long scrolling list that instantiates only the cells
// in view (plus a small margin) and refills recycled cells as the list scrolls.
// It sits on a node with a ScrollRect and lays cells out along one axis in the
// scroll view's content; items have one fixed size or a size measured per item.
#pragma once

#include <functional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Eng {

class Node;
class ScrollRect;

class RecyclingListView : public Component {
public:
    // The list's data, answered by its owner (a panel).
    class DataSource {
    public:
        virtual ~DataSource() = default;
        // Number of items.
        virtual int GetNumberOfCells(RecyclingListView& list) = 0;
        // Length of item `index` along the scroll axis, UI units.
        virtual float GetCellViewSize(RecyclingListView& list, int index) = 0;
        // Fills `cell` (made by the cell factory or recycled) with item `index`.
        virtual void GetCellView(RecyclingListView& list, Node* cell, int index) = 0;
    };

    bool vertical = true;    // items run top to bottom (false: left to right)
    float spacing = 0;       // between items
    float paddingStart = 0;  // before the first item
    float paddingEnd = 0;    // after the last item
    float itemSize = 100;    // used when no size callback or source is set
    int extraCells = 1;      // cells kept beyond each edge of the view

    // Either a data source or the callbacks below; the source wins when both are set.
    void SetDataSource(DataSource* source) { mSource = source; }
    std::function<int()> countCallback;                   // number of items
    std::function<float(int index)> sizeCallback;         // measured size of an item (optional)
    std::function<Node*(Node* content)> createCell;       // makes a new cell under the content
    std::function<void(Node* cell, int index)> fillCell;  // puts item `index` into a cell

    // Re-reads the count and sizes, keeps the scroll position where it can and
    // refills every visible cell.
    void ReloadData();
    // Moves the view so item `index` is at its start edge.
    void JumpToIndex(int index);
    int ItemCount() const { return int(mOffsets.empty() ? 0 : mOffsets.size() - 1); }
    // Cells currently placed in the content (the visible ones and the margin).
    int ActiveCellCount() const { return int(mActive.size()); }
    // Cells made so far (active plus pooled).
    int CreatedCellCount() const { return mCreated; }
    // Index shown by an active cell, -1 for a pooled or unknown one.
    int IndexOfCell(const Node* cell) const;
    Node* CellAtIndex(int index) const;
    // Start offset of item `index` from the content's start edge.
    float ItemOffset(int index) const;

protected:
    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    ScrollRect* Scroll() const;
    Node* Content() const;
    float SizeOf(int index);
    int Count();
    void Fill(Node* cell, int index);
    Node* MakeCell();
    // Places the cells the view needs now and pools the rest.
    void Refresh(bool refillAll);

    struct ActiveCell {
        int index;       // item shown
        Ref<Node> node;  // the cell
    };
    DataSource* mSource = nullptr;    // not owned
    std::vector<float> mOffsets;      // item start offsets, plus the total at the end
    std::vector<ActiveCell> mActive;  // cells in view
    std::vector<Ref<Node>> mPool;     // hidden cells for reuse
    int mCreated = 0;                 // cells made
    int mScrollListener = 0;          // listener id on the scroll rect
    Ref<ScrollRect> mScroll;          // the scroll rect listened to
    float mLastScroll = -1e30f;       // content position at the last refresh
    bool mLoaded = false;             // ReloadData ran
};

}  // namespace Eng
