// Eng::Viewport3D: marks a node whose subtree is a 3D scene (the panorama). The
// renderer draws it, in the node's screen rectangle and at its place in the UI
// drawing order, through the first active Camera3D below the node: meshes and
// sprites ordered by sorting order, then far to near. UI graphics below the node
// are not drawn. Raycast picks box colliders with a ray through a UI point. With
// raycastTarget on, the view catches the pointer in its rectangle where no UI in front
// does, and the event system hands the event to the nearest box collider's node under
// the pointer (see IRaycastForwarder).
#pragma once

#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/events/EventHandlers.h"

namespace Eng {

class Camera3D;
class Node;

class Viewport3D : public Component, public IRaycastForwarder {
public:
    Color clearColor{0, 0, 0, 1};  // fills the rectangle before the scene is drawn
    bool clear = true;             // fill with clearColor first
    bool raycastTarget = false;    // catch the pointer and pass it on to the box colliders

    bool IsRaycastTarget() const override { return raycastTarget; }
    std::vector<Node*> ForwardRaycast(Vec2 uiPoint) const override { return RaycastAll(uiPoint); }
    bool ProjectToUI(const Node* node, Vec2& uiPoint) const override;

    // The camera in use: the first active, enabled Camera3D below the node.
    Camera3D* FindCamera() const;
    // Placement of `node` (below this viewport) in the viewport's 3D space.
    glm::mat4 WorldMatrix(const Node* node) const;
    // Projection x view of the camera for the node's rectangle; identity without a camera.
    glm::mat4 ViewProjection() const;
    // A ray through a UI (world) point: origin and unit direction in 3D space.
    bool ScreenRay(Vec2 uiPoint, Vec3& origin, Vec3& direction) const;
    // The nearest node with an active BoxCollider the ray through `uiPoint` hits.
    Node* Raycast(Vec2 uiPoint) const;
    // Every hit node, nearest first.
    std::vector<Node*> RaycastAll(Vec2 uiPoint) const;
};

}  // namespace Eng
