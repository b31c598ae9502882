// The escape run played as a player would, from what the screen shows: stage one copies
// the demonstrated pattern (its lines read back into points) onto the lock's points;
// stage two times the monitor's dot over its first segment, then presses at each
// abnormal beat's start and holds for the beat's time; at the end the cabinet is opened
// just after the roaming ghost moved out of sight.

#include <cmath>
#include <map>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/selectables/Button.h"
#include "src/autoplay/PanelPlayers.h"

namespace Qel {

namespace {

// The demonstration point nearest to a local position, as a number from 1.
int NearestPoint(Eng::Node* points, Eng::Vec2 at) {
    int best = 0;
    float bestD = 1e9f;
    for (int i = 0; i < points->ChildCount(); ++i) {
        const Eng::Vec3 p = points->Child(i)->Transform().LocalPosition();
        const float d = std::hypot(p.x - at.x, p.y - at.y);
        if (d < bestD) bestD = d, best = i + 1;
    }
    return best;
}

// The pattern the demonstration's lines show (each line runs from one point to the next).
std::vector<int> ShownPattern(Eng::Node* tip) {
    Eng::Node* points = FindDeep(tip, "PanelDemoPoint");
    Eng::Node* lines = FindDeep(tip, "PanelDemoLine");
    std::vector<int> pattern;
    if (!points || !lines) return pattern;
    for (int i = 1; i < lines->ChildCount(); ++i) {
        Eng::Node* line = lines->Child(i);
        const Eng::Vec3 from = line->Transform().LocalPosition();
        const float angle = line->Transform().LocalRotation().z * 3.14159265f / 180.0f;
        const float length = line->Transform().SizeDelta().x;
        if (pattern.empty()) pattern.push_back(NearestPoint(points, {from.x, from.y}));
        pattern.push_back(
            NearestPoint(points, {from.x + length * std::cos(angle), from.y + length * std::sin(angle)}));
    }
    return pattern;
}

// What the player remembers of the monitor's current sweep.
struct Sweep {
    Eng::Ref<Eng::Node> dot;  // the sweep's dot (a new dot is a new sweep)
    float startedAt = -1;     // game time the dot left the left edge
    float T = -1;             // seconds of one plain segment
    int beatsHeld = 0;        // abnormal beats pressed in this sweep
    Eng::Vec2 ghostAt;        // where the roaming ghost stood at the last look
    bool ghostSeen = false;   // ghostAt holds a look
};
std::map<const Eng::Node*, Sweep>& Sweeps() {
    static std::map<const Eng::Node*, Sweep> sweeps;
    return sweeps;
}

bool PlayStageOne(AutoplayInput& input, Eng::Node* one) {
    Eng::Node* tip = FindDeep(one, "PanelTextTip");
    Eng::Node* lock = FindDeep(one, "PanelUnlock");
    if (!tip || !lock) return false;
    const std::vector<int> pattern = ShownPattern(tip);
    if (pattern.size() < 2) return false;
    // One move per point: a straight slide would also cross the points in between.
    std::vector<Eng::Vec2> points;
    for (int n : pattern)
        if (n >= 1 && n <= lock->ChildCount()) points.push_back(CenterOf(lock->Child(n - 1)));
    input.Drag(std::move(points), 0.1f * static_cast<float>(pattern.size()));
    return true;
}

bool PlayStageTwo(AutoplayInput& input, Eng::Node* root, Eng::Node* two) {
    Eng::Node* heart = FindDeep(two, "HeartPanel");
    Eng::Node* dot = FindDeep(heart, "prehearttarget");
    if (!dot) return false;
    Sweep& s = Sweeps()[root];
    if (s.dot.Get() != dot) s = Sweep{Eng::Ref<Eng::Node>(dot)};
    const float now = Eng::Time::time();
    const float x = dot->Transform().AnchoredPosition().x;
    if (s.startedAt < 0) {
        if (x > 0) s.startedAt = now;
        return false;
    }
    std::vector<Eng::Node*> segments;
    for (Eng::Node* c : heart->Children())
        if (c != dot) segments.push_back(c);
    // The first segment is never a beat: its time is the sweep's unit.
    if (s.T < 0 && segments.size() > 1 && x >= segments[1]->Transform().AnchoredPosition().x)
        s.T = now - s.startedAt;
    if (s.T <= 0) return false;
    int beat = 0;
    for (Eng::Node* seg : segments) {
        if (seg->Name() != "preslprogress") continue;
        if (beat++ < s.beatsHeld) continue;
        const float start = seg->Transform().AnchoredPosition().x;
        if (x < start - 6) return false;
        ++s.beatsHeld;
        input.Hold({0, -420}, 2 * s.T);
        return true;
    }
    return false;
}

bool OpenCabinet(AutoplayInput& input, Eng::Node* root, Eng::Node* button) {
    Eng::Node* ghost = FindDeep(root, "mGhost");
    Sweep& s = Sweeps()[root];
    if (!ghost || !Shown(ghost)) return input.Tap(button);
    const Eng::Vec2 at = ghost->Transform().AnchoredPosition();
    // The first look cannot tell how long it has stood there.
    const bool moved = s.ghostSeen && (at.x != s.ghostAt.x || at.y != s.ghostAt.y);
    s.ghostAt = at;
    s.ghostSeen = true;
    // Just after it moved out of sight it stays there for two seconds.
    if (moved && std::fabs(at.x) >= root->Transform().Size().x / 2) return input.Tap(button);
    return false;
}

bool PlayRun(AutoplayInput& input, Eng::Node* root) {
    if (input.Busy()) return false;
    Eng::Node* button = FindDeep(root, "mBtnBack");
    if (Shown(button))
        if (auto* b = button->GetComponent<Eng::Button>(); b && b->interactable)
            return OpenCabinet(input, root, button);
    Eng::Node* one = FindDeep(root, "GameRunOne");
    if (Shown(one)) return PlayStageOne(input, one);
    Eng::Node* two = FindDeep(root, "GameRunTwo");
    if (Shown(two)) return PlayStageTwo(input, root, two);
    return false;
}

}  // namespace

void RegisterRunPlayers() {
    RegisterPanelPlayer("UIRunGamePanel", PlayRun);
}

}  // namespace Qel
