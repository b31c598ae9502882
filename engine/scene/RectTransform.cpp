// Rect transform math: the anchor/pivot model resolved against the parent rect,
// cached per global generation so repeated queries in a still frame are cheap.
#include "engine/scene/RectTransform.h"

#include "engine/scene/Node.h"

namespace Eng {

namespace {

// Exact comparison: any difference in value counts as a change. NaN never equals itself, so it
// always does.
bool Same(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}
bool Same(Vec3 a, Vec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

// Anchors feed the size as well as the position, so dimension listeners are told.
void RectTransform::SetAnchorMin(Vec2 v) {
    if (Same(v, mAnchorMin)) return;
    mAnchorMin = v;
    Changed(true);
}
void RectTransform::SetAnchorMax(Vec2 v) {
    if (Same(v, mAnchorMax)) return;
    mAnchorMax = v;
    Changed(true);
}
// Sets both anchors under one Changed() call, so listeners run once and never see the new minimum
// paired with the old maximum.
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    if (Same(min, mAnchorMin) && Same(max, mAnchorMax)) return;
    mAnchorMin = min;
    mAnchorMax = max;
    Changed(true);
}
// The pivot shifts the rect around its origin but leaves the size alone, hence no dimension
// notice.
void RectTransform::SetPivot(Vec2 v) {
    if (Same(v, mPivot)) return;
    mPivot = v;
    Changed(false);
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
    if (Same(v, mAnchoredPosition)) return;
    mAnchoredPosition = v;
    Changed(false);
}
void RectTransform::SetSizeDelta(Vec2 v) {
    if (Same(v, mSizeDelta)) return;
    mSizeDelta = v;
    Changed(true);
}
void RectTransform::SetLocalZ(float z) {
    if (z == mLocalZ) return;
    mLocalZ = z;
    Changed(false);
}
// Scale goes into the matrix only; GetRect() keeps the unscaled size.
void RectTransform::SetLocalScale(Vec3 s) {
    if (Same(s, mLocalScale)) return;
    mLocalScale = s;
    Changed(false);
}
void RectTransform::SetLocalRotation(Vec3 eulerDegrees) {
    if (Same(eulerDegrees, mLocalRotation)) return;
    mLocalRotation = eulerDegrees;
    Changed(false);
}
void RectTransform::SetRotationZ(float degrees) {
    SetLocalRotation(Vec3{mLocalRotation.x, mLocalRotation.y, degrees});
}

// The generation moves first, so a listener that queries a rect gets a fresh one. It is shared by
// all transforms, which also makes descendants' cached values stale without walking them.
void RectTransform::Changed(bool dimensions) {
    ++sGeneration;
    if (dimensions && mNode) mNode->NotifyDimensionsChanged();
}

// A root resolves against an empty rect: its anchors contribute nothing and its size equals its
// size delta.
Rect RectTransform::ParentRect() const {
    if (mNode && mNode->Parent()) return mNode->Parent()->Transform().GetRect();
    return Rect{};
}

// Pulls the parent up to date first, recursively up to the root or an ancestor already current for
// this generation.
void RectTransform::Recompute() const {
    if (mCacheGen == sGeneration) return;
    const Rect parent = ParentRect();
    const Vec2 ps = parent.Size();
    // Anchors are fractions of the parent rect. With parent x -400 and width 800, anchors 0.25 and
    // 0.75 land at -200 and 200; a size delta of -20 then makes the width 380.
    const Vec2 aMin{parent.x + mAnchorMin.x * ps.x, parent.y + mAnchorMin.y * ps.y};
    const Vec2 aMax{parent.x + mAnchorMax.x * ps.x, parent.y + mAnchorMax.y * ps.y};
    const Vec2 size{aMax.x - aMin.x + mSizeDelta.x, aMax.y - aMin.y + mSizeDelta.y};
    // The rect is relative to the pivot, which is the local origin: width 380 with pivot 0.5
    // starts at -190.
    mCachedRect = Rect{-mPivot.x * size.x, -mPivot.y * size.y, size.x, size.y};
    // The pivot sits at the anchor reference point (the anchors' span interpolated
    // by the pivot) plus the anchored position.
    mCachedLocalPos = Vec2{aMin.x + (aMax.x - aMin.x) * mPivot.x + mAnchoredPosition.x,
                           aMin.y + (aMax.y - aMin.y) * mPivot.y + mAnchoredPosition.y};
    // The matrix takes points from this rect's space to the parent's; the parent's world matrix on
    // its left then carries them on to world space.
    const Affine2D local =
        Affine2D::TRS(mCachedLocalPos, mLocalRotation.z, Vec2{mLocalScale.x, mLocalScale.y});
    if (mNode && mNode->Parent())
        mCachedWorld = mNode->Parent()->Transform().LocalToWorld() * local;
    else
        mCachedWorld = local;
    mCacheGen = sGeneration;
}

Vec3 RectTransform::LocalPosition() const {
    Recompute();
    return Vec3{mCachedLocalPos.x, mCachedLocalPos.y, mLocalZ};
}

// Position is stored relative to the anchors, so the reference point is recovered by taking the
// old offset away. With local x 30 and offset 10 it is 20, and a request for 50 stores 30.
void RectTransform::SetLocalPosition(Vec3 p) {
    Recompute();
    const Vec2 reference{mCachedLocalPos.x - mAnchoredPosition.x, mCachedLocalPos.y - mAnchoredPosition.y};
    mLocalZ = p.z;
    mAnchoredPosition = Vec2{p.x - reference.x, p.y - reference.y};
    Changed(false);
}

Rect RectTransform::GetRect() const {
    Recompute();
    return mCachedRect;
}

// Solves the size formula for the delta. A width of 300 with anchors 0 and 1 in an 800 wide parent
// needs -500; with equal anchors the delta is the size itself.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Vec2 ps = ParentRect().Size();
    Vec2 sd = mSizeDelta;
    if (axis == Axis::Horizontal)
        sd.x = size - ps.x * (mAnchorMax.x - mAnchorMin.x);
    else
        sd.y = size - ps.y * (mAnchorMax.y - mAnchorMin.y);
    SetSizeDelta(sd);
}

// Works on copies through references to the chosen axis, so the other axis keeps its values.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    Vec2 aMin = mAnchorMin, aMax = mAnchorMax, sd = mSizeDelta, ap = mAnchoredPosition;
    float& minA = vertical ? aMin.y : aMin.x;
    float& maxA = vertical ? aMax.y : aMax.x;
    float& sizeA = vertical ? sd.y : sd.x;
    float& posA = vertical ? ap.y : ap.x;
    const float pivot = vertical ? mPivot.y : mPivot.x;
    // Both anchors meet on the edge, so the size delta becomes the full size on this axis.
    minA = anchor;
    maxA = anchor;
    sizeA = size;
    // The offset runs from the edge to the pivot. For the right edge, inset 10, size 100 and pivot
    // 0.5 give -60, so the rect ends 10 short of the edge.
    posA = fromEnd ? -inset - size * (1.0f - pivot) : inset + size * pivot;
    const bool dims = !Same(aMin, mAnchorMin) || !Same(aMax, mAnchorMax) || !Same(sd, mSizeDelta);
    // Layout groups call this every pass; an unchanged placement must not
    // invalidate caches or wake dimension listeners.
    if (!dims && Same(ap, mAnchoredPosition)) return;
    mAnchorMin = aMin;
    mAnchorMax = aMax;
    mSizeDelta = sd;
    mAnchoredPosition = ap;
    Changed(dims);
}

