// The text box: the speaker's name plate (its colours and the player's current name of
// the role), narration, an empty line, and the end of the typing.
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/layout/HorizontalLayoutGroup.h"
#include "src/core/QelUtils.h"
#include "src/core/StartupHooks.h"
#include "src/data/JConInfo.h"
#include "src/data/JRoleMap.h"
#include "src/data/JRoleName.h"
#include "src/reading/PanelCont.h"
#include "src/reading/TypewriterText.h"
#include "tests/src/reading/ReadingTestScene.h"

namespace QelTest {
namespace {

// Feeds prepared story items to the text box and checks the name plate, the text colours and the
// end of the typing. SetUp fills the game's role list before the box is looked up, and ShowCont
// finds the speaker by role id, preferring the player's own name for the role. Items are built by
// Item, which also computes the displayed text and its length, so the tests give only a type, a
// speaker and a line. The typing tests count calls of the done callback while the clock is moved.
class PanelContTest : public ReadingTestScene {
protected:
    void SetUp() override {
        ReadingTestScene::SetUp();
        // One role for each case: 7 has a name and a colour, 8 has an empty name, 9 has no colour.
        ctx->base->roles = {Make<Qel::JRoleMap>(R"({"roleid": 7, "rolename": "林默", "color": "3A6EA5"})"),
                            Make<Qel::JRoleMap>(R"({"roleid": 8, "rolename": "", "color": "FFFFFF"})"),
                            Make<Qel::JRoleMap>(R"({"roleid": 9, "rolename": "守夜人"})")};
        ASSERT_NE(ReadPanel(), nullptr);
        cont = ReadPanel()->Find<Qel::PanelCont>("PanelCont");
        ASSERT_NE(cont, nullptr);
        ASSERT_NE(cont->mTvCont, nullptr);
        ASSERT_NE(cont->mIvRoleBack, nullptr);
    }
    // An item as the reading panel prepares it.
    std::shared_ptr<Qel::JConInfo> Item(int type, int sayRole, const std::string& text) {
        std::string json = R"({"conid": 1, "type": )" + std::to_string(type);
        // With sayRole 0 the item has no roledata at all, which is the "no speaker" case.
        if (sayRole > 0) json += R"(, "roledata": {"say": {"roleid": )" + std::to_string(sayRole) + "}}";
        json += "}";
        auto item = Make<Qel::JConInfo>(json);
        // The text is set on the object and not put in the JSON, so it needs no escaping. ShowText
        // and TextLength are derived from the same text and must stay in step with it.
        item->cont = text;
        item->ShowText = Qel::QelUtils::ConverRichText(text);
        item->TextLength = Qel::QelUtils::CaculateDilogLength(text);
        return item;
    }
    bool PlateShown() const { return cont->mIvRoleBack->node()->ActiveSelf(); }
    Qel::PanelCont* cont = nullptr;
};

// Compares with a tolerance, since the colours are computed in floating point.
void ExpectColor(Eng::Color actual, Eng::Color expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-3) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-3) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-3) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-3) << what;
}

TEST_F(PanelContTest, SpeakerPlateColoursAndNarration) {
    auto line = Item(1, 7, "你听见了吗？");
    cont->ShowCont(*line, 0.3f, nullptr);
    EXPECT_TRUE(PlateShown());
    EXPECT_EQ(cont->mTvRoleName->GetText(), "林默");
    const Eng::Color plate{0x3A / 255.0f, 0x6E / 255.0f, 0xA5 / 255.0f, 1};
    ExpectColor(cont->mIvRoleBack->color, plate, "plate");
    // The name is the plate colour minus a fixed amount per channel, at alpha 0.6. For 3A6EA5 that
    // is 0.227 - 0.32 = -0.093, 0.431 - 0.071 = 0.360 and 0.647 - 0.016 = 0.631; the negative red
    // is expected as it is, not clamped to 0.
    ExpectColor(cont->mTvRoleName->color,
                Eng::Color{plate.r - 0.32f, plate.g - 0.071f, plate.b - 0.016f, 0.6f}, "name");
    ExpectColor(cont->mTvCont->color, Eng::Color::White(), "line of a speaker");

    struct Case {
        const char* name;
        int type;
        int role;
    } narrations[] = {
        {"narration", 0, 7}, {"speaker without a name", 1, 8}, {"unknown role", 1, 55}, {"no speaker", 1, 0}};
    // Type 0 hides the plate even for a role with a name; the type 1 rows lack a name, a known
    // role or a speaker. The plate was visible before the loop, so the first row also proves that
    // it gets hidden again.
    for (const Case& c : narrations) {
        cont->ShowCont(*Item(c.type, c.role, "夜很长。"), 0.3f, nullptr);
        EXPECT_FALSE(PlateShown()) << c.name;
        ExpectColor(cont->mTvCont->color, cont->mAsideTxtColor, c.name);
    }

    // A role without a colour keeps the plate's own look; its line is white.
    cont->ShowCont(*Item(1, 9, "谁？"), 0.3f, nullptr);
    EXPECT_TRUE(PlateShown());
    EXPECT_EQ(cont->mTvRoleName->GetText(), "守夜人");
    ExpectColor(cont->mTvCont->color, Eng::Color::White(), "line of a speaker without colour");
}

