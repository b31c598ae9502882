// Eng::LayoutRebuilder: the layout pass. Nodes are marked dirty when their layout
// inputs change; once per frame RebuildAll() calculates element inputs bottom-up
// (children first) and lets controllers set sizes top-down, horizontal first.
#pragma once

namespace Eng {

class Node;

class LayoutRebuilder {
public:
    // Marks the layout root of `node` for the next pass: the outermost ancestor
    // reached through a chain of ILayoutGroup parents (the node itself otherwise).
    static void MarkLayoutForRebuild(Node* node);
    // Runs the pass for every marked root; the frame loop calls it once per frame.
    static void RebuildAll();
    // Runs the pass for the subtree of `node` now.
    static void ForceRebuildLayoutImmediate(Node* node);
    static int PendingCount();
    static void Clear();
};

}  // namespace Eng
