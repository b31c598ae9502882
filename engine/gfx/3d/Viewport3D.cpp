// 3D placement, camera matrices and box picking for the 3D viewport (no GL here).
#include "engine/gfx/3d/Viewport3D.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <utility>

#include "engine/gfx/3d/BoxCollider.h"
#include "engine/gfx/3d/Camera3D.h"
#include "engine/scene/Node.h"

namespace Eng {

namespace {

// Places nodes in the viewport's 3D space and converts between that space and UI points.
// WorldMatrix chains the local matrices, and ViewProjection adds the camera; ProjectToUI applies
// the result forwards, while ScreenRay inverts it to get the ray that RaycastAll tests against the
// boxes. Matrices are rebuilt from the node tree on each call, so moved nodes need no
// invalidation, but repeated calls repeat the walk.
glm::mat4 LocalMatrix(const Node* node) {
    const RectTransform& t = node->Transform();
    const Vec3 p = t.LocalPosition();
    const Vec3 r = t.LocalRotation();
    const Vec3 s = t.LocalScale();
    glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(p.x, p.y, p.z));
    // Euler degrees applied z first, then x, then y.
    m = glm::rotate(m, glm::radians(r.y), glm::vec3(0, 1, 0));
    // Each glm call multiplies on the right, so the last one written acts on a point first: scale,
    // the three rotations, then the translation.
    m = glm::rotate(m, glm::radians(r.x), glm::vec3(1, 0, 0));
    m = glm::rotate(m, glm::radians(r.z), glm::vec3(0, 0, 1));
    return glm::scale(m, glm::vec3(s.x, s.y, s.z));
}

// Searches depth first, so a camera deep under the first child wins over one directly on the
// second child.
Camera3D* FindCameraBelow(const Node* node) {
    for (int i = 0; i < node->ChildCount(); ++i) {
        const Node* child = node->Child(i);
        if (!child->ActiveInHierarchy()) continue;
        if (auto* cam = child->GetComponent<Camera3D>(); cam && cam->IsActiveAndEnabled()) return cam;
        if (auto* cam = FindCameraBelow(child)) return cam;
    }
    return nullptr;
}

void CollectColliders(const Node* node, std::vector<const BoxCollider*>& out) {
    for (int i = 0; i < node->ChildCount(); ++i) {
        const Node* child = node->Child(i);
        if (!child->ActiveInHierarchy()) continue;
        for (auto* box : child->GetComponents<BoxCollider>())
            if (box->IsActiveAndEnabled()) out.push_back(box);
        CollectColliders(child, out);
    }
}

// Slab test of a ray against an axis-aligned box; the entry distance, or < 0.
float RayBox(glm::vec3 o, glm::vec3 d, glm::vec3 lo, glm::vec3 hi) {
    float tMin = -1e30f, tMax = 1e30f;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of planes never crosses them, so it misses unless it starts
        // between them; this also avoids dividing by zero.
        if (std::fabs(d[a]) < 1e-12f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return -1;
            continue;
        }
        float t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
        // A negative direction meets the high plane first: from 5 with direction -1, a box from -1
        // to 1 gives 6 and 4, swapped to 4 and 6.
        if (t0 > t1) std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax) return -1;
    }
    // The exit lies behind the origin, so the whole box does. If just the entry does, the ray
    // starts inside and the result is 0, which still counts as a hit.
    if (tMax < 0) return -1;
    return tMin >= 0 ? tMin : 0;
}

}  // namespace

Camera3D* Viewport3D::FindCamera() const {
    return FindCameraBelow(node());
}

// Parents multiply on the left while walking up. The walk stops before the viewport's own node, so
// its UI position and scale do not enter the 3D space.
glm::mat4 Viewport3D::WorldMatrix(const Node* n) const {
    glm::mat4 m(1);
    for (const Node* cur = n; cur && cur != node(); cur = cur->Parent()) m = LocalMatrix(cur) * m;
    return m;
}

glm::mat4 Viewport3D::ViewProjection() const {
    Camera3D* cam = FindCamera();
    if (!cam) return glm::mat4(1);
    const Rect r = node()->Transform().WorldRect();
    const float aspect = r.height > 0 ? r.width / r.height : 1.0f;
    // The camera looks along +z; GL's view space looks along -z, hence the flip.
    const glm::mat4 view =
        glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(WorldMatrix(cam->node()));
    const glm::mat4 proj =
        glm::perspective(glm::radians(cam->fieldOfView), aspect, cam->nearClip, cam->farClip);
    return proj * view;
}

