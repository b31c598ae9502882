// Pointer and keyboard routing. Raycasts walk the tree in draw order and keep the
// last hit; handlers are found by walking up from the hit node. Press, click and
// drag follow the usual UI-engine rules: the press goes to the nearest down (or
// click) handler, a click needs the release over the same click handler with no
// movement beyond the drag threshold, and a drag that starts on another handler
// releases the press.
#include "engine/scene/events/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTreeAccess.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventHandlers.h"

namespace Eng {

namespace {

// Turns raw pointer and key input into calls on handler components. Pointer calls build their
// event with MakeData(), which raycasts the node tree, then look up a target with FindHandler()
// and run it through Execute(). One press is tracked at a time: mPointer describes it from
// PointerDown() until PointerUp() or PointerCancel(), and mPressedId is negative in between.
// Tick() publishes the flags and movement gathered since the last Tick() and fires long presses.
// Keys go to the selected component first and then, unless it used them, to the listeners.
std::vector<EventSystem*>& Alive() {
    static std::vector<EventSystem*> systems;  // creation order; Current() is the last
    return systems;
}

template <class I>
bool HandlesOn(const Node* n) {
    for (int i = 0; i < n->ComponentCount(); ++i) {
        Component* c = n->ComponentAt(i);
        if (c->IsActiveAndEnabled() && dynamic_cast<I*>(c)) return true;
    }
    return false;
}

// The nearest node from `from` up whose live component implements I.
template <class I>
Node* FindHandler(Node* from) {
    for (Node* n = from; n; n = n->Parent())
        if (n->ActiveInHierarchy() && HandlesOn<I>(n)) return n;
    return nullptr;
}

// Runs `f` on every live component of `target` implementing I. Selectables under
// a non-interactable canvas group swallow the event without seeing it.
template <class I, class F>
void Execute(Node* target, F&& f) {
    if (!target) return;
    Ref<Node> guard(target);
    const bool interactable = CanvasGroup::GroupsAllowInteraction(target);
    // Receivers are gathered before the first call because a handler may add, remove or delete
    // components on this node. Each one is checked again when its turn comes.
    std::vector<Ref<Component>> receivers;
    for (int i = 0; i < target->ComponentCount(); ++i) {
        Component* c = target->ComponentAt(i);
        if (c->IsActiveAndEnabled() && dynamic_cast<I*>(c)) receivers.emplace_back(c);
    }
    for (auto& r : receivers) {
        Component* c = r.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        if (c->IsSelectable() && !interactable) continue;
        I* handler = dynamic_cast<I*>(c);
        GuardedCall("pointer handler", [&] { f(*handler); });
    }
}

// Walks depth first, a node before its children, so later hits lie on top. `blocked` is passed by
// value and carries the canvas group state down: a group with blocksRaycasts off shuts out its
// subtree, and a deeper group with ignoreParentGroups and blocksRaycasts both on opens it again.
void Collect(Node* n, Vec2 p, bool blocked, std::vector<Node*>& hits) {
    if (!n->ActiveInHierarchy()) return;
    for (auto* g : n->GetComponents<CanvasGroup>()) {
        if (!g->IsEnabled()) continue;
        if (g->ignoreParentGroups)
            blocked = !g->blocksRaycasts;
        else if (!g->blocksRaycasts)
            blocked = true;
    }
    if (!blocked) {
        bool target = false;
        for (int i = 0; i < n->ComponentCount() && !target; ++i) {
            Component* c = n->ComponentAt(i);
            target = c->IsActiveAndEnabled() && c->IsRaycastTarget();
        }
        if (target && n->Transform().ContainsWorldPoint(p)) {
            bool valid = true;
            // Active components on the node and on its ancestors can veto the point, so a parent
            // can cut off hits on parts of its descendants.
            for (const Node* up = n; up && valid; up = up->Parent())
                for (int i = 0; i < up->ComponentCount() && valid; ++i) {
                    Component* c = up->ComponentAt(i);
                    if (c->IsActiveAndEnabled() && !c->IsRaycastLocationValid(p)) valid = false;
                }
            if (valid) hits.push_back(n);
        }
    }
    // Children are visited even if this node was missed or blocked: they may lie outside its
    // rectangle, or carry a group that lifts the block.
    for (Node* child : n->Children()) Collect(child, p, blocked, hits);
}

float Distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The scene nodes a forwarding target (a 3D view) has under the point, nearest first.
std::vector<Node*> Forwarded(Node* target, Vec2 uiPoint) {
    for (int i = 0; i < target->ComponentCount(); ++i) {
        Component* c = target->ComponentAt(i);
        if (!c->IsActiveAndEnabled()) continue;
        // The first active forwarder decides, even with an empty result; later ones are not asked.
        if (auto* f = dynamic_cast<IRaycastForwarder*>(c)) return f->ForwardRaycast(uiPoint);
    }
    return {};
}

}  // namespace

// Keeps a pointer to the root, which must outlive this object.
EventSystem::EventSystem(UIRoot& root) : mRoot(&root) {
    Alive().push_back(this);
}

EventSystem::~EventSystem() {
    std::erase(Alive(), this);
}

EventSystem* EventSystem::Current() {
    return Alive().empty() ? nullptr : Alive().back();
}

std::vector<Node*> EventSystem::RaycastAll(Vec2 uiPoint) const {
    std::vector<Node*> hits;
    if (Node* root = mRoot->RootNode()) Collect(root, uiPoint, false, hits);
    // Collect() yields back to front; callers get the topmost hit first.
    std::reverse(hits.begin(), hits.end());
    // Each forwarding target is preceded by what its scene has under the point.
    std::vector<Node*> out;
    for (Node* n : hits) {
        for (Node* f : Forwarded(n, uiPoint)) out.push_back(f);
        out.push_back(n);
    }
    return out;
}

Node* EventSystem::Raycast(Vec2 uiPoint) const {
    std::vector<Node*> hits;
    if (Node* root = mRoot->RootNode()) Collect(root, uiPoint, false, hits);
    if (hits.empty()) return nullptr;
    // Only the topmost target forwards: a scene behind a panel gets nothing.
    auto forwarded = Forwarded(hits.back(), uiPoint);
    return forwarded.empty() ? hits.back() : forwarded.front();
}

bool EventSystem::IsPointerOverUI() const {
    std::vector<Node*> hits;
    // Calls Collect() and not Raycast(), because Raycast() would return a node from inside the 3D
    // view and hide that the view itself was hit.
    if (Node* root = mRoot->RootNode()) Collect(root, mRoot->ScreenToUI(mLastScreenPos), false, hits);
    // A 3D view behind the UI is not UI.
    if (hits.empty()) return false;
    for (int i = 0; i < hits.back()->ComponentCount(); ++i)
        if (dynamic_cast<IRaycastForwarder*>(hits.back()->ComponentAt(i))) return false;
    return true;
}

// Measures the delta from the previous UI position and then overwrites that position, so it should
// run once per input event: a second call at the same point would report no movement.
PointerEventData EventSystem::MakeData(int pointerId, Vec2 screenPos) {
    PointerEventData e;
    e.pointerId = pointerId;
    e.screenPosition = screenPos;
    e.position = mRoot->ScreenToUI(screenPos);
    e.delta = Vec2{e.position.x - mLastUIPos.x, e.position.y - mLastUIPos.y};
    e.hitNode = Raycast(e.position);
    e.pressPosition = mRoot->ScreenToUI(mPointer.pressScreenPos);
    e.pressNode = mPointer.press.Get();
    e.dragNode = mPointer.drag.Get();
    e.dragging = mPointer.dragging;
    e.eligibleForClick = mPointer.eligibleForClick;
    e.eventSystem = this;
    mLastScreenPos = screenPos;
    mLastUIPos = e.position;
    return e;
}

void EventSystem::UpdateHover(PointerEventData& e) {
    std::vector<Ref<Node>> chain;
    for (Node* n = e.hitNode; n; n = n->Parent()) chain.emplace_back(n);
    // The same innermost node counts as no change. A deleted one reads null and compares unequal,
    // so the chain is rebuilt.
    if (!mHovered.empty() && !chain.empty() && mHovered.front() == chain.front()) return;
    auto inChain = [](const std::vector<Ref<Node>>& list, const Ref<Node>& n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    };
    // Exit from the old target up to (not including) the first shared ancestor,
    // then enter from the new target up to it.
    const auto old = std::move(mHovered);
    // Stored before the handlers run, so a nested hover update starts from the new chain.
    mHovered = chain;
    // Moving from an icon in a button in a panel to a label in the same panel: the icon and the
    // button get an exit, the label gets an enter, and the panel gets neither. With no new target
    // the whole old chain exits.
    for (const auto& n : old) {
        if (!n) continue;
        if (inChain(chain, n)) break;
        Execute<IPointerExitHandler>(n.Get(), [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    }
    for (const auto& n : chain) {
        if (!n) continue;
        if (inChain(old, n)) break;
        Execute<IPointerEnterHandler>(n.Get(), [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
    }
}

void EventSystem::PointerDown(int pointerId, Vec2 screenPos) {
    // Multi-touch off: a second finger does nothing while the first is down.
    if (mPressedId >= 0) {
        if (!multiTouch || pointerId == mPressedId) return;
        // The newer finger takes over: the first press gets its up event, but no click.
        PointerCancel();
    }
    mPressedId = pointerId;
    mPressedSinceTick = true;
    // Restarts the movement reference at the press, so a finger landing far from the last position
    // adds nothing to the polled delta.
    mPolledLastScreen = screenPos;
    mHavePolledLast = true;
    mPointer = PointerState{};
    mPointer.id = pointerId;
    mPointer.pressScreenPos = screenPos;
    mPointer.eligibleForClick = true;

    PointerEventData e = MakeData(pointerId, screenPos);
    // The jump from the last known position to the press is not a drag movement.
    e.delta = Vec2{0, 0};
    e.pressPosition = e.position;
    e.eligibleForClick = true;
    e.pressRealTime = Time::realTime();
    UpdateHover(e);

    Node* hit = e.hitNode;
    Component* selected = nullptr;
    if (Node* selNode = FindHandler<ISelectHandler>(hit))
        for (int i = 0; i < selNode->ComponentCount() && !selected; ++i) {
            Component* c = selNode->ComponentAt(i);
            if (c->IsActiveAndEnabled() && dynamic_cast<ISelectHandler*>(c)) selected = c;
        }
    if (selected && selected->IsSelectable() && !CanvasGroup::GroupsAllowInteraction(selected->node()))
        selected = nullptr;
    // When nothing selectable was hit, or the selectable sits under a non-interactable group, this
    // passes null and so clears the previous selection.
    SetSelected(selected);

    Node* press = FindHandler<IPointerDownHandler>(hit);
    e.pressNode = press;
    Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    // Without a down handler the click handler's node stands in as the press target, so it still
    // receives the up event.
    if (!press) press = FindHandler<IPointerClickHandler>(hit);
    mPointer.press = press;
    // Stored apart from the press target, because the nearest click handler may be a different
    // node from the nearest down handler.
    mPointer.click = FindHandler<IPointerClickHandler>(hit);
    mPointer.drag = FindHandler<IDragHandler>(hit);
    mPointer.longPress = FindHandler<ILongPressHandler>(hit);
    // Kept as a double for the subtraction in Tick(); a float gets coarser as the clock grows.
    mPointer.pressRealTime = Time::realTimeAsDouble();
    e.pressNode = press;
    e.dragNode = mPointer.drag.Get();
    Execute<IInitializePotentialDragHandler>(
        mPointer.drag.Get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void EventSystem::PointerMove(int pointerId, Vec2 screenPos) {
    // While a press is held, moves of other pointers are ignored; with nothing pressed, any
    // pointer can hover.
    if (mPressedId >= 0 && pointerId != mPressedId) return;
    // Adds up over the moves between two ticks: moves of 3 and 4 pixels to the right publish a
    // delta of 7.
    if (mHavePolledLast)
        mMovedSinceTick = Vec2{mMovedSinceTick.x + screenPos.x - mPolledLastScreen.x,
                               mMovedSinceTick.y + screenPos.y - mPolledLastScreen.y};
    mPolledLastScreen = screenPos;
    mHavePolledLast = true;
    PointerEventData e = MakeData(pointerId, screenPos);
    UpdateHover(e);
    if (mPressedId < 0) return;
    mPointer.screenPos = screenPos;

    // Measured in screen pixels from the press point, not from the last move. Once past the
    // threshold the press cannot click any more, even if the pointer returns or there is no drag
    // handler.
    if (!mPointer.dragging && Distance(screenPos, mPointer.pressScreenPos) > dragThresholdPixels) {
        mPointer.eligibleForClick = false;
        e.eligibleForClick = false;
        if (Node* drag = mPointer.drag.Get()) {
            mPointer.dragging = true;
            e.dragging = true;
            // The drag starts at the press position; the first OnDrag carries the move.
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            Node* press = mPointer.press.Get();
            if (press && press != drag) {
                Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
                // Cleared so that PointerUp() does not send this node a second up event.
                mPointer.press.Reset();
                e.pressNode = nullptr;
            }
        }
    }
    // Read again from mPointer, since a handler above may have cancelled the press or deleted the
    // drag node.
    if (mPointer.dragging)
        if (Node* drag = mPointer.drag.Get())
            Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::PointerUp(int pointerId, Vec2 screenPos) {
    if (pointerId != mPressedId) return;
    PointerEventData e = MakeData(pointerId, screenPos);
    UpdateHover(e);
    // The press is copied and cleared before the up, click and end-drag handlers run, so a handler
    // that starts a new press does not have it wiped afterwards.
    PointerState state = mPointer;
    mPressedId = -1;
    mReleasedSinceTick = true;
    mPointer = PointerState{};

    if (Node* press = state.press.Get())
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    Node* releaseClick = FindHandler<IPointerClickHandler>(e.hitNode);
    // The test that state.click is set matters: with no click handler at the press or at the
    // release, both sides would be null and compare equal.
    if (state.eligibleForClick && state.click && state.click.Get() == releaseClick) {
        e.clickCount = 1;
        Execute<IPointerClickHandler>(releaseClick, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    if (state.dragging)
        if (Node* drag = state.drag.Get()) {
            e.dragging = false;
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
        }
}

// Ends the press at the last known position. The up and end-drag events still go out so that
// handlers can leave their pressed state, but there is no click and hover stays as it was.
void EventSystem::PointerCancel() {
    if (mPressedId < 0) return;
    PointerEventData e = MakeData(mPressedId, mLastScreenPos);
    e.delta = Vec2{0, 0};
    PointerState state = mPointer;
    mPressedId = -1;
    mReleasedSinceTick = true;
    mPointer = PointerState{};
    if (Node* press = state.press.Get())
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    if (state.dragging)
        if (Node* drag = state.drag.Get())
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
}

void EventSystem::PublishPolled() {
    // Pointer id 0 is published as the mouse and positive ids as a touch. The count never exceeds
    // 1, since one press is tracked.
    mPolled.touchCount = mPressedId > 0 ? 1 : 0;
    mPolled.mouseHeld = mPressedId == 0;
    // Latched since the last Tick(), so a press and release between two ticks shows up as both
    // pressed and released while nothing is held.
    mPolled.pressedThisFrame = mPressedSinceTick;
    mPolled.releasedThisFrame = mReleasedSinceTick;
    mPolled.screenPosition = mPolledLastScreen;
    mPolled.position = mRoot->ScreenToUI(mPolledLastScreen);
    mPolled.screenDelta = mMovedSinceTick;
    mPolled.delta = mRoot->ScreenDeltaToUI(mMovedSinceTick);
    mMovedSinceTick = Vec2{0, 0};
    mPressedSinceTick = mReleasedSinceTick = false;
}

void EventSystem::Tick() {
    PublishPolled();
    // eligibleForClick also serves as the test that the pointer has stayed within the drag
    // threshold.
    if (mPressedId < 0 || mPointer.longPressSent || !mPointer.eligibleForClick) return;
    Node* target = mPointer.longPress.Get();
    if (!target || !target->ActiveInHierarchy()) return;
    float seconds = 0;
    bool found = false;
    for (int i = 0; i < target->ComponentCount() && !found; ++i) {
        Component* c = target->ComponentAt(i);
        if (auto* h = c->IsActiveAndEnabled() ? dynamic_cast<ILongPressHandler*>(c) : nullptr) {
            // The first active long-press handler on the node sets the wait for all of them.
            seconds = h->LongPressSeconds();
            found = true;
        }
    }
    // With a wait of 1 second and a press at 12.0, a tick at 12.9 returns here and one at 13.0
    // sends the event.
    if (!found || Time::realTimeAsDouble() - mPointer.pressRealTime < seconds) return;
    // The press is spent: its release will not click.
    mPointer.longPressSent = true;
    mPointer.eligibleForClick = false;
    PointerEventData e = MakeData(mPressedId, mLastScreenPos);
    e.delta = Vec2{0, 0};
    e.pressRealTime = static_cast<float>(mPointer.pressRealTime);
    Execute<ILongPressHandler>(target, [&](ILongPressHandler& h) { h.OnLongPress(e); });
}

// Plays a press and a release at the centre of the node. It refuses while a pointer is down, and
// when the topmost hit there does not belong to `node`, as when a popup covers it. True means the
// events were sent, not that a handler took them.
bool EventSystem::Tap(Node* node, int pointerId) {
    if (!node || !node->ActiveInHierarchy() || mPressedId >= 0) return false;
    // The rectangle is relative to the pivot: with the pivot at (0, 0) and a size of 100 by 40,
    // the local centre is (50, 20), which still has to be taken to UI space.
    const Vec2 center = node->Transform().TransformPoint(node->Transform().GetRect().Center());
    Node* hit = Raycast(center);
    if (!hit || !hit->IsChildOf(node)) return false;
    // PointerDown() and PointerUp() take screen pixels, so the UI point is converted back.
    const Vec2 screen = mRoot->UIToScreen(center);
    PointerDown(pointerId, screen);
    PointerUp(pointerId, screen);
    return true;
}

void EventSystem::Scroll(Vec2 delta) {
    // A scroll carries no position of its own, so the last pointer position picks the target.
    PointerEventData e = MakeData(mPressedId >= 0 ? mPressedId : 0, mLastScreenPos);
    e.delta = Vec2{0, 0};
    e.scrollDelta = delta;
    Node* target = FindHandler<IScrollHandler>(e.hitNode);
    Execute<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(e); });
}

void EventSystem::SetSelected(Component* component) {
    if (mSelected.Get() == component) return;
    Ref<Component> old = mSelected;
    // Changed before the callbacks, so a handler that asks for the selection or sets it again sees
    // the new state.
    mSelected = Ref<Component>(component);
    if (auto* h = dynamic_cast<ISelectHandler*>(old.Get()))
        GuardedCall("OnDeselect", [h] { h->OnDeselect(); });
    if (auto* h = dynamic_cast<ISelectHandler*>(component)) GuardedCall("OnSelect", [h] { h->OnSelect(); });
}

void EventSystem::DeliverKey(KeyEventData& e) {
    Component* selected = mSelected.Get();
    if (selected && selected->IsActiveAndEnabled())
        if (auto* h = dynamic_cast<IKeyHandler*>(selected)) {
            GuardedCall("key handler", [&] {
                switch (e.kind) {
                    case KeyEventKind::Down:
                        h->OnKeyDown(e);
                        break;
                    case KeyEventKind::Up:
                        h->OnKeyUp(e);
                        break;
                    case KeyEventKind::Text:
                        h->OnTextInput(e);
                        break;
                }
            });
        }
    // Checked once, after the selected component: a listener that marks the event used does not
    // stop the listeners after it.
    if (e.used) return;
    // Listeners added during delivery wait for the next event; removed ones are skipped.
    std::vector<int> ids;
    for (const auto& l : mKeyListeners) ids.push_back(l.id);
    for (int id : ids) {
        // Looked up by id on each turn, because a listener may add or remove entries and so
        // invalidate iterators.
        auto it = std::find_if(mKeyListeners.begin(), mKeyListeners.end(),
                               [id](const KeyListener& l) { return l.id == id; });
        if (it == mKeyListeners.end()) continue;
        // Copied, so a listener that removes itself does not destroy the function while it is
        // running.
        auto fn = it->fn;
        GuardedCall("key listener", [&] { fn(e); });
    }
}

void EventSystem::KeyDown(KeyCode key) {
    // Updated before delivery, so handlers already see the key as held. A repeated KeyDown leaves
    // the set unchanged but is delivered again.
    mHeldKeys.insert(static_cast<int>(key));
    KeyEventData e;
    e.kind = KeyEventKind::Down;
    e.key = key;
    DeliverKey(e);
}

void EventSystem::KeyUp(KeyCode key) {
    mHeldKeys.erase(static_cast<int>(key));
    KeyEventData e;
    e.kind = KeyEventKind::Up;
    e.key = key;
    DeliverKey(e);
}

void EventSystem::TextInput(std::string utf8) {
    KeyEventData e;
    e.kind = KeyEventKind::Text;
    e.text = std::move(utf8);
    DeliverKey(e);
}

int EventSystem::AddKeyListener(std::function<void(KeyEventData&)> listener) {
    // Ids count upwards and are not handed out again, so removing with an old id leaves newer
    // listeners alone.
    const int id = mNextListenerId++;
    mKeyListeners.push_back(KeyListener{id, std::move(listener)});
    return id;
}

void EventSystem::RemoveKeyListener(int id) {
    std::erase_if(mKeyListeners, [id](const KeyListener& l) { return l.id == id; });
}

}  // namespace Eng
