// Toggles in groups, sliders, and the colour tint of selectables.
#include "UITestScene.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Slider.h"
#include "engine/ui/selectables/Toggle.h"
#include "engine/ui/selectables/ToggleGroup.h"

namespace {

using namespace Eng;
using EngTest::HitArea;

// Exercises toggles, a slider and a button with taps and drags, and compares their values, change
// events and image colours. Each test builds its widgets under the canvas and steps one frame
// before the first check, so that start-up work has run. Values are checked straight after the
// pointer call, while colour fades need frames to advance.
class SelectableWidgetsTest : public EngTest::UITestScene {};

TEST_F(SelectableWidgetsTest, ToggleGroupKeepsOneOnUnlessSwitchOffAllowed) {
    for (bool allowOff : {false, true}) {
        SCOPED_TRACE(allowOff);
        Node* groupNode = MakeNode("group", Vec2{0, 0}, Vec2{800, 100});
        auto* group = groupNode->AddComponent<ToggleGroup>();
        group->allowSwitchOff = allowOff;
        std::vector<Toggle*> toggles;
        std::vector<int> changes(3, 0);
        for (int i = 0; i < 3; ++i) {
            // Toggles 100 wide at x -200, 0 and 200 leave gaps between them, so a tap hits just
            // one.
            Node* n =
                MakeNode("t" + std::to_string(i), Vec2{-200.0f + 200 * i, 0}, Vec2{100, 100}, groupNode);
            n->AddComponent<HitArea>();
            Toggle* t = n->AddComponent<Toggle>();
            t->SetGroup(group);
            t->onValueChanged.AddListener([&changes, i](bool) { ++changes[i]; });
            toggles.push_back(t);
        }
        Frame();
        // Without switching off, a group with none on turns its first on at start.
        EXPECT_EQ(toggles[0]->IsOn(), !allowOff);

        Tap(Vec2{0, 0});
        EXPECT_TRUE(toggles[1]->IsOn());
        EXPECT_FALSE(toggles[0]->IsOn());
        EXPECT_EQ(group->ActiveToggles().size(), 1u);

        Tap(Vec2{0, 0});  // the one that is on
        EXPECT_EQ(toggles[1]->IsOn(), !allowOff);
        EXPECT_EQ(group->AnyTogglesOn(), !allowOff);
        // Turning on counts once. The second tap adds a change only when the group lets the toggle
        // go off; a refused switch-off fires no event.
        EXPECT_EQ(changes[1], allowOff ? 2 : 1);

        Tap(Vec2{200, 0});
        EXPECT_TRUE(toggles[2]->IsOn());
        EXPECT_FALSE(toggles[1]->IsOn());
        // Both rounds use the same positions, so the first group must go before the next is built.
        // Its listeners also refer to `changes`, which ends with this round.
        groupNode->DestroyImmediate();
    }
}

TEST_F(SelectableWidgetsTest, SliderClampsSnapsToWholeNumbersAndFollowsDrag) {
    Node* n = MakeNode("slider", Vec2{0, 0}, Vec2{400, 40});
    n->AddComponent<HitArea>();
    Node* fillArea = MakeNode("fillArea", Vec2{0, 0}, Vec2{400, 40}, n);
    Node* fill = MakeNode("fill", Vec2{0, 0}, Vec2{0, 0}, fillArea);
    auto* slider = n->AddComponent<Slider>();
    slider->fillRect = fill;
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    Frame();

    slider->SetValue(12.4f);
    EXPECT_EQ(slider->Value(), 10);
    slider->SetValue(-3);
    EXPECT_EQ(slider->Value(), 0);
    slider->SetValue(3.4f);
    EXPECT_EQ(slider->Value(), 3);
    EXPECT_FLOAT_EQ(fill->Transform().AnchorMax().x, 0.3f);
    // Drops the events of the SetValue calls, leaving those caused by the pointer.
    seen.clear();

    Tap(Vec2{-200 + 0.66f * 400, 0});  // 6.6 rounds to 7
    EXPECT_EQ(slider->Value(), 7);

    // x = -190 is 10/400 of the way along, value 0.25, which rounds to 0; the end at 300 would be
    // 12.5 and clamps to 10.
    Drag(Vec2{-190, 0}, Vec2{300, 0}, 10);  // past the right end
    EXPECT_EQ(slider->Value(), 10);
    for (float v : seen) EXPECT_EQ(v, std::round(v));
    EXPECT_EQ(seen.back(), 10);

    slider->interactable = false;
    // The left end stands for 0, so a value still at 10 shows that the tap was ignored.
    Tap(Vec2{-200, 0});
    EXPECT_EQ(slider->Value(), 10);
}

TEST_F(SelectableWidgetsTest, ButtonTintFadesBetweenStateColours) {
    Node* n = MakeNode("btn", Vec2{0, 0}, Vec2{200, 80});
    auto* image = n->AddComponent<Image>();
    image->color = Color{0.5f, 1, 1, 1};
    auto* btn = n->AddComponent<Button>();
    btn->colors.fadeDuration = 0.1f;
    Frame();
    EXPECT_EQ(image->color, (Color{0.5f, 1, 1, 1}));

    Down(Vec2{0, 0});
    // 12 frames last 0.2 s, twice the fade, so the tint has settled.
    Frames(12);
    // Pressed darkens by 20 % on top of the image's own colour.
    EXPECT_NEAR(image->color.r, 0.4f, 1e-4);
    EXPECT_NEAR(image->color.g, 0.8f, 1e-4);
    Up(Vec2{0, 0});
    Frame(0.05f);  // halfway back to highlighted
    // The pointer is still over the button, so release leads to the highlighted tint of 0.96. Half
    // of the 0.1 s fade gives 0.88.
    EXPECT_NEAR(image->color.g, (0.8f + 0.96f) / 2, 1e-3);
    Frames(3);
    EXPECT_NEAR(image->color.g, 0.96f, 1e-4);

    btn->interactable = false;
    Frames(12);
    EXPECT_NEAR(image->color.a, 0.5f, 1e-4);
    // The disabled tint multiplies the image's own red: 0.5 * 0.78 = 0.39.
    EXPECT_NEAR(image->color.r, 0.5f * 0.78f, 1e-4);
}

}  // namespace
