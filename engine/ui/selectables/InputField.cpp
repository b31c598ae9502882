// Input field editing, limits, masking and focus.
#include "engine/ui/selectables/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/core/Utf16.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"

namespace Eng {

namespace {
bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The first `limit` units of `s`, dropping a pair the limit would cut in half.
std::u16string CutToUnits(std::u16string s, int limit) {
    // Zero or a negative limit means no limit, so a caller with no room left must not pass 0 here.
    // With limit 3, two letters followed by a surrogate pair are cut to 2 units.
    if (limit <= 0 || int(s.size()) <= limit) return s;
    int n = limit;
    if (IsHighSurrogate(s[n - 1])) --n;
    s.resize(n);
    return s;
}
}  // namespace

Event<bool>& InputField::TextInputFocusChanged() {
    static Event<bool> event;
    return event;
}

InputField* InputField::TextInputFocus() {
    return sFocus;
}

Rect InputField::ScreenRect() const {
    const Rect world = Transform().WorldRect();
    const UIRoot* root = UIRoot::Current();
    if (!root) return world;
    // Screen rows grow downwards: the world top-left corner is the screen's.
    const Vec2 a = root->UIToScreen(Vec2{world.xMin(), world.yMax()});
    const Vec2 b = root->UIToScreen(Vec2{world.xMax(), world.yMin()});
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

void InputField::RefreshTextInput() const {
    const Rect r = ScreenRect();
    Platform::Get()->StartTextInput(int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)),
                                    int(std::lround(r.height)));
}

void InputField::NotifyTextInputFocus(bool focused, const InputField* field) {
    if (focused && field)
        field->RefreshTextInput();
    else
        Platform::Get()->StopTextInput();
    TextInputFocusChanged().Invoke(focused);
}

InputField::~InputField() {
    if (sFocus == this) sFocus = nullptr;
}

void InputField::SetTextInternal(std::string text, bool notify) {
    // mText and mUnits hold the same text as UTF-8 and UTF-16, and the caret and anchor index into
    // the UTF-16 units, so all four have to change together.
    std::u16string units = CutToUnits(ToUtf16(text), characterLimit);
    std::string cut = ToUtf8(units);
    // Compared after the cut: text that differs only beyond the limit counts as unchanged and
    // fires no event.
    if (cut == mText) return;
    mText = std::move(cut);
    mUnits = std::move(units);
    mCaret = std::clamp(mCaret, 0, int(mUnits.size()));
    mAnchor = std::clamp(mAnchor, 0, int(mUnits.size()));
    UpdateLabel();
    if (notify) onValueChanged.Invoke(mText);
}

// Used by edits that have already applied the limit and placed the caret; neither is checked here.
// The label is refreshed before the listeners run.
void InputField::ReplaceText(std::u16string units) {
    mUnits = std::move(units);
    mText = ToUtf8(mUnits);
    UpdateLabel();
    onValueChanged.Invoke(mText);
}

std::string InputField::DisplayText() const {
    std::string shown;
    if (contentType == ContentType::Password) {
        // One mask per UTF-16 unit, so a surrogate pair shows two. This keeps mCaret *
        // asteriskChar.size() a correct byte position below.
        for (size_t i = 0; i < mUnits.size(); ++i) shown += asteriskChar;
    } else {
        shown = mText;
    }
    if (!mComposition.empty()) {
        const size_t at = contentType == ContentType::Password ? size_t(mCaret) * asteriskChar.size()
                                                               : Utf16ToByteOffset(mText, mCaret);
        shown.insert(std::min(at, shown.size()), mComposition);
    }
    return shown;
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.Get()) {
        // Typed text is shown as typed: tags must not turn into formatting.
        t->SetRichText(false);
        t->SetText(DisplayText());
    }
    if (Node* p = placeholder.Get()) p->SetActive(mUnits.empty() && mComposition.empty());
}

