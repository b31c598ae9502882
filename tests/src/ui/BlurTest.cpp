// Blurred backdrops without a GPU: the panel stays inactive until its copy arrives, the
// "blur_bg" node, releasing the copy on close and when it arrives too late, elements
// reusing their backdrop, two requests in one frame, and the blur helpers' parameters.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/effects/ScreenBlur.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/RawImage.h"
#include "src/core/QelUtils.h"
#include "src/core/UIManager.h"
#include "src/core/blur/BlurEffectManager.h"
#include "src/core/blur/BlurViewHelper.h"
#include "src/core/blur/UIBlurElement.h"
#include "src/core/blur/UIBlurPanel.h"
#include "tests/src/ui/UITestScene.h"

namespace {

using namespace Qel;

// A settings-like panel: asks for its backdrop each time it is shown.
class UITestBlurPanel : public UIBlurPanel {
public:
    static constexpr const char* Name = "UITestBlurPanel";
    int copies = 0;  // SetBlurImage calls
    void OnShow() override {
        // ShowBlur asks for nothing while this flag is unset, so it has to be true before the call
        // below.
        need_blur_bg = true;
        UIBlurPanel::OnShow();
        ShowBlur();
    }
    // Counts the copies that reach the panel, then passes ownership on with a move, so this
    // override keeps no reference that could hold a copy alive after closing.
    void SetBlurImage(std::shared_ptr<Eng::RenderTexture> rt) override {
        ++copies;
        UIBlurPanel::SetBlurImage(std::move(rt));
    }
};
class UITestBlurPanel2 : public UITestBlurPanel {
public:
    // Hides the inherited constant. Without it both panel types would carry the same Name, and the
    // test with two open panels needs them told apart.
    static constexpr const char* Name = "UITestBlurPanel2";
};

class BlurTest : public QelTest::UITestScene {
protected:
    void SetUp() override {
        UITestScene::SetUp();
        UIManager::Register<UITestBlurPanel>();
        UIManager::Register<UITestBlurPanel2>();
    }
};

TEST_F(BlurTest, PanelIsInactiveUntilItsCopyArrivesThenShowsItBehindEverything) {
    auto* p = UIManager::Open<UITestBlurPanel>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->node()->ActiveSelf()) << "the copy would show the panel itself";
    EXPECT_EQ(Eng::ScreenBlur::PendingCount(), 1);
    ASSERT_NE(p->bg_obj, nullptr);
    // The first child is drawn before its siblings, so index 0 puts the backdrop behind the
    // panel's own content.
    EXPECT_EQ(p->node()->Child(0), p->bg_obj);
    EXPECT_EQ(p->bg_obj->Name(), "blur_bg");
    // The node spans the whole game area although the copy is smaller, so the picture is stretched
    // over it.
    EXPECT_EQ(p->bg_obj->Transform().SizeDelta(),
              (Eng::Vec2{QelUtils::GetGameWidthF(), static_cast<float>(QelUtils::GetGameHeight())}));
    EXPECT_EQ(p->bg_obj->Transform().LocalZ(), 0.0f);

    // Opening only queues the request; this frame serves it and brings the panel back.
    Step();
    EXPECT_TRUE(p->node()->ActiveSelf());
    EXPECT_EQ(p->copies, 1);
    ASSERT_NE(p->blur_bg_rt, nullptr);
    // Half of the 1920 x 1080 headless screen.
    EXPECT_EQ(p->blur_bg_rt->Width(), 960);
    EXPECT_EQ(p->blur_bg_rt->Height(), 540);
    EXPECT_EQ(p->bg_raw->texture, p->blur_bg_rt);
}

TEST_F(BlurTest, ClosingReleasesTheCopy) {
    auto* p = UIManager::Open<UITestBlurPanel>();
    Step();
    // A weak pointer watches the copy without owning it; a shared one would itself keep the copy
    // alive and the last check could not pass.
    std::weak_ptr<Eng::RenderTexture> copy = p->blur_bg_rt;
    ASSERT_FALSE(copy.expired());
    // No Step follows before the check, so the copy has to be released by the close itself and not
    // by a later destruction.
    UIManager::Close(p);
    EXPECT_TRUE(copy.expired()) << "the copy outlived the closed panel";
}