// On false, origin and direction are left untouched. Points outside the rectangle are not refused
// and yield rays beyond the visible picture.
bool Viewport3D::ScreenRay(Vec2 uiPoint, Vec3& origin, Vec3& direction) const {
    if (!FindCamera()) return false;
    const Rect r = node()->Transform().WorldRect();
    if (r.width <= 0 || r.height <= 0) return false;
    // Maps the rectangle to -1..1: with r.x = 100 and width 200, point 150 gives -0.5.
    const float nx = (uiPoint.x - r.x) / r.width * 2.0f - 1.0f;
    const float ny = (uiPoint.y - r.y) / r.height * 2.0f - 1.0f;
    const glm::mat4 inv = glm::inverse(ViewProjection());
    glm::vec4 nearP = inv * glm::vec4(nx, ny, -1, 1);
    glm::vec4 farP = inv * glm::vec4(nx, ny, 1, 1);
    // The inverse projection leaves w different from 1, so both points need this divide before
    // they can be subtracted.
    nearP /= nearP.w;
    farP /= farP.w;
    const glm::vec3 d = glm::normalize(glm::vec3(farP - nearP));
    origin = Vec3{nearP.x, nearP.y, nearP.z};
    direction = Vec3{d.x, d.y, d.z};
    return true;
}

std::vector<Node*> Viewport3D::RaycastAll(Vec2 uiPoint) const {
    std::vector<Node*> out;
    Vec3 o, d;
    if (!ScreenRay(uiPoint, o, d)) return out;
    std::vector<const BoxCollider*> boxes;
    CollectColliders(node(), boxes);
    std::vector<std::pair<float, Node*>> hits;
    for (const BoxCollider* box : boxes) {
        const glm::mat4 inv = glm::inverse(WorldMatrix(box->node()));
        const glm::vec3 lo(inv * glm::vec4(o.x, o.y, o.z, 1));
        // With w = 0 the node's translation does not apply. The length is kept as it comes, so a
        // node scaled by 2 halves it and t still measures along the original ray.
        const glm::vec3 ld(inv * glm::vec4(d.x, d.y, d.z, 0));
        const glm::vec3 c(box->center.x, box->center.y, box->center.z);
        const glm::vec3 h(box->size.x * 0.5f, box->size.y * 0.5f, box->size.z * 0.5f);
        const float t = RayBox(lo, ld, c - h, c + h);
        if (t < 0) continue;
        // Distance in viewport space, so boxes under differently scaled parents compare.
        const glm::vec3 hitLocal = lo + ld * t;
        const glm::vec3 hitWorld(WorldMatrix(box->node()) * glm::vec4(hitLocal, 1));
        hits.emplace_back(glm::length(hitWorld - glm::vec3(o.x, o.y, o.z)), box->node());
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A node with several boxes is listed once, at its nearest hit, because the hits are already
    // sorted.
    for (auto& [dist, n] : hits)
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    return out;
}

// Projects the target's origin and leaves uiPoint untouched on false. Depth is not compared with
// the far plane or with other objects, so a covered node still succeeds.
bool Viewport3D::ProjectToUI(const Node* target, Vec2& uiPoint) const {
    if (!target || !FindCamera()) return false;
    const Rect r = node()->Transform().WorldRect();
    if (r.width <= 0 || r.height <= 0) return false;
    const glm::vec4 clip = ViewProjection() * (WorldMatrix(target) * glm::vec4(0, 0, 0, 1));
    if (clip.w <= 1e-6f) return false;  // behind the camera
    const float nx = clip.x / clip.w, ny = clip.y / clip.w;
    if (nx < -1 || nx > 1 || ny < -1 || ny > 1) return false;
    // Reverses the mapping in ScreenRay: -0.5 with r.x = 100 and width 200 gives 150.
    uiPoint = Vec2{r.x + (nx + 1) * 0.5f * r.width, r.y + (ny + 1) * 0.5f * r.height};
    return true;
}

Node* Viewport3D::Raycast(Vec2 uiPoint) const {
    auto all = RaycastAll(uiPoint);
    return all.empty() ? nullptr : all.front();
}

}  // namespace Eng