void InputField::SetCaretPosition(int pos) {
    mCaret = std::clamp(pos, 0, int(mUnits.size()));
    // An index between the halves of a surrogate pair steps back to its start, so a later edit
    // can't split the character.
    if (mCaret > 0 && mCaret < int(mUnits.size()) && IsLowSurrogate(mUnits[mCaret])) --mCaret;
    mAnchor = mCaret;
    // Restarting the blink period makes Update show the caret straight after a move.
    mBlinkStart = Time::realTime();
}

void InputField::SelectAll() {
    mAnchor = 0;
    mCaret = int(mUnits.size());
}

int InputField::PrevCharStart(int pos) const {
    if (pos <= 0) return 0;
    --pos;
    // Steps over both halves of a pair at once: after one letter and a pair, position 3 goes back
    // to 1.
    if (pos > 0 && IsLowSurrogate(mUnits[pos]) && IsHighSurrogate(mUnits[pos - 1])) --pos;
    return pos;
}

int InputField::NextCharEnd(int pos) const {
    const int n = int(mUnits.size());
    if (pos >= n) return n;
    ++pos;
    if (pos < n && IsLowSurrogate(mUnits[pos]) && IsHighSurrogate(mUnits[pos - 1])) ++pos;
    return pos;
}

void InputField::DeleteSelection() {
    const int lo = std::min(mCaret, mAnchor), hi = std::max(mCaret, mAnchor);
    if (lo == hi) return;
    std::u16string units = mUnits;
    units.erase(lo, hi - lo);
    // The caret is set before ReplaceText because that call runs onValueChanged, whose listeners
    // may read or move it.
    mCaret = mAnchor = lo;
    ReplaceText(std::move(units));
}

std::u16string InputField::Filter(std::u16string_view typed, int at) const {
    std::u16string out;
    for (char16_t c : typed) {
        if (c == u'\r') continue;
        if (c == u'\n' && lineType == LineType::SingleLine) continue;
        // Inside this switch, break accepts the character and continue drops it by going on with
        // the loop.
        switch (contentType) {
            case ContentType::IntegerNumber:
                if (c >= u'0' && c <= u'9') break;
                // The sum of at and the units accepted so far is where this character would land,
                // so a minus passes at position 0 of a text that doesn't already start with one.
                if (c == u'-' && at + int(out.size()) == 0 && (mUnits.empty() || mUnits[0] != u'-')) break;
                continue;
            case ContentType::DecimalNumber: {
                if (c >= u'0' && c <= u'9') break;
                if (c == u'-' && at + int(out.size()) == 0 && (mUnits.empty() || mUnits[0] != u'-')) break;
                // Checks the existing text and the accepted part of this input: pasting 1.2.3 into
                // an empty field yields 1.23.
                const bool hasDot =
                    mUnits.find(u'.') != std::u16string::npos || out.find(u'.') != std::u16string::npos;
                if (c == u'.' && !hasDot) break;
                continue;
            }
            case ContentType::Alphanumeric:
                if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) break;
                continue;
            default:
                break;
        }
        out.push_back(c);
    }
    return out;
}

void InputField::InsertText(std::string_view utf8) {
    if (readOnly) return;
    mComposition.clear();
    const int lo = std::min(mCaret, mAnchor), hi = std::max(mCaret, mAnchor);
    std::u16string typed = Filter(ToUtf16(utf8), lo);
    if (characterLimit > 0) {
        // Selected units are about to be replaced, so they count as free: with limit 10, 8 units
        // and 3 selected, room is 5. Without room the input is emptied here, because CutToUnits
        // would read 0 as unlimited.
        const int room = characterLimit - (int(mUnits.size()) - (hi - lo));
        typed = room > 0 ? CutToUnits(std::move(typed), room) : std::u16string();
    }
    // With nothing to insert or remove, the label still needs a refresh because the composition
    // was cleared. With a selection, the code goes on and deletes it even if the filter dropped
    // the whole input.
    if (typed.empty() && lo == hi) {
        UpdateLabel();
        return;
    }
    std::u16string units = mUnits;
    units.replace(lo, hi - lo, typed);
    mCaret = mAnchor = lo + int(typed.size());
    ReplaceText(std::move(units));
}

