// Button click events: listener order, changes during Invoke, and a derived event
// that decides whether the listeners run.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/scene/events/ClickEvent.h"

namespace Eng {
namespace {

TEST(ButtonClickedEvent, ListenersAddedOrRemovedDuringInvokeWaitForTheNextOne) {
    ButtonClickedEvent click;
    std::vector<int> calls;
    int second = 0;
    click.AddListener([&] {
        calls.push_back(1);
        click.RemoveListener(second);
        click.AddListener([&] { calls.push_back(3); });
    });
    second = click.AddListener([&] { calls.push_back(2); });
    click.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_EQ(click.ListenerCount(), 2);
    calls.clear();
    click.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    click.RemoveAllListeners();
    EXPECT_EQ(click.ListenerCount(), 0);
}

// Lets every other click through, the way a cool-down event replaces a button's.
class EveryOther : public ButtonClickedEvent {
public:
    void Invoke() override {
        if (mPass++ % 2 == 0) InvokeListeners();
    }

private:
    int mPass = 0;
};

TEST(ButtonClickedEvent, DerivedEventReplacesInvoke) {
    std::shared_ptr<ButtonClickedEvent> onClick = std::make_shared<EveryOther>();
    int n = 0;
    onClick->AddListener([&] { ++n; });
    for (int i = 0; i < 4; ++i) onClick->Invoke();
    EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace Eng
