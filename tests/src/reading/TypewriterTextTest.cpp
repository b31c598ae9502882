// The typewriter: reveal timing, tags passed in one step, the soft edge measured on the
// vertex alphas, and cutting a reveal short.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Utf16.h"
#include "engine/gfx/text/Font.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "src/data/JConInfo.h"
#include "src/reading/PanelCont.h"
#include "src/reading/TypewriterText.h"
#include "src/reading/eReadingState.h"
#include "tests/src/reading/ReadingTestScene.h"

namespace QelTest {
namespace {

// Drives one text component through simulated frames and checks where the reveal head stands,
// which callbacks have run and what the mesh looks like. A test starts a reveal with
// StartSmoothText, then lets time pass with RunFor or Step, or places the head itself with
// SetHeadCharSmoothIndex. Positions count UTF-16 units, so a tag or a surrogate pair takes up
// several. A reveal ends by itself once the head is three units past the text, or early through
// StopSmoothText, and the two endings run different callbacks.
class TypewriterTextTest : public ReadingTestScene {
protected:
    void SetUp() override {
        ReadingTestScene::SetUp();
        Eng::Node* n = app->Root().Layer(Eng::UILayer::Common)->CreateChild("Line");
        n->Transform().SetSizeDelta(Eng::Vec2{1600, 300});
        text = n->AddComponent<Qel::TypewriterText>();
        text->SetFontSize(36);
        text->SetRichText(true);
    }
    // The alpha of each vertex of the current mesh.
    std::vector<float> Alphas() {
        // Four floats per quad in vertex order, so corner k of quad i is at 4 * i + k; corners 0
        // and 3 lie on the left edge, 1 and 2 on the right.
        std::vector<float> out;
        for (const auto& v : text->GetMesh().vertices) out.push_back(v.color.a);
        return out;
    }
    Qel::TypewriterText* text = nullptr;
};

// Each character is one UTF-16 unit but three UTF-8 bytes, so the length is 20 and not 60.
const std::string TWENTY = "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸";

TEST_F(TypewriterTextTest, TwentyCharactersAtFiftyMillisecondsEndWhenTheHeadPassesTheSoftEdge) {
    Qel::JConInfo item;
    // 20 units at 50 ms make 1.0 s; the same length takes 0.1 s in the Fast state.
    item.TextLength = Eng::Utf16Length(TWENTY);
    EXPECT_FLOAT_EQ(Qel::PanelCont::GetPlayDuration(item), 1.0f);
    Qel::ReadingState::mReadState = Qel::eReadingState::Fast;
    EXPECT_FLOAT_EQ(Qel::PanelCont::GetPlayDuration(item), 0.1f);
    // The read state is static, so Fast would outlast this block.
    Qel::ReadingState::mReadState = Qel::eReadingState::Normal;

    // Both callbacks append to one string, so a single comparison checks their order and that each
    // ran once.
    std::string order;
    text->mActionPlayDone = [&] { order += "done;"; };
    text->StartSmoothText(TWENTY, 1.0f)->OnComplete([&] { order += "finish;"; });
    EXPECT_TRUE(text->IsPlaying());
    RunFor(0.5f);
    // 20 characters per second.
    EXPECT_NEAR(text->HeadCharSmoothIndex(), 10.0f, 0.4f);
    RunFor(0.6f);  // 1.1 s: the head is at 22, short of 20 + the 3-character edge
    EXPECT_TRUE(text->IsPlaying());
    EXPECT_EQ(order, "");
    // The end is at 23 / 20 = 1.15 s, between the two checks.
    RunFor(0.1f);  // 1.2 s
    EXPECT_FALSE(text->IsPlaying());
    EXPECT_EQ(order, "finish;done;");
    RunFor(0.5f);
    EXPECT_EQ(order, "finish;done;");
}

TEST_F(TypewriterTextTest, ATagIsPassedInOneStep) {
    // The opening tag fills units 0 to 14, the first character is 15, the closing tag 16 to 23 and
    // the last character 24. These 25 units over 10 s are 2.5 per second, about 0.04 in a 60 Hz
    // frame.
    const std::string tagged = "<color=#ff0000>血</color>迹";
    text->StartSmoothText(tagged, 10.0f);
    Step(1);
    // One frame of a slow reveal moves well under one character, plus the 15-unit tag.
    EXPECT_GT(text->HeadCharSmoothIndex(), 15.0f);
    EXPECT_LT(text->HeadCharSmoothIndex(), 16.0f);
    // Each key is the index where a tag starts and its value the tag's length in units.
    EXPECT_EQ(text->mRichTextMap.size(), 2u);
    EXPECT_EQ(text->mRichTextMap.at(0), 15);
    EXPECT_EQ(text->mRichTextMap.at(16), 8);
}

TEST_F(TypewriterTextTest, VertexAlphasFadeOverThreeCharactersBehindTheHead) {
    if (!Eng::Font::Default()) GTEST_SKIP() << "no CJK font installed";
    // No frame is stepped in this test, so the head stays where it is put and the duration has no
    // effect.
    text->StartSmoothText(TWENTY, 100.0f);
    text->SetHeadCharSmoothIndex(0);
    EXPECT_EQ(text->GetMesh().VertexCount(), 0) << "nothing is visible before the head moves";

    text->SetHeadCharSmoothIndex(5.5f);
    const std::vector<float> a = Alphas();
    // Characters still hidden have quads too, with alpha 0; only a head at 0 leaves the mesh
    // empty.
    ASSERT_EQ(a.size(), 20u * 4);
    // D = 10.5, F = 4.5: left edges at 2i, right edges at 2i + 1.
    auto expected = [](int p) { return 1.0f - std::clamp((p - 4.5f) / 6.0f, 0.0f, 1.0f); };
    // Edges count two per character, so the 6 in the divisor is three characters. Character 3 has
    // its left edge at 6, alpha 1 - 1.5 / 6 = 0.75, and character 4 has it at 8, alpha 1 - 3.5 / 6
    // = 0.42.
    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(a[4 * i + 0], expected(2 * i), 1e-4) << "quad " << i;
        EXPECT_NEAR(a[4 * i + 3], expected(2 * i), 1e-4) << "quad " << i;
        EXPECT_NEAR(a[4 * i + 1], expected(2 * i + 1), 1e-4) << "quad " << i;
        EXPECT_NEAR(a[4 * i + 2], expected(2 * i + 1), 1e-4) << "quad " << i;
    }
    EXPECT_FLOAT_EQ(a[4 * 1 + 1], 1.0f);    // character 1 fully shown
    EXPECT_FLOAT_EQ(a[4 * 6 + 0], 0.0f);    // character 6 not yet
    EXPECT_GT(a[4 * 3 + 0], a[4 * 4 + 0]);  // the edge fades towards the head

