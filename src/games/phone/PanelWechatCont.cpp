// PanelWechatCont: typing, waiting and adding bubbles, and scrolling to the newest.
#include "src/games/phone/PanelWechatCont.h"

#include "engine/core/Time.h"
#include "engine/core/Utf16.h"
#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/layout/LayoutGroup.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Scrollbar.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/QelUtils.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/RoleNames.h"
#include "src/games/phone/ItemWechaCont.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

namespace {

constexpr const char* TAG = "PanelWechatCont";

// The first `count` characters of `text`, markup tags kept whole and not counted, so the
// input box shows rich text as it is typed.
std::string TypedPrefix(const std::string& text, int count) {
    // Stops as soon as `count` units are shown, so a count of 0 gives an empty string even when
    // the text opens with a tag.
    std::string out;
    int shown = 0;
    size_t i = 0;
    while (i < text.size() && shown < count) {
        if (text[i] == '<') {
            const size_t end = text.find('>', i);
            // A '<' with no '>' after it falls through and is typed as an ordinary character.
            // TypedLength treats it the same way, so both agree on the count.
            if (end != std::string::npos) {
                out.append(text, i, end - i + 1);
                i = end + 1;
                continue;
            }
        }
        const size_t start = i;
        const char32_t cp = Eng::DecodeUtf8(text, i);
        out.append(text, start, i - start);
        // Counted in UTF-16 units to match TypedLength. A character above 0xFFFF counts as 2 but
        // is added whole: with a count of 1 and an emoji first, the entire emoji shows.
        shown += cp > 0xFFFF ? 2 : 1;
    }
    return out;
}

// Characters typed for `text`: UTF-16 units without the markup tags.
int TypedLength(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const size_t end = text.find('>', i);
            if (end != std::string::npos) {
                // Left on the '>' itself; the loop's own increment steps past it.
                i = end;
                continue;
            }
        }
        plain += text[i];
    }
    return Eng::Utf16Length(plain);
}

std::string RoleTitle(const std::shared_ptr<JConInfo>& conInfo) {
    return conInfo && conInfo->roleid > 0 ? RoleNames::DisplayName(conInfo->roleid) : "";
}

}  // namespace

void PanelWechatCont::Bind() {
    mTvName = node()->Find<Eng::Text>("mTvName");
    Content = node()->Find("Content");
    ScrollbarVer = node()->Find<Eng::Scrollbar>("ScrollbarVer");
    mTvInput = node()->Find<Eng::Text>("mTvInput");
    mBtnNext = node()->Find<Eng::Button>("mBtnNext");
    if (!mLoader) mLoader = ResLoader::Allocate();
}

void PanelWechatCont::OnEnable() {
    // Bound each time the conversation is shown (the cool-down listener replaces the last).
    if (!mBtnNext) return;
    ExtUtils::RemoveAllListeners(mBtnNext);
    ExtUtils::AddListenerWithCD(
        mBtnNext,
        [] {
            JLog::I("下一条微信：", TAG);
            MsgCenter::Instance().SendMsg(EventUI::UINextContClick);
        },
        NEXT_CD);
}

// Picks one of three ways in. The main role's message is typed into the input box first, another
// role's message appears at once while the list is still empty, and later ones wait behind the
// typing title. The two routines raise the mask here and lower it themselves when done.
void PanelWechatCont::ShowData(std::shared_ptr<JConInfo> conInfo) {
    node()->SetActive(true);
    if (!conInfo) return;
    if (conInfo->roleid == Constant::MainROLEID) {
        SetMask(true);
        Routines().Start(TypeMine(std::move(conInfo)));
    } else if (mItems.empty()) {
        if (mTvName) mTvName->SetText(RoleTitle(conInfo));
        AddItem(conInfo, false);
        ScrollToBottom();
    } else {
        SetMask(true);
        if (mTvName) mTvName->SetText(TYPING);
        Routines().Start(WaitOther(std::move(conInfo)));
    }
}

