// The panorama's player: looks around the scene and clicks its props the way a player
// exploring it would, the least-clicked prop first (ties in the order they were placed),
// turning the view with drags until the prop is in sight and nothing covers it. A prop it
// cannot bring into sight after a full look around counts as clicked. While a chapter is
// shown over the scene it leaves the turn to the reading screen; a panel over the scene is
// closed first.
#include <map>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventHandlers.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/panels/UIPanel.h"
#include "src/autoplay/AutoplayInput.h"
#include "src/autoplay/PanelPlayers.h"

namespace Qel {

namespace {

constexpr const char* ROOT_NAME = "panoramagameroot";  // the scene root's template
constexpr const char* PROP_PREFIX = "prop";            // placed props are "prop" + id
constexpr float CLICK_SECONDS = 0.05f;                 // a press short enough to click
constexpr float DRAG_SECONDS = 0.4f;                   // one look-around drag
constexpr float DRAG_UI = 200.0f;                      // its length (about 60 degrees of turn)
constexpr int SWEEP = 6;                               // drags of one full turn
constexpr int READ = 1 << 20;                          // the click count of a prop that is done with

// What the player remembers of one exploration.
struct Memory {
    Eng::Ref<Eng::Node> root;           // the scene root it belongs to
    std::map<std::string, int> clicks;  // clicks sent per prop node name
    int turns = 0;                      // drags spent looking for the current prop
    std::string looking;                // the prop being looked for
    std::string lastClicked;            // the prop clicked last
};

Memory& MemoryFor(Eng::Node* root) {
    static Memory memory;
    if (memory.root.Get() != root) memory = Memory{Eng::Ref<Eng::Node>(root)};
    return memory;
}

bool IsProp(const Eng::Node* n) {
    const std::string& name = n->Name();
    return name.size() > 4 && name.compare(0, 4, PROP_PREFIX) == 0 &&
           name.find_first_not_of("0123456789", 4) == std::string::npos;
}

void CollectProps(Eng::Node* n, std::vector<Eng::Node*>& out) {
    for (Eng::Node* c : n->Children()) {
        if (!Shown(c)) continue;
        if (IsProp(c)) {
            out.push_back(c);
        } else {
            CollectProps(c, out);
        }
    }
}

const Eng::IRaycastForwarder* ViewOf(Eng::Node* root, Eng::Node*& viewNode) {
    viewNode = FindDeep(root, "mView");
    if (!viewNode) return nullptr;
    for (int i = 0; i < viewNode->ComponentCount(); ++i)
        if (auto* f = dynamic_cast<const Eng::IRaycastForwarder*>(viewNode->ComponentAt(i))) return f;
    return nullptr;
}

// The look-around drag of step `turn`: right three times, left six, right three (back),
// then the same looking up and looking down.
std::vector<Eng::Vec2> LookDrag(int turn) {
    const int k = turn % (2 * SWEEP);
    const float dir = (k < SWEEP / 2 || k >= SWEEP + SWEEP / 2) ? 1.0f : -1.0f;
    const int pass = turn / (2 * SWEEP);
    if (turn % (2 * SWEEP) == 0 && pass > 0) {
        // Between passes: tilt (down first looks up, since the picture follows the finger).
        const float dy = pass == 1 ? -DRAG_UI : 2 * DRAG_UI;
        return {Eng::Vec2{0, 150}, Eng::Vec2{0, 150 + dy}};
    }
    return {Eng::Vec2{DRAG_UI * dir * 0.5f, 150}, Eng::Vec2{-DRAG_UI * dir * 0.5f, 150}};
}

bool PlayPanorama(AutoplayInput& input, Eng::Node* root) {
    Eng::UIRoot& ui = input.App().Root();
    Memory& memory = MemoryFor(root);
    // A chapter over the scene: its reading screen takes the taps. The prop that opened
    // it has told its story; it is not clicked again.
    if (Shown(FindDeep(ui.Layer(Eng::UILayer::Common), "mBtnNext"))) {
        if (!memory.lastClicked.empty()) memory.clicks[memory.lastClicked] = READ;
        return false;
    }
    // A prop's picture put behind the reading screen (so a chapter could cover it) is
    // answered here: its close button.
    for (Eng::Node* panel : ui.Layer(Eng::UILayer::Common)->Children())
        if (Shown(panel) && panel->Name() != "UIReadPanel" && panel->GetComponent<Eng::UIPanel>())
            return input.TapFirst(panel, {"mBtnClose", "BtnClose"});
    Eng::Node* viewNode = nullptr;
    const Eng::IRaycastForwarder* view = ViewOf(root, viewNode);
    if (!view) return false;
    std::vector<Eng::Node*> props;
    CollectProps(viewNode, props);
    if (props.empty()) return false;
    Eng::Node* target = props.front();
    for (Eng::Node* p : props)
        if (memory.clicks[p->Name()] < memory.clicks[target->Name()]) target = p;
    if (memory.looking != target->Name()) {
        memory.looking = target->Name();
        memory.turns = 0;
    }
    Eng::Vec2 at;
    if (view->ProjectToUI(target, at)) {
        Eng::Node* hit = input.App().Events().Raycast(at);
        if (hit && (hit == target || hit->IsChildOf(target))) {
            input.Note("explore", {"click", target->Name()});
            ++memory.clicks[target->Name()];
            memory.turns = 0;
            memory.lastClicked = target->Name();
            input.Hold(at, CLICK_SECONDS);
            return true;
        }
    }
    if (memory.turns >= 3 * 2 * SWEEP) {
        // Not to be seen from here: on to the next one.
        input.Note("explore", {"unseen", target->Name()});
        ++memory.clicks[target->Name()];
        memory.turns = 0;
        return false;
    }
    input.Drag(LookDrag(memory.turns++), DRAG_SECONDS);
    return true;
}

}  // namespace

void RegisterPanoramaPlayers() {
    RegisterPanelPlayer(ROOT_NAME, PlayPanorama);
}

}  // namespace Qel