// The role list still says 林默 after the rename. The entry in openroles with the same role id wins,
// and it is looked up again for each line shown.
TEST_F(PanelContTest, NamePlateShowsTheRoleNameAfterARename) {
    cont->ShowCont(*Item(1, 7, "是我。"), 0.3f, nullptr);
    EXPECT_EQ(cont->mTvRoleName->GetText(), "林默");
    // A rename item (101) replaces the player's openroles with the server's answer.
    auto renamed = std::make_shared<Qel::JRoleName>();
    renamed->roleid = 7;
    renamed->rolename = "无面人";
    ctx->user->openroles = {renamed};
    cont->ShowCont(*Item(1, 7, "还是我。"), 0.3f, nullptr);
    EXPECT_EQ(cont->mTvRoleName->GetText(), "无面人");
}

TEST_F(PanelContTest, TypingEndsWithDoneOnceAndAnEmptyLineHidesTheBox) {
    int done = 0;
    cont->ShowCont(*Item(0, 0, "风停了。"), 0.2f, [&] { ++done; });
    EXPECT_TRUE(cont->IsPlaying());
    EXPECT_TRUE(cont->mIvContBack->node()->ActiveSelf());
    // Ends the reveal early. The second that follows is longer than the 0.2 s reveal, so a count
    // of 1 shows that the typing did not finish a second time.
    cont->DOPlayDone();
    EXPECT_FALSE(cont->IsPlaying());
    RunFor(1.0f);
    EXPECT_EQ(done, 1);

    cont->ShowCont(*Item(0, 0, "灯灭了。"), 0.2f, [&] { ++done; });
    RunFor(1.0f);
    EXPECT_EQ(done, 2) << "a reveal that ends by itself calls done";

    // The box is switched off first to prove that ShowCont turns it on by itself, even for an
    // empty line, where only the background picture is hidden.
    cont->node()->SetActive(false);
    cont->ShowCont(*Item(0, 0, ""), 0.2f, [&] { ++done; });
    EXPECT_TRUE(cont->node()->ActiveSelf()) << "the box shows itself";
    EXPECT_FALSE(cont->mIvContBack->node()->ActiveSelf());
    RunFor(1.0f);
    EXPECT_EQ(done, 2) << "an empty line never calls done";
}

}  // namespace
}  // namespace QelTest

namespace QelTest {
namespace {

TEST_F(PanelContTest, TheStartUpTypingDelayTimesEveryLine) {
    // Start-up hands the settings' typing delay to the text box through its hook.
    ASSERT_TRUE(Qel::StartupHooks::Get().SetTextSpeed);
    Qel::StartupHooks::Get().SetTextSpeed(30);
    EXPECT_EQ(Qel::PanelCont::TextSpeed, 30);
    auto line = Item(0, 0, "一二三四五六七八九十");
    // The delay is in milliseconds per character: 10 characters at 30 ms make 0.3 s.
    EXPECT_FLOAT_EQ(Qel::PanelCont::GetPlayDuration(*line), 0.3f);
    int done = 0;
    cont->ShowCont(*line, Qel::PanelCont::GetPlayDuration(*line), [&] { ++done; });
    // The reveal runs past the 0.3 s because its soft edge has to leave the text too: 13
    // characters at 10 / 0.3 = 33.3 per second take 0.39 s. The checks at 0.35 s and 0.45 s
    // enclose that.
    RunFor(0.35f);
    EXPECT_EQ(done, 0) << "10 characters + the 3-character edge at 33 per second";
    RunFor(0.1f);
    EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace QelTest
