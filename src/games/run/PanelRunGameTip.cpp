// PanelRunGameTip: the demonstration's lines.
#include "src/games/run/PanelRunGameTip.h"

#include <cmath>

#include "engine/scene/Node.h"
#include "engine/ui/images/Image.h"

namespace Qel {

// Draws a number pattern as straight lines between point nodes. Awake looks up the nodes once, and
// ShowTip then replaces the lines of the previous pattern with one line for each consecutive pair
// of valid numbers.
void PanelRunGameTip::Awake() {
    PanelDemoPoint = node()->Find("PanelDemoPoint");
    PanelDemoLine = node()->Find("PanelDemoLine");
    mIvDemoLine = node()->Find<Eng::Image>("mIvDemoLine");
}

void PanelRunGameTip::ShowTip(const std::vector<int>& pattern) {
    if (!PanelDemoPoint || !PanelDemoLine) return;
    // Runs backwards so that removing a child cannot shift the ones still to visit, and stops at 1
    // to spare child 0.
    for (int i = PanelDemoLine->ChildCount() - 1; i >= 1; --i) PanelDemoLine->Child(i)->Destroy();
    const int points = PanelDemoPoint->ChildCount();
    const float thickness = mIvDemoLine ? mIvDemoLine->node()->Transform().SizeDelta().y : 8.0f;
    for (size_t k = 1; k < pattern.size(); ++k) {
        const int from = pattern[k - 1], to = pattern[k];
        // One bad number drops both lines that touch it: with 9 points, {1, 12, 3} draws nothing.
        if (from < 1 || from > points || to < 1 || to > points) continue;
        const Eng::Vec3 a = PanelDemoPoint->Child(from - 1)->Transform().LocalPosition();
        const Eng::Vec3 b = PanelDemoPoint->Child(to - 1)->Transform().LocalPosition();
        const float dx = b.x - a.x, dy = b.y - a.y;
        Eng::Node* line = PanelDemoLine->CreateChild("Line" + std::to_string(k));
        // With the pivot at the left middle, the line grows from point a and turns around it.
        line->Transform().SetPivot({0, 0.5f});
        line->Transform().SetSizeDelta({std::sqrt(dx * dx + dy * dy), thickness});
        line->Transform().SetLocalPosition(a);
        // atan2 gives radians, the rotation takes degrees: a step of (100, 100) is 141.4 long at
        // 45.
        line->Transform().SetRotationZ(std::atan2(dy, dx) * 180.0f / 3.14159265f);
        auto* image = line->AddComponent<Eng::Image>();
        image->raycastTarget = false;
        if (mIvDemoLine) {
            image->color = mIvDemoLine->color;
            image->texture = mIvDemoLine->texture;
        }
    }
}

}  // namespace Qel
