// Eng::GridLayoutGroup: children in a grid of equal cells, filled row by row or
// column by column from a chosen corner, with a fixed column or row count or as
// many as fit. Cells can stretch to fill the width (or height) and partly filled
// rows (or columns) can be centred.
#pragma once

#include "engine/ui/layout/LayoutGroup.h"

namespace Eng {

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    // How cells use the room of the grid.
    enum class CellFit {
        Fixed,    // cells keep cellSize
        Stretch,  // cells widen to fill the row (or heighten to fill the column with a fixed row count)
    };

    Vec2 cellSize{100, 100};  // size of every cell
    Vec2 spacing{0, 0};       // between cells
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;  // fill rows first (Horizontal) or columns first
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;  // columns or rows for the fixed constraints
    CellFit cellFit = CellFit::Fixed;
    bool centerPartialLine = false;  // centre the cells of a row (column) that is not full

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

    // The cell size in use after stretching.
    Vec2 EffectiveCellSize() const;

private:
    void SetCellsAlongAxis(int axis);
    // Columns and rows the grid has for the current rect and child count.
    void CellCounts(int& columns, int& rows) const;
};

}  // namespace Eng