    // Stopping halfway shows the whole text at once.
    text->StopSmoothText();
    for (float alpha : Alphas()) EXPECT_FLOAT_EQ(alpha, 1.0f);
}

TEST_F(TypewriterTextTest, AnEmojiOutsideTheBasicPlaneIsTwoQuads) {
    if (!Eng::Font::Default()) GTEST_SKIP() << "no CJK font installed";
    // The four escaped bytes are one code point above U+FFFF, a surrogate pair in UTF-16, so the
    // line is 1 + 2 + 1 = 4 units and gets one quad per unit.
    const std::string line = "鬼\xF0\x9F\x91\xBB来";
    text->StartSmoothText(line, 0.25f);
    EXPECT_EQ(text->TextLength(), 4);
    text->SetHeadCharSmoothIndex(1.0f);
    EXPECT_EQ(text->GetMesh().QuadCount(), 4);
    // The reveal ends at 7 / 16 = 0.44 s.
    RunFor(0.5f);
    EXPECT_FALSE(text->IsPlaying()) << "4 units + the 3-unit edge at 16 units per second";
    for (float alpha : Alphas()) EXPECT_FLOAT_EQ(alpha, 1.0f);
}

TEST_F(TypewriterTextTest, CuttingShortRunsOnlyTheFinishCallbackOnce) {
    int finish = 0, done = 0;
    text->mActionPlayDone = [&] { ++done; };
    text->StopSmoothText();  // nothing running: nothing happens
    text->StartSmoothText(TWENTY, 1.0f)->OnComplete([&] { ++finish; });
    RunFor(0.2f);
    text->StopSmoothText();
    EXPECT_FALSE(text->IsPlaying());
    // A stop puts the head at its end position, 20 + 3, as if the reveal had run out.
    EXPECT_FLOAT_EQ(text->HeadCharSmoothIndex(), 23.0f);
    text->StopSmoothText();
    // Longer than the whole reveal, so a callback left pending would show up in the counts.
    RunFor(2.0f);
    EXPECT_EQ(finish, 1);
    EXPECT_EQ(done, 0);
}

TEST_F(TypewriterTextTest, StartingAgainDropsTheOldRevealWithoutItsCallbacks) {
    int first = 0, second = 0;
    text->StartSmoothText(TWENTY, 1.0f)->OnComplete([&] { ++first; });
    RunFor(0.3f);
    // The first reveal is at about unit 6 of 20 here. Two units in 0.1 s need 5 / 20 = 0.25 s with
    // the edge.
    text->StartSmoothText("短句", 0.1f)->OnComplete([&] { ++second; });
    EXPECT_FLOAT_EQ(text->HeadCharSmoothIndex(), 0.0f);
    // The first reveal had 0.85 s to go, so it would have finished within this second had it still
    // been running.
    RunFor(1.0f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace QelTest
