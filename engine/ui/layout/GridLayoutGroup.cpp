// Grid layout.
#include "engine/ui/layout/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/scene/Node.h"

namespace Eng {

// Arranges children in equal cells, in a calculation step and a layout step per axis. The
// calculations report the room the grid needs; with a flexible constraint the height depends on
// the width already set. The layout step for axis 0 only sizes the children, and the one for axis
// 1 places them. The horizontal calculation must come first because it refreshes the child list
// the other steps read.
void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = int(RectChildren().size());
    int minColumns = 0, preferredColumns = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = std::max(1, constraintCount);
    } else if (constraint == Constraint::FixedRowCount) {
        // Rounds up, with 0.001 taken off so that float error cannot add a column: 7 children in 3
        // rows give ceil(2.332) = 3.
        minColumns = preferredColumns = int(std::ceil(count / float(std::max(1, constraintCount)) - 0.001f));
    } else {
        minColumns = 1;
        // Prefers a nearly square grid: 10 children ask for ceil(3.16) = 4 columns.
        preferredColumns = int(std::ceil(std::sqrt(float(count))));
    }
    const Vec2 cell = cellSize;  // stretching never asks for more room than the fixed cells
    // No spacing follows the last cell: 3 columns of 100 with spacing 10 need 3 * 110 - 10 = 320,
    // plus padding.
    SetLayoutInputForAxis(padding.Horizontal() + (cell.x + spacing.x) * minColumns - spacing.x,
                          padding.Horizontal() + (cell.x + spacing.x) * preferredColumns - spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int count = int(RectChildren().size());
    int minRows = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minRows = int(std::ceil(count / float(std::max(1, constraintCount)) - 0.001f));
    } else if (constraint == Constraint::FixedRowCount) {
        minRows = std::max(1, constraintCount);
    } else {
        const float width = RectSize(0);
        // One spacing is added to the room because each cell is counted with one: an inner width
        // of 320 with cells of 100 and spacing 10 gives 330 / 110 = 3 columns, where 320 / 110
        // would give 2. The 0.001 keeps an exact fit from rounding down.
        const int columns = std::max(1, int(std::floor((width - padding.Horizontal() + spacing.x + 0.001f) /
                                                       (cellSize.x + spacing.x))));
        minRows = int(std::ceil(count / float(columns)));
    }
    const float cellY = EffectiveCellSize().y;
    const float minSpace = padding.Vertical() + (cellY + spacing.y) * minRows - spacing.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::CellCounts(int& columns, int& rows) const {
    const int count = int(RectChildren().size());
    const float width = RectSize(0), height = RectSize(1);
    columns = 1;
    rows = 1;
    if (constraint == Constraint::FixedColumnCount) {
        columns = std::max(1, constraintCount);
        // 10 children in 4 columns take 2 full rows plus 1 for the remainder.
        if (count > columns) rows = count / columns + (count % columns > 0 ? 1 : 0);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        if (count > rows) columns = count / rows + (count % rows > 0 ? 1 : 0);
    } else {
        // INT_MAX stands for no limit when a cell and its spacing take no room, which also avoids
        // dividing by zero. SetCellsAlongAxis clamps it to the child count, and EffectiveCellSize
        // does not stretch by it.
        columns = cellSize.x + spacing.x <= 0
                      ? INT_MAX
                      : std::max(1, int(std::floor((width - padding.Horizontal() + spacing.x + 0.001f) /
                                                   (cellSize.x + spacing.x))));
        rows = cellSize.y + spacing.y <= 0
                   ? INT_MAX
                   : std::max(1, int(std::floor((height - padding.Vertical() + spacing.y + 0.001f) /
                                                (cellSize.y + spacing.y))));
    }
}

