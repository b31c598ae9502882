// Scroll view movement: drag, inertia, elastic and clamped edges, wheel, scrollbars.
#include "engine/ui/scroll/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/ui/selectables/Scrollbar.h"

namespace Eng {

namespace {
float& At(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
}  // namespace

Node* ScrollRect::ViewNode() const {
    Node* v = viewport.Get();
    return v ? v : node();
}

// Refreshes the cached rects that CalculateOffset and UpdateScrollbars read as they are, so it has
// to run after the content or view moves or resizes. The const getters call it, hence the mutable
// caches.
void ScrollRect::UpdateBounds() const {
    Node* view = ViewNode();
    mViewBounds = view->Transform().GetRect();
    Node* c = content.Get();
    if (!c) {
        mContentBounds = Rect{};
        return;
    }
    // Content corners in view space, then their axis-aligned bounds.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -minX, maxY = -minX;
    // Transforming all four corners keeps the bounds right when the content is rotated or scaled
    // against the view. The extremes start inverted so that the first corner sets them.
    for (Vec2 w : c->Transform().WorldCorners()) {
        const Vec2 p = view->Transform().InverseTransformPoint(w);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    Rect b{minX, minY, maxX - minX, maxY - minY};
    // A content smaller than the view behaves as if it were as large as the view,
    // placed by its pivot, so a short list rests at its pivot side.
    const Vec2 pivot = c->Transform().Pivot();
    const float excessX = mViewBounds.width - b.width;
    // With a view 400 wide and content 100 wide the excess is 300: pivot 0 keeps the left edge and
    // extends to the right, pivot 1 moves the left edge back by 300, and pivot 0.5 adds 150 on
    // each side.
    if (excessX > 0) {
        b.x -= excessX * pivot.x;
        b.width = mViewBounds.width;
    }
    const float excessY = mViewBounds.height - b.height;
    if (excessY > 0) {
        b.y -= excessY * pivot.y;
        b.height = mViewBounds.height;
    }
    mContentBounds = b;
}

Rect ScrollRect::ViewBounds() const {
    UpdateBounds();
    return mViewBounds;
}

Rect ScrollRect::ContentBounds() const {
    UpdateBounds();
    return mContentBounds;
}

// Works on the cached bounds shifted by delta without moving a node, so callers measure delta from
// the content's current position. A disabled axis yields 0. With the view at 0..400 and content
// shifted to 30..1030, the offset is -30.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset{0, 0};
    if (movementType == MovementType::Unrestricted) return offset;
    const float minX = mContentBounds.xMin() + delta.x, maxX = mContentBounds.xMax() + delta.x;
    const float minY = mContentBounds.yMin() + delta.y, maxY = mContentBounds.yMax() + delta.y;
    if (horizontal) {
        if (minX > mViewBounds.xMin())
            offset.x = mViewBounds.xMin() - minX;
        else if (maxX < mViewBounds.xMax())
            offset.x = mViewBounds.xMax() - maxX;
    }
    if (vertical) {
        if (maxY < mViewBounds.yMax())
            offset.y = mViewBounds.yMax() - maxY;
        else if (minY > mViewBounds.yMin())
            offset.y = mViewBounds.yMin() - minY;
    }
    return offset;
}

// Turns an overshoot into a damped one of the same sign that stays below viewSize however far the
// pointer goes. An overshoot of 100 in a view of 400 gives (1 - 1 / 1.1375) * 400, about 48.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

float ScrollRect::SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Critically damped spring (the usual game-engine smoothing).
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // This fraction approximates exp(-x) and stays between 0 and 1 for a dt of 0 or more, so a
    // long frame can't make the spring blow up.
    const float ex = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * ex;
    float out = target + (change + temp) * ex;
    // Stops the result from crossing the target: with current 0 and target 10, an out of 12
    // becomes 10 and the speed becomes 0.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}

void ScrollRect::SetContentAnchoredPosition(Vec2 position) {
    Node* c = content.Get();
    if (!c) return;
    const Vec2 cur = c->Transform().AnchoredPosition();
    if (!horizontal) position.x = cur.x;
    if (!vertical) position.y = cur.y;
    if (position.x != cur.x || position.y != cur.y) {
        c->Transform().SetAnchoredPosition(position);
        // The cached bounds must follow the move, since LateUpdate compares them and sizes the
        // scrollbars from them afterwards.
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    mVelocity = Vec2{0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    // From the press, so the content stays under the finger through the drag threshold.
    mPointerStartLocal = ViewNode()->Transform().InverseTransformPoint(e.pressPosition);
    mContentStartPosition = content->Transform().AnchoredPosition();
    mDragging = true;
    mWheelScrolling = false;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!mDragging || !IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    const Vec2 local = ViewNode()->Transform().InverseTransformPoint(e.position);
    // Measured from the drag start instead of the previous event, so edge corrections don't
    // accumulate and the content meets the finger again when it returns.
    Vec2 position{mContentStartPosition.x + local.x - mPointerStartLocal.x,
                  mContentStartPosition.y + local.y - mPointerStartLocal.y};
    const Vec2 cur = content->Transform().AnchoredPosition();
    // This offset would put the content fully back at the edge. Elastic then returns part of the
    // overshoot: dragged 100 past the edge of a 400 view, the offset is -100 and the content ends
    // up about 48 beyond the edge. With Unrestricted the offset is zero.
    const Vec2 offset = CalculateOffset(Vec2{position.x - cur.x, position.y - cur.y});
    position = Vec2{position.x + offset.x, position.y + offset.y};
    if (movementType == MovementType::Elastic) {
        // Past the edge the content follows the finger less and less.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, mViewBounds.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, mViewBounds.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    mDragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    Vec2 delta = e.scrollDelta;
    delta.y = -delta.y;  // wheel up shows what is above: content moves down
    // A view that scrolls along one axis takes the stronger wheel axis, so an ordinary vertical
    // wheel also moves a horizontal list.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    const Vec2 cur = content->Transform().AnchoredPosition();
    Vec2 position{cur.x + delta.x * scrollSensitivity, cur.y + delta.y * scrollSensitivity};
    if (movementType == MovementType::Clamped) {
        const Vec2 off = CalculateOffset(Vec2{position.x - cur.x, position.y - cur.y});
        position = Vec2{position.x + off.x, position.y + off.y};
    }
    mWheelScrolling = true;
    SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
    Node* c = content.Get();
    if (!c) return;
    UpdateBounds();
    const float dt = Time::unscaledDeltaTime();
    Vec2 offset = CalculateOffset(Vec2{0, 0});
    if (!mDragging && dt > 0 && (offset.x != 0 || offset.y != 0 || mVelocity.x != 0 || mVelocity.y != 0)) {
        Vec2 position = c->Transform().AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
                float speed = At(mVelocity, axis);
                // After a wheel step the spring time is tripled, 0.3 s instead of 0.1 s with the
                // default elasticity. The flag holds until the next drag begins.
                const float smooth = mWheelScrolling ? elasticity * 3.0f : elasticity;
                At(position, axis) =
                    SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis), speed, smooth, dt);
                if (std::fabs(speed) < 1) speed = 0;
                At(mVelocity, axis) = speed;
            } else if (inertia) {
                // Raising to the power dt makes the decay independent of the frame rate: with
                // 0.135, a speed of 1000 falls to about 135 after one second, whether in 30 steps
                // or 60.
                At(mVelocity, axis) *= std::pow(decelerationRate, dt);
                if (std::fabs(At(mVelocity, axis)) < 1) At(mVelocity, axis) = 0;
                At(position, axis) += At(mVelocity, axis) * dt;
            } else {
                At(mVelocity, axis) = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            const Vec2 cur = c->Transform().AnchoredPosition();
            const Vec2 off = CalculateOffset(Vec2{position.x - cur.x, position.y - cur.y});
            position = Vec2{position.x + off.x, position.y + off.y};
        }
        SetContentAnchoredPosition(position);
    }
    // mPrevPosition still holds the position of the last report, so this has to run before the
    // block below overwrites it.
    if (mDragging && inertia && dt > 0) {
        // The release speed is a smoothed average of the last frames of the drag.
        const Vec2 pos = c->Transform().AnchoredPosition();
        const Vec2 fresh{(pos.x - mPrevPosition.x) / dt, (pos.y - mPrevPosition.y) / dt};
        // At 60 frames per second each new speed counts for about a sixth; a frame of 0.1 s or
        // longer replaces the average outright.
        const float k = std::min(1.0f, dt * 10);
        mVelocity =
            Vec2{mVelocity.x + (fresh.x - mVelocity.x) * k, mVelocity.y + (fresh.y - mVelocity.y) * k};
    }
    const Vec2 pos = c->Transform().AnchoredPosition();
    // Reports resizes as well as moves, and a false mHasPrev forces one report after enabling or
    // after a scrollbar is assigned.
    if (!mHasPrev || !(mViewBounds == mPrevViewBounds) || !(mContentBounds == mPrevContentBounds) ||
        pos.x != mPrevPosition.x || pos.y != mPrevPosition.y) {
        UpdateScrollbars(CalculateOffset(Vec2{0, 0}));
        onValueChanged.Invoke(NormalizedPosition());
        mPrevViewBounds = mViewBounds;
        mPrevContentBounds = mContentBounds;
        mPrevPosition = pos;
        mHasPrev = true;
    }
}

float ScrollRect::HorizontalNormalizedPosition() const {
    UpdateBounds();
    const float hidden = mContentBounds.width - mViewBounds.width;
    if (hidden <= 0.001f) return mViewBounds.xMin() > mContentBounds.xMin() ? 1.0f : 0.0f;
    return (mViewBounds.xMin() - mContentBounds.xMin()) / hidden;
}

float ScrollRect::VerticalNormalizedPosition() const {
    UpdateBounds();
    const float hidden = mContentBounds.height - mViewBounds.height;
    if (hidden <= 0.001f) return mViewBounds.yMin() > mContentBounds.yMin() ? 1.0f : 0.0f;
    return (mViewBounds.yMin() - mContentBounds.yMin()) / hidden;
}

Vec2 ScrollRect::NormalizedPosition() const {
    return Vec2{HorizontalNormalizedPosition(), VerticalNormalizedPosition()};
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
    SetNormalizedAxis(p.x, 0);
    SetNormalizedAxis(p.y, 1);
}

// Inverse of the normalised getters: 0.25 with 600 units hidden puts the content's low edge 150
// below the view's. The value is not clamped to 0..1, and a move cancels the speed on this axis.
void ScrollRect::SetNormalizedAxis(float value, int axis) {
    Node* c = content.Get();
    if (!c) return;
    UpdateBounds();
    const float contentSize = axis == 0 ? mContentBounds.width : mContentBounds.height;
    const float viewSize = axis == 0 ? mViewBounds.width : mViewBounds.height;
    const float viewMin = axis == 0 ? mViewBounds.xMin() : mViewBounds.yMin();
    const float contentMin = axis == 0 ? mContentBounds.xMin() : mContentBounds.yMin();
    const float hidden = contentSize - viewSize;
    const float wantedMin = viewMin - value * hidden;
    Vec2 pos = c->Transform().AnchoredPosition();
    const float delta = wantedMin - contentMin;
    if (std::fabs(delta) > 0.01f) {
        At(pos, axis) += delta;
        c->Transform().SetAnchoredPosition(pos);
        At(mVelocity, axis) = 0;
        UpdateBounds();
    }
}

void ScrollRect::UpdateScrollbars(Vec2 offset) {
    if (Scrollbar* bar = mHorizontalBar.Get()) {
        // The size is the visible share and shrinks while the content is pulled past an edge: 400
        // of 1000 gives 0.4, and an overshoot of 100 gives 0.3.
        bar->SetSize(
            mContentBounds.width > 0
                ? std::clamp((mViewBounds.width - std::fabs(offset.x)) / mContentBounds.width, 0.0f, 1.0f)
                : 1.0f);
        // Setting the value silently keeps the bar's listener from calling SetNormalizedAxis,
        // which could move the content again and zero its speed.
        bar->SetValueWithoutNotify(HorizontalNormalizedPosition());
    }
    if (Scrollbar* bar = mVerticalBar.Get()) {
        bar->SetSize(
            mContentBounds.height > 0
                ? std::clamp((mViewBounds.height - std::fabs(offset.y)) / mContentBounds.height, 0.0f, 1.0f)
                : 1.0f);
        bar->SetValueWithoutNotify(VerticalNormalizedPosition());
    }
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* bar) {
    // The old bar's listener captures this, so it has to be removed while the reference still
    // leads to that bar.
    if (Scrollbar* old = mHorizontalBar.Get()) old->onValueChanged.RemoveListener(mHorizontalBarListener);
    mHorizontalBar = bar;
    mHasPrev = false;  // the new bar gets its size and value at the next update
    if (bar)
        mHorizontalBarListener =
            bar->onValueChanged.AddListener([this](float v) { SetNormalizedAxis(v, 0); });
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* bar) {
    if (Scrollbar* old = mVerticalBar.Get()) old->onValueChanged.RemoveListener(mVerticalBarListener);
    mVerticalBar = bar;
    mHasPrev = false;
    if (bar)
        mVerticalBarListener = bar->onValueChanged.AddListener([this](float v) { SetNormalizedAxis(v, 1); });
}

void ScrollRect::OnEnable() {
    mHasPrev = false;
}

void ScrollRect::OnDisable() {
    // Ends a drag in progress, so later OnDrag calls are ignored until a new OnBeginDrag, even
    // after the view is enabled again.
    mDragging = false;
    mVelocity = Vec2{0, 0};
}

void ScrollRect::OnDestroy() {
    // The bars may outlive this component; their listeners point at it.
    SetHorizontalScrollbar(nullptr);
    SetVerticalScrollbar(nullptr);
}

}  // namespace Eng