TEST_F(BlurTest, CopyArrivingAfterThePanelClosedIsReleasedAtOnce) {
    // Served in the frame the panel closed in (closed, not yet destroyed) ...
    auto* p = UIManager::Open<UITestBlurPanel>();
    ASSERT_NE(p, nullptr);
    UIManager::Close(p);
    // Takes the queued request out so the test can deliver the copy by hand, at a moment of its
    // choosing.
    auto requests = Eng::ScreenBlur::TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    auto rt = Eng::RenderTexture::Create(16, 16);
    std::weak_ptr<Eng::RenderTexture> copy = rt;
    // Moved, so the test holds no owner: whether the copy survives depends only on what the
    // callback does with it.
    requests[0].callback(std::move(rt));
    EXPECT_TRUE(copy.expired()) << "a closed panel kept its late copy";
    // The late copy is dropped before SetBlurImage is reached. The panel can still be read here
    // because no frame has run since it closed.
    EXPECT_EQ(p->copies, 0);
    Step();

    // ... and after it is gone.
    UIManager::Close(UIManager::Open<UITestBlurPanel>());
    requests = Eng::ScreenBlur::TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The panel is destroyed in this frame while the request and its callback live on in the
    // vector, so the call below must cope with a panel that no longer exists.
    Step();
    rt = Eng::RenderTexture::Create(16, 16);
    copy = rt;
    requests[0].callback(std::move(rt));
    EXPECT_TRUE(copy.expired()) << "the late copy of a destroyed panel is held";
}

TEST_F(BlurTest, TwoPanelsAskingInOneFrameEachGetTheirOwnCopy) {
    auto* a = UIManager::Open<UITestBlurPanel>();
    auto* b = UIManager::Open<UITestBlurPanel2>();
    EXPECT_EQ(Eng::ScreenBlur::PendingCount(), 2);
    Step();
    ASSERT_NE(a->blur_bg_rt, nullptr);
    ASSERT_NE(b->blur_bg_rt, nullptr);
    EXPECT_NE(a->blur_bg_rt, b->blur_bg_rt);
    EXPECT_TRUE(a->node()->ActiveSelf());
    EXPECT_TRUE(b->node()->ActiveSelf());
}

TEST_F(BlurTest, PanelWithoutBackdropOrHiddenWhileWaitingStaysAsItIs) {
    auto* p = UIManager::Open<UITestBlurPanel>();
    // The panel is already inactive while it waits, so ActiveSelf alone cannot tell "hidden" from
    // "waiting"; the arriving copy must not undo the hide.
    UIManager::Hide(p);
    Step();
    EXPECT_FALSE(p->node()->ActiveSelf()) << "a hidden panel came back with its copy";
    // A panel that does not want a backdrop asks for nothing.
    Eng::Node* n = Eng::Node::Create("Plain", app->Root().Layer(Eng::UILayer::Common));
    auto* plain = n->AddComponent<UIBlurPanel>();
    plain->ShowBlur();
    EXPECT_EQ(Eng::ScreenBlur::PendingCount(), 0);
    EXPECT_TRUE(n->ActiveSelf());
}