// Takes the message by value: the routine goes on after ShowData has returned, so a reference to
// the caller's pointer could dangle.
Eng::Routine PanelWechatCont::TypeMine(std::shared_ptr<JConInfo> conInfo) {
    const std::string text = conInfo->ShowText;
    const int length = TypedLength(text);
    const float duration = static_cast<float>(length) * CHAR_TIME;
    const float start = Eng::Time::time();
    for (;;) {
        const float elapsed = Eng::Time::time() - start;
        // Progress comes from the clock, not from counting frames, so a slow frame shows several
        // characters at once. Past the duration the full length is used directly, so rounding in
        // the division cannot drop the last character.
        const int typed = elapsed >= duration ? length : static_cast<int>(elapsed / CHAR_TIME);
        if (mTvInput) mTvInput->SetText(TypedPrefix(text, typed));
        // Tested after the text is set, so the complete message is on screen before the pause. An
        // empty message has duration 0 and leaves on the first pass.
        if (elapsed >= duration) break;
        co_await Eng::NextFrame();
    }
    co_await Eng::Wait(SEND_WAIT);
    SetMask(false);
    if (mTvInput) mTvInput->SetText("");
    AddItem(conInfo, true);
    ScrollToBottom();
}

Eng::Routine PanelWechatCont::WaitOther(std::shared_ptr<JConInfo> conInfo) {
    // Waits as long as typing the same text would take, tags not counted, while the title set by
    // ShowData stays up.
    co_await Eng::Wait(static_cast<float>(TypedLength(conInfo->ShowText)) * CHAR_TIME);
    if (mTvName) mTvName->SetText(RoleTitle(conInfo));
    AddItem(conInfo, false);
    SetMask(false);
    ScrollToBottom();
}

// The bubble joins mItems only when its template could be made. After a failure the list may still
// be empty, and ShowData then treats the next message from another role as the first.
void PanelWechatCont::AddItem(const std::shared_ptr<JConInfo>& conInfo, bool right) {
    if (!Content) return;
    auto made = Eng::TemplateLibrary::Instance().Instantiate(right ? RIGHT_ITEM : LEFT_ITEM, Content);
    if (!made.ok()) {
        JLog::E(made.error(), TAG);
        return;
    }
    auto* item = made.value()->AddComponent<ItemWechaCont>();
    // Once Release has dropped the loader this passes null, and the bubble still gets its text and
    // size but loads no avatar.
    item->ShowData(conInfo, mLoader, RowWidth());
    mItems.push_back(item);
}

float PanelWechatCont::RowWidth() const {
    // The list's width inside the margins of its layout, which stretches the rows to it.
    float width = Content->Transform().GetRect().width;
    // A list 700 wide with 20 of padding on each side gives rows of 660. Without a layout group
    // the full width counts.
    if (auto* group = Content->GetComponent<Eng::LayoutGroup>()) width -= group->padding.Horizontal();
    return width;
}

void PanelWechatCont::ScrollToBottom() {
    // One frame later, once the layout has placed the new bubble.
    Eng::Ref<Eng::Scrollbar> bar(ScrollbarVer);
    // The scrollbar can go away during the frame's delay or during the tween, so the Ref is tested
    // at each stage.
    QelUtils::DelayOneFrame(this, [bar] {
        if (!bar) return;
        Eng::Tween::To([bar] { return bar ? bar->Value() : 0.0f; },
                       [bar](float v) {
                           if (bar) bar->SetValue(v);
                       },
                       0.0f, SCROLL_TIME);
    });
}

void PanelWechatCont::SetMask(bool shown) {
    // Acts on changes only, so each ShowMask is matched by one HideMask however often the same
    // state is asked for.
    if (shown == mMaskShown) return;
    mMaskShown = shown;
    if (shown) {
        ShowMask();
    } else {
        HideMask();
    }
}

void PanelWechatCont::Release() {
    // A message still being typed when the phone closes must not leave the mask behind.
    SetMask(false);
    // Dropping the pointer after recycling lets a later Bind allocate a new loader, and makes a
    // second Release skip this step.
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
}

void PanelWechatCont::OnDestroy() {
    Release();
}

}  // namespace Qel
