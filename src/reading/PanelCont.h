// PanelCont: the text box of the reading panel: the speaker's name plate and the line,
// typed by a TypewriterText. The name shown is the role's current display name for this
// player (RoleNames), so a rename given during the story shows on the plate at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace Eng {
class HorizontalLayoutGroup;
class Image;
class Text;
}  // namespace Eng

namespace Qel {

struct JConInfo;
class TypewriterText;

class PanelCont : public Eng::Component {
public:
    // Typing delay in milliseconds per character; start-up sets it from the settings
    // through StartupHooks::SetTextSpeed (RegisterReadingComponents installs the hook).
    static inline int TextSpeed = 50;
    // Typing time of any line in Fast reading.
    static constexpr float FAST_DURATION = 0.1f;

    Eng::Image* mIvRoleBack = nullptr;                       // the name plate
    Eng::Text* mTvRoleName = nullptr;                        // the speaker's name
    Eng::HorizontalLayoutGroup* mIvContBack = nullptr;       // the box behind the line
    TypewriterText* mTvCont = nullptr;                       // the line
    Eng::Color mAsideTxtColor{0.9339623f, 0.87f, 0.76f, 1};  // narration text

    // Typing time of the item's line: FAST_DURATION in Fast reading, else
    // TextLength x TextSpeed / 1000 seconds.
    static float GetPlayDuration(const JConInfo& item);
    // Shows the item's speaker and types its ShowText over `duration` seconds; `done`
    // runs when the typing finishes (by itself or cut short). An empty ShowText hides the
    // box and never calls `done`.
    void ShowCont(const JConInfo& item, float duration, std::function<void()> done);
    bool IsPlaying() const;
    // Cuts the typing short (everything visible, `done` runs).
    void DOPlayDone();

    // The name-plate colour of a role colour ("RRGGBB" without "#"), and the name text's
    // colour derived from it; false when the text is not a colour.
    static bool ParseRoleColor(const std::string& color, Eng::Color& plate, Eng::Color& name);

protected:
    void Awake() override;

private:
    void FindParts();
    void SetSpeaker(const JConInfo& item, Eng::Color& lineColor);
};

}  // namespace Qel
