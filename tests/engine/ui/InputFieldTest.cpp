// Input fields: focus by tap, typing through the event system, UTF-16 limits,
// password masking, composition text, end of editing and the platform's text input
// following focus.
#include "engine/ui/selectables/InputField.h"

#include "UITestScene.h"
#include "engine/core/Platform.h"
#include "engine/core/Utf16.h"
#include "engine/ui/Text.h"

namespace {

using namespace Eng;
using EngTest::HitArea;

// Fixture with one input field at the centre of the scene and a child label as its text component.
// Tests focus the field by tapping (0,0) and then send text and keys through the event system. The
// listeners record what comes out, counting value changes and collecting the text of each finished
// edit, so a test can also check that nothing was reported.
class InputFieldTest : public EngTest::UITestScene {
protected:
    void SetUp() override {
        UITestScene::SetUp();
        Node* n = MakeNode("input", Vec2{0, 0}, Vec2{400, 60});
        n->AddComponent<HitArea>();
        Node* label = MakeNode("label", Vec2{0, 0}, Vec2{400, 60}, n);
        text = label->AddComponent<Text>();
        field = n->AddComponent<InputField>();
        field->textComponent = text;
        field->onValueChanged.AddListener([this](const std::string&) { ++changes; });
        field->onEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });
        Frame();
    }
    InputField* field = nullptr;
    Text* text = nullptr;
    // Runs on through a whole test and counts accepted changes only, so input that is refused must
    // leave it alone.
    int changes = 0;
    std::vector<std::string> ended;
};

TEST_F(InputFieldTest, LimitCountsUtf16UnitsAndNeverSplitsAPair) {
    // The limit is in UTF-16 units, neither bytes nor characters: the emoji below takes 4 bytes
    // but 2 units.
    field->characterLimit = 5;
    events.TextInput("ab");  // not focused: ignored
    EXPECT_EQ(field->GetText(), "");

    Tap(Vec2{0, 0});
    EXPECT_TRUE(field->IsFocused());
    // The focus holder is static, shared by all input fields, so at most one can own text input at
    // a time.
    EXPECT_EQ(InputField::TextInputFocus(), field);
    events.TextInput("ab\xF0\x9F\x98\x80");  // a, b, an emoji of 2 units
    EXPECT_EQ(Utf16Length(field->GetText()), 4);
    events.TextInput("\xF0\x9F\x98\x80");  // would make 6: refused whole
    EXPECT_EQ(field->GetText(), "ab\xF0\x9F\x98\x80");
    // One unit is left of the five. Each of these characters needs one, so the first fits and the
    // second is dropped: a commit may be taken in part, but only at a character boundary.
    events.TextInput("\xE4\xBD\xA0\xE5\xA5\xBD");  // two Chinese characters: room for one
    EXPECT_EQ(field->GetText(), "ab\xF0\x9F\x98\x80\xE4\xBD\xA0");
    EXPECT_EQ(text->GetText(), field->GetText());
    Frame();
    // The caret bar stands after the last character shown.
    Node* caret = text->node()->FindChild("Caret");
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->ActiveSelf());
    // The last caret entry of the layout is the position after the final character, which is where
    // typing left the caret.
    EXPECT_NEAR(caret->Transform().AnchoredPosition().x, text->LastLayout().carets.back().x, 0.01);

    events.KeyDown(KeyCode::Backspace);
    events.KeyDown(KeyCode::Backspace);  // the emoji goes as one character
    EXPECT_EQ(field->GetText(), "ab");
    // The caret is counted in UTF-16 units as well: 5 after typing, 4 after the first Backspace
    // and 2 after the emoji is removed.
    EXPECT_EQ(field->CaretPosition(), 2);
    // Two commits that added text plus two deletions. The input sent without focus and the emoji
    // that did not fit report nothing.
    EXPECT_EQ(changes, 4);

    // Setting the text from code is held to the same limit as typing.
    field->SetText("123456\xF0\x9F\x98\x80");
    EXPECT_EQ(field->GetText(), "12345");
}

TEST_F(InputFieldTest, PasswordShowsOneMaskPerUnitAndCompositionAtCaret) {
    field->contentType = InputField::ContentType::Password;
    Tap(Vec2{0, 0});
    events.TextInput("pa\xF0\x9F\x98\x80");
    EXPECT_EQ(field->GetText(), "pa\xF0\x9F\x98\x80");
    // Four mask characters for three typed ones, because the emoji counts as two units. Mask and
    // text therefore have equal lengths, and caret positions fit both.
    EXPECT_EQ(text->GetText(), "****");

    field->contentType = InputField::ContentType::Standard;
    // Position 1 lies between p and a, so the composition must show up there and not at the end.
    field->SetCaretPosition(1);
    field->SetCompositionText("ni");
    EXPECT_EQ(field->DisplayText(), "pnia\xF0\x9F\x98\x80");
    EXPECT_EQ(field->GetText(), "pa\xF0\x9F\x98\x80");  // not committed yet

    events.KeyDown(KeyCode::Return);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(InputField::TextInputFocus(), nullptr);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], "pa\xF0\x9F\x98\x80");
    // Ending the edit drops the uncommitted composition: neither the reported text nor the display
    // keeps it.
    EXPECT_EQ(field->DisplayText(), "pa\xF0\x9F\x98\x80");
}

