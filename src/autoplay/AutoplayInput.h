// Qel::AutoplayInput: what a panel player of the autoplay may do. It looks at the screen
// through the scene graph and answers with input events only (taps, drags, holds, typed
// text), the way a player would; it never calls game code.
//
// A panel player answers one kind of panel (a game, an exploration screen). It is called
// at most once per autoplay step with the panel's root and returns true when it sent an
// input (or started a gesture), false when there is nothing to do yet. Players are
// registered by panel name in PanelPlayers.cpp.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Eng {
class App;
class Node;
}  // namespace Eng

namespace Qel {

class AutoplayInput {
public:
    virtual ~AutoplayInput() = default;

    virtual Eng::App& App() = 0;

    // Taps the centre of `node` (false, sending nothing, when it is hidden or covered).
    virtual bool Tap(Eng::Node* node) = 0;
    // Taps the first shown, interactable button among `names` below `root`.
    virtual bool TapFirst(Eng::Node* root, std::initializer_list<const char*> names) = 0;
    // Taps an empty input field and types `text` into it.
    virtual bool TypeInto(Eng::Node* field, const std::string& text) = 0;

    // A gesture spread over frames, in UI points (y up, origin at the screen centre):
    // presses at the first point, moves through the others evenly over `seconds` of game
    // time, and releases at the last. No other input is sent while it runs.
    virtual void Drag(std::vector<Eng::Vec2> uiPoints, float seconds) = 0;
    // Presses at `uiPoint`, holds still for `seconds` of game time, and releases.
    virtual void Hold(Eng::Vec2 uiPoint, float seconds) = 0;
    // A gesture is still running.
    virtual bool Busy() const = 0;

    // The choice policy's pick among `options` (their texts), 0-based.
    virtual size_t Choose(const std::vector<std::string>& options) = 0;
    // A transcript line of the player's own (see docs/TRANSCRIPT.md).
    virtual void Note(const std::string& kind, std::vector<std::string> fields) = 0;
    // Game seconds the panel has been open.
    virtual float PanelAge() const = 0;
    // The story lines read so far in this run (the transcript's "line" texts), oldest first.
    virtual const std::vector<std::string>& LinesRead() const = 0;
};

using PanelPlayer = std::function<bool(AutoplayInput& input, Eng::Node* panelRoot)>;

// Scene-graph helpers for players.
// The first node named `name` below `root` (depth first, shown or not).
Eng::Node* FindDeep(Eng::Node* root, std::string_view name);
// Shown on screen (active in the hierarchy, not being destroyed).
bool Shown(Eng::Node* node);
// The texts shown inside `root`, markup removed, blanks skipped.
std::vector<std::string> ShownTexts(Eng::Node* root);
// The centre of `node`'s rect in UI points.
Eng::Vec2 CenterOf(Eng::Node* node);

}  // namespace Qel