void InputField::SetCompositionText(std::string utf8) {
    if (!mFocused || readOnly) return;
    mComposition = std::move(utf8);
    UpdateLabel();
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (!mFocused) {
        // Closing the previous field clears sFocus and stops platform text input, so wasNone below
        // normally turns out true and input starts again with this field's rectangle.
        if (sFocus && sFocus != this) sFocus->DeactivateInputField();
        mFocused = true;
        mTextAtFocus = mText;
        mCaret = mAnchor = int(mUnits.size());
        mBlinkStart = Time::realTime();
        mCaretVisible = true;
        const bool wasNone = sFocus == nullptr;
        sFocus = this;
        if (EventSystem* es = EventSystem::Current()) es->SetSelected(this);
        if (wasNone) NotifyTextInputFocus(true, this);
    }
}

void InputField::DeactivateInputField() {
    if (!mFocused) return;
    // Cleared first so that a nested call, for example through OnDeselect while the selection is
    // being cleared, returns at once and onEndEdit isn't fired twice.
    mFocused = false;
    mCaretVisible = false;
    mComposition.clear();
    mAnchor = mCaret;
    UpdateLabel();
    if (sFocus == this) {
        sFocus = nullptr;
        if (EventSystem* es = EventSystem::Current())
            if (es->Selected() == this) es->SetSelected(nullptr);
        NotifyTextInputFocus(false, nullptr);
    }
    // Runs last, when the field has already given up the focus, so a listener can activate this or
    // another field.
    onEndEdit.Invoke(mText);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (!IsInteractable()) return;
    ActivateInputField();
    // A tap on the text places the caret at the nearest character.
    Text* t = textComponent.Get();
    if (!t || contentType == ContentType::Password) return;
    const auto& carets = t->LastLayout().carets;
    if (carets.empty()) return;
    const Vec2 local = t->node()->Transform().InverseTransformPoint(e.position);
    int best = int(mUnits.size());
    float bestDist = 1e30f;
    for (int i = 0; i < int(carets.size()) && i <= int(mUnits.size()); ++i) {
        // Vertical distance counts a quarter, so a caret 40 units above ties with one 10 units to
        // the side.
        const float dx = carets[i].x - local.x, dy = (carets[i].y - local.y) * 0.25f;
        const float d = dx * dx + dy * dy;
        if (d < bestDist) bestDist = d, best = i;
    }
    SetCaretPosition(best);
}

void InputField::OnDeselect() {
    DeactivateInputField();
}

void InputField::OnKeyDown(KeyEventData& e) {
    if (!mFocused) return;
    // Marked as used in advance; the default case below takes it back for keys the field doesn't
    // handle.
    e.used = true;
    const int n = int(mUnits.size());
    EventSystem* es = EventSystem::Current();
    const bool ctrl = es && (es->IsKeyHeld(KeyCode::LeftCtrl) || es->IsKeyHeld(KeyCode::RightCtrl));
    if (ctrl) {
        const int lo = std::min(mCaret, mAnchor), hi = std::max(mCaret, mAnchor);
        if (e.key == KeyFromChar('a')) {
            SelectAll();
            return;
        }
        // A password never leaves the field through the clipboard.
        if ((e.key == KeyFromChar('c') || e.key == KeyFromChar('x')) &&
            contentType != ContentType::Password) {
            if (hi > lo) Platform::Get()->SetClipboard(ToUtf8(mUnits.substr(lo, hi - lo)));
            if (e.key == KeyFromChar('x') && !readOnly) DeleteSelection();
            return;
        }
        if (e.key == KeyFromChar('v')) {
            InsertText(Platform::Get()->GetClipboard());  // the limit and the content type apply
            return;
        }
    }
    switch (e.key) {
        case KeyCode::Backspace:
            if (readOnly) break;
            // Without a selection, one character is selected first and then removed by the shared
            // path. At the start of the text the range stays empty and nothing happens.
            if (mCaret == mAnchor) mAnchor = PrevCharStart(mCaret);
            DeleteSelection();
            break;
        case KeyCode::Delete:
            if (readOnly) break;
            if (mCaret == mAnchor) mAnchor = NextCharEnd(mCaret);
            DeleteSelection();
            break;
        case KeyCode::Left:
            SetCaretPosition(mCaret != mAnchor ? std::min(mCaret, mAnchor) : PrevCharStart(mCaret));
            break;
        case KeyCode::Right:
            SetCaretPosition(mCaret != mAnchor ? std::max(mCaret, mAnchor) : NextCharEnd(mCaret));
            break;
        case KeyCode::Home:
            SetCaretPosition(0);
            break;
        case KeyCode::End:
            SetCaretPosition(n);
            break;
        case KeyCode::Return:
            if (lineType == LineType::MultiLine)
                InsertText("\n");
            else
                DeactivateInputField();
            break;
        case KeyCode::Escape:
            // Escape gives up the edit: the text goes back to what it was at focus.
            SetText(mTextAtFocus);
            // The text is put back before this call so that onEndEdit reports the restored text.
            DeactivateInputField();
            break;
        default:
            e.used = false;
            break;
    }
}

