// GestureUnlockManager: the pattern lock. It reads the polled pointer each frame (press
// state, position), collects the grid points the pointer enters while pressed (their
// numbers count from 1 in list order, so a 3x3 grid reads 1-3, 4-6, 7-9 row by row),
// fills in the middle point of a horizontal jump across a row, and draws the path as
// straight quads. It lives on a full-screen node kept as the last child of the UI root,
// so its lines are drawn after everything else.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/Graphic.h"
#include "engine/scene/Ref.h"

namespace Eng {
class Node;
}

namespace Qel {

class GestureUnlockManager : public Eng::Graphic {
public:
    using DragListener = std::function<void(bool isDrag, const std::vector<int>& numbers)>;

    // Makes the lines' node as the last child of the UI root and the lock on it; null
    // without a UI root.
    static GestureUnlockManager* Create(Eng::Color lineColor, float halfHeight);

    std::vector<Eng::Ref<Eng::Node>> lstPoints;        // the grid points; number = index + 1
    float nHalfHeight = 25;                            // half thickness of a line, screen pixels
    Eng::Color clrSelect{1, 0, 0, 1};                  // colour of a point in the path
    Eng::Color clrUnSelect{1, 1, 1, 1};                // colour of the other points
    std::vector<Eng::Ref<Eng::Node>> lstSelectPoints;  // the path drawn so far
    std::vector<int> lstPassword;                      // its numbers, in drawing order
    std::function<void(bool pressing)> onInputState;   // told when a press starts and ends
    bool isPressing = false;                           // a press is held
    Eng::Vec2 vtPressPos;                              // last pointer position, UI units

    static constexpr int mAngleNum1[3] = {1, 4, 7};  // left column
    static constexpr int mAngleNum2[3] = {3, 6, 9};  // right column

    // Sets the points and gives each its enter and down handlers.
    void SetPassButton(std::vector<Eng::Node*> points);
    void InitEnterEvent();
    // Empties the path and shows every point unselected.
    void ClearLines();
    const std::vector<int>& GetCurrPass() const { return lstPassword; }
    void SetOnDragListener(DragListener listener) { mDragListener = std::move(listener); }
    // Follows the press state of the polled pointer; true while pressed.
    bool IsPressed();
    // Adds a point the pointer entered or pressed (only while pressed, once per path).
    void AddSelectPoint(Eng::Node* point);
    // Rebuilds the lines before the next draw.
    void DrawLines() { SetVerticesDirty(); }

    void PopulateMesh(Eng::MeshData& mesh) override;

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    // The number of a point (index + 1), 0 when it is not one of the points.
    int NumberOf(const Eng::Node* point) const;
    bool InPath(int number) const;
    void Select(int number);
    // A quad of 2 x half thickness from `start` to `end` (UI units).
    void DrawLine(Eng::MeshData& mesh, Eng::Vec2 start, Eng::Vec2 end, float halfUnits) const;

    DragListener mDragListener;  // the owner's listener (isDrag true on press, false on release)
    bool mShownClear = false;    // the points show unselected and no line is left
};

}  // namespace Qel
