// The panorama's player: looks around the scene and clicks its props the way a player
// exploring it would, the least-clicked prop first (ties in the order they were placed),
// turning the view with drags until the prop is in sight and nothing covers it. A prop it
// cannot bring into sight after a full look around counts as clicked. While a chapter is
// shown over the scene it leaves the turn to the reading screen; a panel over the scene is
// closed first.
//
// A prop whose click changed nothing on screen seems to want something, and so does every
// prop in sight once all have been clicked. While the toolbar holds items, the player tries
// each of them on such a prop in turn: it selects the item (taps its toggle), clicks the
// prop again and takes the item back (taps the toggle again). A prop that answers a try
// with a tip only keeps waiting for the next item; a prop a try brought out (what the
// combining made) is clicked next.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventHandlers.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/panels/UIPanel.h"
#include "engine/ui/selectables/Toggle.h"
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
constexpr float NEXT_TURN = 1.0f;  // the player's next turn comes sooner when nothing is in front

// What the player remembers of one exploration.
struct Memory {
    Eng::Ref<Eng::Node> root;           // the scene root it belongs to
    std::map<std::string, int> clicks;  // clicks sent per prop node name
    int turns = 0;                      // drags spent looking for the current prop
    std::string looking;                // the prop being looked for
    std::string lastClicked;            // the prop clicked last
    // Trying toolbar items on props.
    std::string watching;           // the prop just clicked, to see what it did
    std::set<std::string> before;   // what was on screen before that click
    float watchedAt = 0;            // when it was clicked (scene's age)
    std::set<std::string> waiting;  // props whose click changed nothing
    std::map<std::string, std::vector<Eng::Ref<Eng::Node>>> tried;  // the items tried per prop
    Eng::Ref<Eng::Node> holding;                                    // the toolbar item selected for a try
    std::string holdingFor;                                         // the prop it is tried on
    bool tryClicked = false;                                        // that prop has been clicked with it
    std::set<std::string> beforeTry;                                // the props shown before that click
    std::vector<std::string> made;  // props a try brought out, to look at next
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

// What a player sees change after a click: the panels over the scene with their texts, and
// the props shown.
std::set<std::string> ScreenOf(Eng::UIRoot& ui, const std::vector<Eng::Node*>& props) {
    std::set<std::string> seen;
    for (Eng::UILayer layer : {Eng::UILayer::Common, Eng::UILayer::Popup})
        for (Eng::Node* panel : ui.Layer(layer)->Children()) {
            if (!Shown(panel)) continue;
            seen.insert("panel " + panel->Name());
            for (const std::string& t : ShownTexts(panel)) seen.insert("text " + t);
        }
    for (Eng::Node* p : props) seen.insert("prop " + p->Name());
    return seen;
}

// The toolbar's items that can be selected, in their order.
std::vector<Eng::Node*> ToolbarItems(Eng::Node* root) {
    std::vector<Eng::Node*> items;
    Eng::Node* list = FindDeep(root, "ContentList");
    if (!Shown(list)) return items;
    for (Eng::Node* c : list->Children())
        if (Shown(c) && c->GetComponent<Eng::Toggle>()) items.push_back(c);
    return items;
}

bool IsOn(Eng::Node* item) {
    auto* toggle = item ? item->GetComponent<Eng::Toggle>() : nullptr;
    return toggle && toggle->IsOn();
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
        memory.watching.clear();
        return false;
    }
    // A prop's picture put behind the reading screen (so a chapter could cover it) is
    // answered here: its close button.
    for (Eng::Node* panel : ui.Layer(Eng::UILayer::Common)->Children())
        if (Shown(panel) && panel->Name() != "UIReadPanel" && panel->GetComponent<Eng::UIPanel>()) {
            memory.watching.clear();
            return input.TapFirst(panel, {"mBtnClose", "BtnClose"});
        }
    Eng::Node* viewNode = nullptr;
    const Eng::IRaycastForwarder* view = ViewOf(root, viewNode);
    if (!view) return false;
    std::vector<Eng::Node*> props;
    CollectProps(viewNode, props);
    // What the last click did: nothing new on screen means the prop waits for something.
    // (A click answered by a screen in front, which took the turns since, did something.)
    if (!memory.watching.empty()) {
        const std::set<std::string> now = ScreenOf(ui, props);
        if (input.PanelAge() - memory.watchedAt < NEXT_TURN &&
            std::includes(memory.before.begin(), memory.before.end(), now.begin(), now.end()))
            memory.waiting.insert(memory.watching);
        memory.watching.clear();
    }
    // What a try brought out (the combined prop) is looked at next.
    if (!memory.beforeTry.empty()) {
        for (Eng::Node* p : props)
            if (!memory.beforeTry.count(p->Name())) memory.made.push_back(p->Name());
        memory.beforeTry.clear();
    }
    auto shownProp = [&](const std::string& name) -> Eng::Node* {
        for (Eng::Node* p : props)
            if (p->Name() == name) return p;
        return nullptr;
    };
    // A try under way: click the prop with the item, then take the item back.
    Eng::Node* forced = nullptr;
    if (Eng::Node* item = memory.holding.Get()) {
        Eng::Node* prop = memory.tryClicked ? nullptr : shownProp(memory.holdingFor);
        if (prop && IsOn(item)) {
            forced = prop;
        } else {
            memory.holding = {};
            if (IsOn(item)) return input.Tap(item);
        }
    }
    if (!forced) {
        // A waiting prop and a toolbar item not tried on it yet: select the item. Once every
        // prop in sight has been clicked, each of them not done with is worth a try.
        const std::vector<Eng::Node*> items = ToolbarItems(root);
        const bool exhausted = std::all_of(props.begin(), props.end(),
                                           [&](Eng::Node* p) { return memory.clicks[p->Name()] > 0; });
        for (Eng::Node* p : props) {
            const bool wanting =
                memory.waiting.count(p->Name()) || (exhausted && memory.clicks[p->Name()] < READ);
            if (!wanting) continue;
            auto& tried = memory.tried[p->Name()];
            for (Eng::Node* item : items) {
                if (IsOn(item) || std::find(tried.begin(), tried.end(), item) != tried.end()) continue;
                tried.emplace_back(item);
                if (!input.Tap(item)) continue;
                input.Note("explore", {"select", p->Name()});
                memory.holding = Eng::Ref<Eng::Node>(item);
                memory.holdingFor = p->Name();
                memory.tryClicked = false;
                return true;
            }
        }
    }
    if (props.empty()) return false;
    Eng::Node* target = forced;
    for (const std::string& name : memory.made)
        if (Eng::Node* p = shownProp(name); !target && p && memory.clicks[name] == 0) target = p;
    if (!target) {
        target = props.front();
        for (Eng::Node* p : props)
            if (memory.clicks[p->Name()] < memory.clicks[target->Name()]) target = p;
    }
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
            if (memory.holding && target->Name() == memory.holdingFor) {
                memory.tryClicked = true;
                for (Eng::Node* p : props) memory.beforeTry.insert(p->Name());
            } else {
                memory.watching = target->Name();
                memory.before = ScreenOf(ui, props);
                memory.watchedAt = input.PanelAge();
            }
            input.Hold(at, CLICK_SECONDS);
            return true;
        }
    }
    if (memory.turns >= 3 * 2 * SWEEP) {
        // Not to be seen from here: on to the next one.
        input.Note("explore", {"unseen", target->Name()});
        ++memory.clicks[target->Name()];
        memory.turns = 0;
        if (memory.holding && target->Name() == memory.holdingFor) memory.tryClicked = true;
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