Affine2D RectTransform::LocalMatrix() const {
    Recompute();
    return Affine2D::TRS(mCachedLocalPos, mLocalRotation.z, Vec2{mLocalScale.x, mLocalScale.y});
}

Affine2D RectTransform::LocalToWorld() const {
    Recompute();
    return mCachedWorld;
}

// Order before the transform: lower left, upper left, upper right, lower right.
std::array<Vec2, 4> RectTransform::WorldCorners() const {
    const Rect r = GetRect();
    const Affine2D m = LocalToWorld();
    return {m.TransformPoint(Vec2{r.xMin(), r.yMin()}), m.TransformPoint(Vec2{r.xMin(), r.yMax()}),
            m.TransformPoint(Vec2{r.xMax(), r.yMax()}), m.TransformPoint(Vec2{r.xMax(), r.yMin()})};
}

// The axis-aligned bounds of the four corners, so a rotated rect gets a larger box: a 100 square
// turned by 45 degrees gives about 141.
Rect RectTransform::WorldRect() const {
    const auto c = WorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c) {
        x0 = p.x < x0 ? p.x : x0;
        x1 = p.x > x1 ? p.x : x1;
        y0 = p.y < y0 ? p.y : y0;
        y1 = p.y > y1 ? p.y : y1;
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Tests in local space, so a rotated rect is matched by its real outline rather than its bounds.
bool RectTransform::ContainsWorldPoint(Vec2 world) const {
    return GetRect().Contains(InverseTransformPoint(world));
}

// The local origin is the pivot, so the matrix translation is the pivot's world position.
Vec2 RectTransform::WorldPosition() const {
    const Affine2D m = LocalToWorld();
    return Vec2{m.tx, m.ty};
}

void RectTransform::SetWorldPosition(Vec2 world) {
    Vec2 local = world;
    if (mNode && mNode->Parent()) local = mNode->Parent()->Transform().InverseTransformPoint(world);
    // Passes the current z, which a 2D move must keep.
    SetLocalPosition(Vec3{local.x, local.y, mLocalZ});
}

// Multiplies the scales per axis up the chain without regard to rotation.
Vec2 RectTransform::WorldScale() const {
    Vec2 s{mLocalScale.x, mLocalScale.y};
    for (Node* p = mNode ? mNode->Parent() : nullptr; p; p = p->Parent()) {
        const Vec3 ps = p->Transform().LocalScale();
        s = Vec2{s.x * ps.x, s.y * ps.y};
    }
    return s;
}

// A plain sum in degrees, not wrapped: 350 under a parent at 20 gives 370.
float RectTransform::WorldRotationZ() const {
    float r = mLocalRotation.z;
    for (Node* p = mNode ? mNode->Parent() : nullptr; p; p = p->Parent())
        r += p->Transform().LocalRotation().z;
    return r;
}

}  // namespace Eng