void InputField::OnTextInput(KeyEventData& e) {
    if (!mFocused) return;
    e.used = true;
    InsertText(e.text);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnDestroy() {
    // Releases the shared focus and platform text input without firing onEndEdit.
    if (sFocus == this) {
        sFocus = nullptr;
        NotifyTextInputFocus(false, nullptr);
    }
}

void InputField::LateUpdate() {
    UpdateCaret();
}

void InputField::UpdateCaret() {
    Text* t = textComponent.Get();
    if (!t || !t->node()) return;
    // The caret node is made at the first focus, as a child of the text, and then reused while it
    // exists.
    if (!mCaretNode && mFocused) {
        Node* caret = Node::Create("Caret", t->node());
        caret->AddComponent<Image>()->raycastTarget = false;
        mCaretNode = caret;
    }
    Node* caret = mCaretNode.Get();
    if (!caret) return;
    const bool show = mFocused && mCaretVisible && !readOnly;
    if (caret->ActiveSelf() != show) caret->SetActive(show);
    if (!show) return;
    // Where the caret sits in what is shown: masks stand for the text, and the
    // composition comes before the caret.
    const int perUnit = contentType == ContentType::Password ? Utf16Length(asteriskChar) : 1;
    // With the caret at 1 and a composition of 3 units, the index is 4, just after the composed
    // text.
    const int index = mCaret * perUnit + Utf16Length(mComposition);
    const auto& carets = (t->GetMesh(), t->LastLayout()).carets;
    const float size = t->FontSize();
    Vec2 at{0, 0};
    if (index >= 0 && index < int(carets.size())) at = carets[index];
    RectTransform& ct = caret->Transform();
    const Vec2 pivot = t->node()->Transform().Pivot();
    ct.SetAnchors(pivot, pivot);  // anchored at the text's origin: positions are in its space
    ct.SetPivot(Vec2{0.5f, 0});
    ct.SetSizeDelta(Vec2{caretWidth, size * 1.15f});
    // For size 20 the caret is 23 high and reaches from 5 below the position to 18 above it,
    // because its pivot is at the bottom centre.
    ct.SetAnchoredPosition(Vec2{at.x, at.y - size * 0.25f});
    if (auto* image = caret->GetComponent<Image>()) image->color = caretColor;
}

void InputField::Update() {
    Selectable::Update();
    if (mFocused && caretBlinkRate > 0) {
        // A rate of 2 gives a period of 0.5 s, with the caret shown for the first 0.25 s. With a
        // rate of 0 or less this is skipped and the caret stays visible, as ActivateInputField set
        // it.
        const float period = 1.0f / caretBlinkRate;
        mCaretVisible = std::fmod(Time::realTime() - mBlinkStart, period) < period * 0.5f;
    }
}

}  // namespace Eng
