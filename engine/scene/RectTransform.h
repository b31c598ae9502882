// Eng::RectTransform: where a node sits inside its parent's rectangle (anchors,
// pivot, anchored position, size delta) plus local z, scale and rotation, and the
// derived rectangles, matrices and point conversions. UI space has y up.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/scene/Affine2D.h"
#include "engine/scene/Rect.h"

namespace Eng {

class Node;

class RectTransform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    explicit RectTransform(Node* owner) : mNode(owner) {}

    Vec2 AnchorMin() const { return mAnchorMin; }
    Vec2 AnchorMax() const { return mAnchorMax; }
    Vec2 Pivot() const { return mPivot; }
    Vec2 AnchoredPosition() const { return mAnchoredPosition; }
    Vec2 SizeDelta() const { return mSizeDelta; }
    float LocalZ() const { return mLocalZ; }
    Vec3 LocalScale() const { return mLocalScale; }
    // Euler angles in degrees; only z enters the 2D matrices.
    Vec3 LocalRotation() const { return mLocalRotation; }

    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    void SetSizeDelta(Vec2 v);
    void SetLocalZ(float z);
    void SetLocalScale(Vec3 s);
    void SetLocalRotation(Vec3 eulerDegrees);
    void SetRotationZ(float degrees);

    // Position of the pivot in the parent's local space (x, y) and local z.
    Vec3 LocalPosition() const;
    // Moves the pivot to `p` in the parent's space by changing the anchored position.
    void SetLocalPosition(Vec3 p);

    // The rectangle in this node's own space: the pivot is the origin.
    Rect GetRect() const;
    Vec2 Size() const { return GetRect().Size(); }
    // Sets the size along one axis while keeping the anchors (adjusts size delta).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors both ends of `axis` to one parent edge, `inset` from it, with `size`;
    // layout groups place their children with this.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // This node's space to its parent's space.
    Affine2D LocalMatrix() const;
    // This node's space to world (UI root) space.
    Affine2D LocalToWorld() const;
    Affine2D WorldToLocal() const { return LocalToWorld().Inverse(); }
    Vec2 TransformPoint(Vec2 local) const { return LocalToWorld().TransformPoint(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return WorldToLocal().TransformPoint(world); }

    // World-space corners: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> WorldCorners() const;
    // Axis-aligned bounds of the world corners.
    Rect WorldRect() const;
    bool ContainsWorldPoint(Vec2 world) const;

    // World position of the pivot, and its setter (keeps the anchors).
    Vec2 WorldPosition() const;
    void SetWorldPosition(Vec2 world);
    // Product of the scales and the sum of the z rotations up to the root.
    Vec2 WorldScale() const;
    float WorldRotationZ() const;

    // Bumped by any change of any transform in the process; caches compare it.
    static uint64_t Generation() { return sGeneration; }
    // Marks every cached rect stale (the root's size changed, a node moved).
    static void InvalidateAll() { ++sGeneration; }

private:
    friend class Node;
    void Changed(bool dimensions);
    void Recompute() const;
    Rect ParentRect() const;

    Node* mNode;                   // the owning node
    Vec2 mAnchorMin{0.5f, 0.5f};   // lower-left anchor, fraction of the parent rect
    Vec2 mAnchorMax{0.5f, 0.5f};   // upper-right anchor
    Vec2 mPivot{0.5f, 0.5f};       // fraction of the own rect that is the origin
    Vec2 mAnchoredPosition{0, 0};  // pivot offset from the anchor reference point
    Vec2 mSizeDelta{100, 100};     // size beyond the anchor span
    float mLocalZ = 0;             // local position z
    Vec3 mLocalScale{1, 1, 1};     // local scale
    Vec3 mLocalRotation{0, 0, 0};  // Euler degrees

    mutable uint64_t mCacheGen = 0;  // generation the caches below were made in
    mutable Rect mCachedRect;        // GetRect()
    mutable Vec2 mCachedLocalPos;    // LocalPosition() x, y
    mutable Affine2D mCachedWorld;   // LocalToWorld()
    static inline uint64_t sGeneration = 1;
};

}  // namespace Eng
