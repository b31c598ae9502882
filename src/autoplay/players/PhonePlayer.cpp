// The phone screen's player: swipes the lock screen open, taps through the chat with the
// phone's next button (waiting while a message is typed), and during a call taps on the
// reading screen behind the phone, where the dialogue goes on. Each new chat bubble is
// written to the transcript as a `chat` line.
#include "engine/scene/Node.h"
#include "engine/scene/Rect.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "src/autoplay/PanelPlayers.h"
#include "src/autoplay/Transcript.h"

namespace Qel {

namespace {

// Past the slider's right end, so the value reaches its maximum.
constexpr float SWIPE_OVERSHOOT = 40;
constexpr float SWIPE_SECONDS = 0.5f;

bool SwipeOpen(AutoplayInput& input, Eng::Node* lock) {
    Eng::Node* slider = FindDeep(lock, "mSlUnlock");
    Eng::Node* handle = FindDeep(slider, "Handle");
    if (!Shown(slider) || !Shown(handle)) return false;
    const Eng::Vec2 from = CenterOf(handle);
    const Eng::Rect area = slider->Transform().WorldRect();
    const Eng::Vec2 to{area.xMax() + SWIPE_OVERSHOOT, from.y};
    input.Drag({from, {(from.x + to.x) / 2, from.y}, to}, SWIPE_SECONDS);
    return true;
}

// The player's own bubbles (the right-hand ones) carry no name on the phone.
constexpr const char* OWN_BUBBLE = "preitemwechatright";
constexpr const char* OWN_SPEAKER = "me";

// The bubbles of the conversation shown last, and how many of them were written.
struct ChatSeen {
    Eng::Ref<Eng::Node> list;
    size_t written = 0;
};

ChatSeen& Seen() {
    static ChatSeen seen;
    return seen;
}

std::string ShownText(Eng::Node* node) {
    auto* text = node ? node->GetComponent<Eng::Text>() : nullptr;
    return text ? Transcript::StripMarkup(text->GetText()) : std::string();
}

// Writes `chat WHO | TEXT` for each bubble added since the last look: WHO is the chat's
// title (the sender, shown while the bubble arrives) or `me` for the player's own.
void NoteNewBubbles(AutoplayInput& input, Eng::Node* cont) {
    Eng::Node* list = FindDeep(cont, "Content");
    if (!list) return;
    ChatSeen& seen = Seen();
    if (seen.list.Get() != list) seen = ChatSeen{Eng::Ref<Eng::Node>(list), 0};
    const auto& rows = list->Children();
    for (; seen.written < rows.size(); ++seen.written) {
        Eng::Node* row = rows[seen.written];
        const std::string text = ShownText(FindDeep(row, "mTvText"));
        if (text.empty()) continue;
        const std::string who =
            row->TemplateName() == OWN_BUBBLE ? OWN_SPEAKER : ShownText(FindDeep(cont, "mTvName"));
        input.Note("chat", {who, "|", text});
    }
}

bool PlayPhone(AutoplayInput& input, Eng::Node* root) {
    if (Eng::Node* cont = FindDeep(root, "PanelWechatCont"); Shown(cont)) NoteNewBubbles(input, cont);
    if (input.Busy()) return false;
    if (Eng::Node* lock = FindDeep(root, "PanelLock"); Shown(lock)) return SwipeOpen(input, lock);
    if (Eng::Node* cont = FindDeep(root, "PanelWechatCont"); Shown(cont))
        return input.TapFirst(cont, {"mBtnNext"});
    if (Eng::Node* call = FindDeep(root, "PanelCall"); Shown(call) && root->Parent()) {
        for (Eng::Node* sibling : root->Parent()->Children())
            if (sibling->Name() == "UIReadPanel" && Shown(sibling))
                return input.TapFirst(sibling, {"mBtnNext"});
    }
    return false;
}

}  // namespace

void RegisterPhonePlayers() {
    RegisterPanelPlayer("UIPhonePanel", PlayPhone);
}

}  // namespace Qel
