// Eng::InputField: an editable single- or multi-line text box. Lengths, the
// character limit and the caret count UTF-16 units; password fields show one mask
// character per unit. While focused it asks the platform backend for text input
// (IME) through TextInputFocus() and shows the composition text at the caret.
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Rect.h"
#include "engine/scene/Ref.h"
#include "engine/ui/selectables/Selectable.h"

namespace Eng {

class Node;
class Text;

class InputField : public Selectable, public IPointerClickHandler, public ISelectHandler, public IKeyHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password };
    enum class LineType { SingleLine, MultiLine };

    ~InputField() override;

    Ref<Text> textComponent;  // shows the text (masked for passwords)
    Ref<Node> placeholder;    // shown while the text and composition are empty
    int characterLimit = 0;   // UTF-16 units; 0: no limit
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    std::string asteriskChar = "*";              // mask shown per UTF-16 unit of a password
    bool readOnly = false;                       // focusable, but typing changes nothing
    float caretBlinkRate = 0.85f;                // blinks per second (real time)
    float caretWidth = 3;                        // UI units
    Color caretColor{0.91f, 0.886f, 0.839f, 1};  // drawn over the text

    // Invoked with the new text after every change.
    Event<const std::string&> onValueChanged;
    // Invoked with the text when editing ends (focus lost, Return on one line).
    Event<const std::string&> onEndEdit;

    const std::string& GetText() const { return mText; }
    // Cut to the character limit (never through a surrogate pair); invokes
    // onValueChanged when the text changed.
    void SetText(std::string text) { SetTextInternal(std::move(text), true); }
    void SetTextWithoutNotify(std::string text) { SetTextInternal(std::move(text), false); }

    bool IsFocused() const { return mFocused; }
    void ActivateInputField();
    void DeactivateInputField();

    // Caret and selection anchor in UTF-16 units (equal when nothing is selected).
    int CaretPosition() const { return mCaret; }
    void SetCaretPosition(int pos);
    int SelectionAnchor() const { return mAnchor; }
    void SelectAll();
    bool CaretVisible() const { return mCaretVisible; }

    // Typed text (from the backend's text input) replacing the selection.
    void InsertText(std::string_view utf8);
    // IME text being composed: shown at the caret, not part of the text yet.
    void SetCompositionText(std::string utf8);
    const std::string& CompositionText() const { return mComposition; }
    // What the text component shows: the text (masked) with the composition.
    std::string DisplayText() const;

    // The focused field, or null. The backend sends it the IME composition.
    static InputField* TextInputFocus();
    // Invoked with true when a field gains focus and false when the last loses it.
    // Before the listeners run, the platform's text input is started with the
    // field's screen rect (the IME window opens beside it) or stopped.
    static Event<bool>& TextInputFocusChanged();
    // Starts the platform's text input again at this field's screen rect (a
    // platform installed while it had focus, or the field moved).
    void RefreshTextInput() const;
    // This field's rect in screen pixels of the current UI root (top-left origin).
    Rect ScreenRect() const;

    void OnPointerClick(PointerEventData& e) override;
    void OnSelect() override {}
    void OnDeselect() override;
    void OnKeyDown(KeyEventData& e) override;
    void OnTextInput(KeyEventData& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

private:
    // Focus gained (`field`) or lost by the last field: the platform's text input
    // follows, then the listeners of TextInputFocusChanged run.
    static void NotifyTextInputFocus(bool focused, const InputField* field);
    void SetTextInternal(std::string text, bool notify);
    // Keeps only what the content type allows at insertion point `at`.
    std::u16string Filter(std::u16string_view typed, int at) const;
    void DeleteSelection();
    void ReplaceText(std::u16string text);
    void UpdateLabel();
    int PrevCharStart(int pos) const;
    int NextCharEnd(int pos) const;
    // Places the caret bar at the caret's position in the laid-out display text.
    void UpdateCaret();

    std::string mText;                           // UTF-8 text
    std::u16string mUnits;                       // the same text as UTF-16, for editing
    std::string mComposition;                    // IME composition (UTF-8)
    std::string mTextAtFocus;                    // restored by Escape
    int mCaret = 0;                              // caret, UTF-16 units
    int mAnchor = 0;                             // selection anchor, UTF-16 units
    bool mFocused = false;                       // receiving keys
    bool mCaretVisible = false;                  // blink phase
    float mBlinkStart = 0;                       // real time the blink phase started
    Ref<Node> mCaretNode;                        // the caret bar, made on first focus
    static inline InputField* sFocus = nullptr;  // the focused field
};

}  // namespace Eng
