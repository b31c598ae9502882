// GestureUnlockManager: press state from the polled pointer, the path and its fill-in
// rule, the lines' quads.
#include "src/games/lock/GestureUnlockManager.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventHandlers.h"
#include "engine/scene/events/EventSystem.h"

namespace Qel {

namespace {

// A grid point's pointer handlers: entering or pressing it offers it to the lock.
class GesturePoint : public Eng::Component,
                     public Eng::IPointerEnterHandler,
                     public Eng::IPointerDownHandler {
public:
    Eng::Ref<GestureUnlockManager> lock;  // the lock the point belongs to

    void OnPointerEnter(Eng::PointerEventData&) override { Offer(); }
    void OnPointerDown(Eng::PointerEventData&) override { Offer(); }

private:
    void Offer() {
        if (GestureUnlockManager* m = lock.Get()) m->AddSelectPoint(node());
    }
};

// The point's own graphic, to colour it.
Eng::Graphic* GraphicOf(Eng::Node* point) {
    return point ? point->GetComponent<Eng::Graphic>() : nullptr;
}

}  // namespace

GestureUnlockManager* GestureUnlockManager::Create(Eng::Color lineColor, float halfHeight) {
    Eng::UIRoot* root = Eng::UIRoot::Current();
    if (!root || !root->RootNode()) return nullptr;
    Eng::Node* node = Eng::Node::Create("GestureUnlockLines", root->RootNode());
    node->Transform().SetAnchors({0, 0}, {1, 1});
    node->Transform().SetSizeDelta({0, 0});
    auto* lock = node->AddComponent<GestureUnlockManager>();
    lock->color = lineColor;
    lock->nHalfHeight = halfHeight;
    return lock;
}

void GestureUnlockManager::Awake() {
    raycastTarget = false;
    // Press: tell the listener the drawing starts; release: hand over what was drawn.
    onInputState = [this](bool pressing) {
        if (pressing) {
            if (mDragListener) mDragListener(true, lstPassword);
        } else if (!lstPassword.empty()) {
            const std::vector<int> numbers = lstPassword;
            if (mDragListener) mDragListener(false, numbers);
        }
    };
}

void GestureUnlockManager::SetPassButton(std::vector<Eng::Node*> points) {
    lstPoints.clear();
    for (Eng::Node* p : points) lstPoints.emplace_back(p);
    InitEnterEvent();
}

void GestureUnlockManager::InitEnterEvent() {
    for (auto& ref : lstPoints) {
        Eng::Node* p = ref.Get();
        if (!p) continue;
        auto* handler = p->GetComponent<GesturePoint>();
        if (!handler) handler = p->AddComponent<GesturePoint>();
        handler->lock = Eng::Ref<GestureUnlockManager>(this);
    }
}

void GestureUnlockManager::ClearLines() {
    if (lstSelectPoints.empty() && lstPassword.empty() && mShownClear) return;
    lstSelectPoints.clear();
    lstPassword.clear();
    for (auto& ref : lstPoints)
        if (Eng::Graphic* g = GraphicOf(ref.Get())) g->SetColor(clrUnSelect);
    mShownClear = true;
    DrawLines();
}

bool GestureUnlockManager::IsPressed() {
    Eng::EventSystem* events = Eng::EventSystem::Current();
    if (!events) return isPressing;
    const auto& p = events->Polled();
    vtPressPos = p.position;
    // Touches and the mouse report the same flags; a tap inside one frame is a press
    // followed by its release.
    if (p.pressedThisFrame && !isPressing) {
        isPressing = true;
        if (onInputState) onInputState(true);
    }
    if (isPressing) {
        // The point under the pointer this frame (the press itself, and moves too fast for
        // the hover events to see every point).
        for (auto& ref : lstPoints)
            if (Eng::Node* n = ref.Get();
                n && n->ActiveInHierarchy() && n->Transform().ContainsWorldPoint(p.position))
                AddSelectPoint(n);
    }
    const bool held = p.mouseHeld || p.touchCount > 0;
    if (isPressing && !held) {
        isPressing = false;
        if (onInputState) onInputState(false);
    }
    return isPressing;
}

int GestureUnlockManager::NumberOf(const Eng::Node* point) const {
    for (size_t i = 0; i < lstPoints.size(); ++i)
        if (lstPoints[i].Get() == point) return static_cast<int>(i) + 1;
    return 0;
}

bool GestureUnlockManager::InPath(int number) const {
    return std::find(lstPassword.begin(), lstPassword.end(), number) != lstPassword.end();
}

void GestureUnlockManager::Select(int number) {
    Eng::Node* point = lstPoints[number - 1].Get();
    lstSelectPoints.emplace_back(point);
    lstPassword.push_back(number);
    if (Eng::Graphic* g = GraphicOf(point)) g->SetColor(clrSelect);
    mShownClear = false;
    DrawLines();
}

void GestureUnlockManager::AddSelectPoint(Eng::Node* point) {
    if (!isPressing) return;
    const int n = NumberOf(point);
    if (n == 0 || InPath(n)) return;
    if (!lstPassword.empty()) {
        // Across a whole row the middle point counts as passed; vertical and diagonal
        // jumps take no point in between.
        const int last = lstPassword.back();
        const bool left = std::find(std::begin(mAngleNum1), std::end(mAngleNum1), n) != std::end(mAngleNum1);
        const bool right = std::find(std::begin(mAngleNum2), std::end(mAngleNum2), n) != std::end(mAngleNum2);
        int middle = 0;
        if (left && last == n + 2) middle = n + 1;
        if (right && last == n - 2) middle = n - 1;
        if (middle > 0 && middle <= static_cast<int>(lstPoints.size()) && !InPath(middle)) Select(middle);
    }
    Select(n);
}

void GestureUnlockManager::Update() {
    IsPressed();
    if (!isPressing)
        ClearLines();
    else
        DrawLines();  // the loose end follows the pointer
}

void GestureUnlockManager::LateUpdate() {
    // Panels opened after the lock would be drawn over it: stay the root's last child.
    if (Eng::Node* n = node(); n && n->Parent() && n->SiblingIndex() != n->Parent()->ChildCount() - 1)
        n->SetAsLastSibling();
}

void GestureUnlockManager::OnDisable() {
    isPressing = false;
    ClearLines();
}

void GestureUnlockManager::DrawLine(Eng::MeshData& mesh, Eng::Vec2 start, Eng::Vec2 end,
                                    float halfUnits) const {
    Eng::Vec2 d{end.x - start.x, end.y - start.y};
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 0.0001f) return;
    const Eng::Vec2 n{-d.y / len * halfUnits, d.x / len * halfUnits};
    auto v = [&](Eng::Vec2 p, float u, float vv) {
        return Eng::UIVertex{Eng::Vec3{p.x, p.y, 0}, Eng::Vec2{u, vv}, color};
    };
    mesh.AddQuad(v({start.x + n.x, start.y + n.y}, 0, 1), v({end.x + n.x, end.y + n.y}, 1, 1),
                 v({end.x - n.x, end.y - n.y}, 1, 0), v({start.x - n.x, start.y - n.y}, 0, 0));
}

void GestureUnlockManager::PopulateMesh(Eng::MeshData& mesh) {
    mesh.Clear();
    Eng::Node* self = node();
    if (!self || lstSelectPoints.empty()) return;
    Eng::UIRoot* root = Eng::UIRoot::Current();
    const float scale = root && root->ScaleFactor() > 0 ? root->ScaleFactor() : 1.0f;
    const float half = nHalfHeight / scale;  // pixels to UI units
    auto local = [&](Eng::Vec2 world) { return self->Transform().InverseTransformPoint(world); };
    std::vector<Eng::Vec2> centres;
    for (auto& ref : lstSelectPoints)
        if (Eng::Node* p = ref.Get()) centres.push_back(local(p->Transform().WorldRect().Center()));
    for (size_t i = 1; i < centres.size(); ++i) DrawLine(mesh, centres[i - 1], centres[i], half);
    if (isPressing && !centres.empty()) DrawLine(mesh, local(vtPressPos), centres.back(), half);
}

}  // namespace Qel
