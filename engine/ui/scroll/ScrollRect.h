// Eng::ScrollRect: a viewport whose content is dragged by the pointer, keeps moving
// with inertia after release, springs back (elastic) or stops (clamped) at the
// edges, scrolls with the wheel and drives and follows optional scrollbars.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Rect.h"
#include "engine/scene/Ref.h"
#include "engine/scene/events/EventHandlers.h"

namespace Eng {

class Node;
class Scrollbar;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<Node> content;       // the moving child of the viewport
    Ref<Node> viewport;      // the visible window (null: this node)
    bool horizontal = true;  // content moves along x
    bool vertical = true;    // content moves along y
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;          // spring-back time in seconds (elastic)
    bool inertia = true;              // keep moving after release
    float decelerationRate = 0.135f;  // share of speed left after one second
    float scrollSensitivity = 40.0f;  // UI units per wheel step
    // Invoked with the normalised position when the content moved or resized.
    Event<Vec2> onValueChanged;

    // 0 is left/bottom, 1 right/top of the scrollable range. Setting it uses the
    // content's current size: after adding children to a fitted content, run
    // LayoutRebuilder::ForceRebuildLayoutImmediate(content) first (scroll to the
    // bottom of a chat: rebuild, then SetVerticalNormalizedPosition(0)).
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);
    float HorizontalNormalizedPosition() const;
    float VerticalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(v, 1); }

    Vec2 Velocity() const { return mVelocity; }
    void SetVelocity(Vec2 v) { mVelocity = v; }
    void StopMovement() { mVelocity = Vec2{0, 0}; }
    bool IsDragging() const { return mDragging; }

    Scrollbar* HorizontalScrollbar() const { return mHorizontalBar.Get(); }
    Scrollbar* VerticalScrollbar() const { return mVerticalBar.Get(); }
    void SetHorizontalScrollbar(Scrollbar* bar);
    void SetVerticalScrollbar(Scrollbar* bar);

    // Content and view bounds in the viewport's space (for the list view).
    Rect ViewBounds() const;
    Rect ContentBounds() const;

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    Node* ViewNode() const;
    void UpdateBounds() const;
    // How far the content must move so it covers the view after moving by delta.
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentAnchoredPosition(Vec2 position);
    void SetNormalizedAxis(float value, int axis);
    void UpdateScrollbars(Vec2 offset);
    static float RubberDelta(float overStretching, float viewSize);
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

    Ref<Scrollbar> mHorizontalBar;   // optional horizontal bar
    Ref<Scrollbar> mVerticalBar;     // optional vertical bar
    int mHorizontalBarListener = 0;  // listener ids on the bars
    int mVerticalBarListener = 0;
    Vec2 mVelocity{0, 0};              // UI units per second
    bool mDragging = false;            // between begin and end drag
    bool mWheelScrolling = false;      // the last move came from the wheel
    Vec2 mPointerStartLocal{0, 0};     // pointer in view space at drag start
    Vec2 mContentStartPosition{0, 0};  // content anchored position at drag start
    mutable Rect mViewBounds;          // refreshed by UpdateBounds
    mutable Rect mContentBounds;
    Rect mPrevViewBounds;  // last values reported through onValueChanged
    Rect mPrevContentBounds;
    Vec2 mPrevPosition{0, 0};
    bool mHasPrev = false;
};

}  // namespace Eng