TEST_F(BlurTest, ElementReusesItsBackdropOnASecondOpeningAndReleasesItWhenDestroyed) {
    Eng::Node* n = Eng::Node::Create("Flow", app->Root().Layer(Eng::UILayer::Common));
    // Created before the backdrop, so finding "blur_bg" at index 0 shows it is put in front of
    // existing children.
    n->CreateChild("Content");
    auto* e = n->AddComponent<UIBlurElement>();
    e->need_blur_bg = true;
    e->ShowBlur();
    EXPECT_FALSE(n->ActiveSelf());
    EXPECT_EQ(n->Child(0)->Name(), "blur_bg");
    Step();
    EXPECT_TRUE(n->ActiveSelf());
    std::weak_ptr<Eng::RenderTexture> first = e->blur_bg_rt;
    ASSERT_FALSE(first.expired());

    // Stands for closing and reopening: the element keeps its copy, so ShowBlur can activate the
    // node at once, with no frame in between.
    n->SetActive(false);
    e->ShowBlur();
    EXPECT_TRUE(n->ActiveSelf()) << "the second opening waited for a new copy";
    EXPECT_EQ(Eng::ScreenBlur::PendingCount(), 0);
    // "Content" and one backdrop; a second opening that built another node would make it 3.
    EXPECT_EQ(n->ChildCount(), 2);
    Step();
    EXPECT_EQ(e->blur_bg_rt, first.lock());

    // The node and its element are gone after the next frame, so only the weak pointer is used
    // from there on.
    n->Destroy();
    Step();
    EXPECT_TRUE(first.expired());
}

TEST_F(BlurTest, ManagerAsksOnlyTheUICameraAndTheContinuousBlurSwitchesOnAndOff) {
    // The manager is shared between tests and the callbacks capture a local by reference, so each
    // request must be served or cancelled before this test ends.
    auto& m = BlurEffectManager::Instance();
    int got = 0;
    m.EnableBlurScreenshot(false, nullptr, [&](std::shared_ptr<Eng::RenderTexture>) { ++got; });
    EXPECT_EQ(Eng::ScreenBlur::PendingCount(), 0);
    m.EnableBlurScreenshot(true, nullptr, [&](std::shared_ptr<Eng::RenderTexture> rt) {
        ++got;
        // The screen defaults: down-sampling 4.
        EXPECT_EQ(rt->Width(), 1920 / 4);
    });
    EXPECT_TRUE(m.ui_blur_effect.render_blur_screenShot());
    EXPECT_TRUE(m.ui_blur_effect.enabled());
    Step();
    // Also proves that the width check inside the callback ran: 1920 / 4 = 480.
    EXPECT_EQ(got, 1);
    EXPECT_FALSE(m.ui_blur_effect.enabled()) << "the effect stays on after serving its copy";

    m.EnableBlurCameraEffect(true, nullptr);
    EXPECT_TRUE(m.ui_blur_effect.render_blur_effect());
    // Queued while the continuous blur is on, so that a single switch-off has both to end.
    m.EnableBlurScreenshot(true, nullptr, [&](std::shared_ptr<Eng::RenderTexture>) { ++got; });
    m.DisabledBlurCameraEffect(true);
    EXPECT_FALSE(m.ui_blur_effect.enabled());
    // Gives a request that was not cancelled the frame it needs to be served; the count would then
    // reach 2.
    Step();
    EXPECT_EQ(got, 1) << "switching off did not cancel the pending copy";
}

TEST_F(BlurTest, TextureBlurSizesFollowItsParameters) {
    auto src = std::make_shared<Eng::Texture>(64, 32);
    struct Case {
        const Eng::BlurData* data;  // null: the texture defaults
        int w, h;                   // size handed over; 0: nothing handed over
    };
    // With the 64 x 32 source, the 2 in third place goes with 64 / 2 = 32 by 32 / 2 = 16, and the
    // 0 there with no result at all.
    const Eng::BlurData half{3, 1, 2, 1}, none{1, 1, 0, 1};
    for (const Case& c : {Case{nullptr, 64, 32}, Case{&half, 32, 16}, Case{&none, 0, 0}}) {
        // Fresh for each case; width and height stay 0 when the callback is not called, which is
        // what the last case expects.
        int calls = 0, w = 0, h = 0;
        BlurViewHelper::StartBlur(src, c.data, [&](std::shared_ptr<Eng::RenderTexture> rt) {
            ++calls;
            w = rt->Width(), h = rt->Height();
        });
        // Checked without a Step, so the texture blur has to call back before StartBlur returns,
        // unlike the screen copies.
        EXPECT_EQ(calls, c.w > 0 ? 1 : 0);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

}  // namespace