// Stretches one side only: the height with a fixed row count, the width otherwise. The result
// follows the current rect, so it changes once a fitter or parent has resized the node.
Vec2 GridLayoutGroup::EffectiveCellSize() const {
    if (cellFit != CellFit::Stretch || !node()) return cellSize;
    int columns = 1, rows = 1;
    CellCounts(columns, rows);
    Vec2 cell = cellSize;
    if (constraint == Constraint::FixedRowCount) {
        const float inner = RectSize(1) - padding.Vertical();
        cell.y = std::max(0.0f, (inner - spacing.y * (rows - 1)) / rows);
    } else if (columns != INT_MAX) {
        const float inner = RectSize(0) - padding.Horizontal();
        // An inner width of 350 with spacing 10 and 3 columns gives (350 - 20) / 3 = 110 per cell.
        // A grid narrower than its gaps gets cells of width 0.
        cell.x = std::max(0.0f, (inner - spacing.x * (columns - 1)) / columns);
    }
    return cell;
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    ApplySelfFitter(axis);
    const auto& children = RectChildren();
    const int count = int(children.size());
    const Vec2 cell = EffectiveCellSize();
    if (axis == 0) {
        // Sizes only; positions need both axes and are set in the vertical pass.
        for (Node* child : children) {
            RectTransform& t = child->Transform();
            t.SetAnchors(Vec2{0, 1}, Vec2{0, 1});
            t.SetSizeDelta(cell);
        }
        return;
    }
    if (count == 0) return;
    int cellCountX = 1, cellCountY = 1;
    CellCounts(cellCountX, cellCountY);
    // The Corner order puts right in the low bit and lower in the next: LowerLeft is 2, so cornerX
    // is 0 and cornerY is 1. Reordering the enum would break this.
    const int cornerX = static_cast<int>(startCorner) % 2;
    const int cornerY = static_cast<int>(startCorner) / 2;
    int cellsPerMainAxis, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Cuts the grid down to the cells in use, so that the alignment moves the occupied block:
        // 5 children with room for 4 columns and 6 rows use 4 by 2.
        actualX = std::clamp(cellCountX, 1, count);
        actualY = std::clamp(cellCountY, 1, int(std::ceil(count / float(cellsPerMainAxis))));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, count);
        actualX = std::clamp(cellCountX, 1, int(std::ceil(count / float(cellsPerMainAxis))));
    }
    const float requiredX = actualX * cell.x + (actualX - 1) * spacing.x;
    const float requiredY = actualY * cell.y + (actualY - 1) * spacing.y;
    const float startX = StartOffset(0, requiredX);
    const float startY = StartOffset(1, requiredY);
    const int lastLine = (count - 1) / cellsPerMainAxis;
    const int inLastLine = count - lastLine * cellsPerMainAxis;
    for (int i = 0; i < count; ++i) {
        int posX, posY;
        if (startAxis == Axis::Horizontal) {
            posX = i % cellsPerMainAxis;
            posY = i / cellsPerMainAxis;
        } else {
            posX = i / cellsPerMainAxis;
            posY = i % cellsPerMainAxis;
        }
        // Mirrors within the used block: with 3 columns, position 0 becomes 2.
        if (cornerX == 1) posX = actualX - 1 - posX;
        if (cornerY == 1) posY = actualY - 1 - posY;
        float shiftX = 0, shiftY = 0;
        // Two missing cells shift the line by one cell and one spacing. When a single short line
        // is the whole grid, the block is already as narrow as that line, so missing is 0 and only
        // the child alignment moves it.
        if (centerPartialLine && i / cellsPerMainAxis == lastLine && inLastLine < cellsPerMainAxis) {
            // The short last line sits in the middle of the full lines.
            const int missing =
                std::min(cellsPerMainAxis, startAxis == Axis::Horizontal ? actualX : actualY) - inLastLine;
            // Mirrored corners fill the line from the other end, so the shift turns round.
            if (startAxis == Axis::Horizontal)
                shiftX = missing * (cell.x + spacing.x) * 0.5f * (cornerX == 1 ? -1.0f : 1.0f);
            else
                shiftY = missing * (cell.y + spacing.y) * 0.5f * (cornerY == 1 ? -1.0f : 1.0f);
        }
        SetChildAlongAxis(children[i], 0, startX + shiftX + (cell.x + spacing.x) * posX, cell.x);
        SetChildAlongAxis(children[i], 1, startY + shiftY + (cell.y + spacing.y) * posY, cell.y);
    }
}

}  // namespace Eng