TEST_F(InputFieldTest, PasteKeepsTheLimitAndPasswordsDoNotCopy) {
    field->characterLimit = 3;
    Tap(Vec2{0, 0});
    Platform::Get()->SetClipboard("ab\xF0\x9F\x98\x80");
    // Ctrl stays down until the KeyUp at the end, so the v, a and c presses in between act as
    // shortcuts and do not type letters.
    events.KeyDown(KeyCode::LeftCtrl);
    events.KeyDown(KeyFromChar('v'));
    EXPECT_EQ(field->GetText(), "ab");  // the emoji would need 2 more units
    events.KeyDown(KeyFromChar('a'));
    events.KeyDown(KeyFromChar('c'));
    // The clipboard still held the longer pasted text, so finding just the field's content proves
    // that select-all and copy replaced it.
    EXPECT_EQ(Platform::Get()->GetClipboard(), "ab");

    field->contentType = InputField::ContentType::Password;
    // Replaces the earlier copy first; otherwise old clipboard content could be confused with what
    // the password field does.
    Platform::Get()->SetClipboard("");
    events.KeyDown(KeyFromChar('a'));
    events.KeyDown(KeyFromChar('c'));
    EXPECT_EQ(Platform::Get()->GetClipboard(), "");
    events.KeyUp(KeyCode::LeftCtrl);
}

TEST_F(InputFieldTest, IntegerFieldDropsOtherCharacters) {
    field->contentType = InputField::ContentType::IntegerNumber;
    Tap(Vec2{0, 0});
    // Digits are kept, and a minus only at the very start, so the letter, the point and the
    // trailing minus are dropped one by one while the rest still goes in.
    events.TextInput("-1a2.3-");
    EXPECT_EQ(field->GetText(), "-123");
}

// Platform services that remember how text input was switched.
class TextInputRecorder : public PlatformServices {
public:
    std::vector<std::string> calls;  // "start x y w h" or "stop", in order
    void StartTextInput(int x, int y, int w, int h) override {
        calls.push_back("start " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                        " " + std::to_string(h));
    }
    void StopTextInput() override { calls.push_back("stop"); }
};

TEST_F(InputFieldTest, PlatformTextInputFollowsFocusAtTheFieldsScreenRect) {
    // The test keeps its own shared pointer so that it can read the calls after the platform has
    // used the recorder.
    auto recorder = std::make_shared<TextInputRecorder>();
    Platform::Set(recorder);
    Node* n = MakeNode("other", Vec2{-500, 300}, Vec2{200, 100});
    n->AddComponent<HitArea>();
    auto* other = n->AddComponent<InputField>();
    Frame();
    // Top-left corners from centre and size: 400 x 60 at (0,0) gives (-200,30), and 200 x 100 at
    // (-500,300) gives (-600,350), with y pointing up in the scene.
    const Vec2 topLeft = Screen(Vec2{-200, 30}), otherTopLeft = Screen(Vec2{-600, 350});
    const float scale = root.ScaleFactor();
    // Builds the expected entry in the recorder's own format. Screen() has already converted the
    // corner, while the size still needs the root scale; both are rounded to whole pixels.
    auto start = [&](Vec2 at, float w, float h) {
        return "start " + std::to_string(std::lround(at.x)) + " " + std::to_string(std::lround(at.y)) + " " +
               std::to_string(std::lround(w * scale)) + " " + std::to_string(std::lround(h * scale));
    };
    std::vector<int> changed;
    // The event is static and outlives this test, and the listener writes to a local vector. The
    // id is kept so that it can be removed before that vector goes away.
    const int id = InputField::TextInputFocusChanged().AddListener([&](bool on) { changed.push_back(on); });

    Tap(Vec2{0, 0});
    Tap(Vec2{-500, 300});  // focus moves: stopped for the first, started at the second
    other->DeactivateInputField();
    // The order matters: the stop for the first field has to come before the start for the second,
    // or the late stop would switch off input for the field just focused.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{start(topLeft, 400, 60), "stop",
                                                         start(otherTopLeft, 200, 100), "stop"}));
    EXPECT_EQ(changed, (std::vector<int>{1, 0, 1, 0}));
    InputField::TextInputFocusChanged().RemoveListener(id);
    Platform::Set(nullptr);
}

}  // namespace
