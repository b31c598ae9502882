// The autoplay's look at the screen and its answers, once per frame at the end of the
// frame (after deferred destroys, so a closed panel is gone).
//
// [SECTION] Scene-graph helpers
// [SECTION] Run state and the frame
// [SECTION] Panels opened and closed
// [SECTION] Answering the topmost panel
// [SECTION] Input helpers
// [SECTION] Gestures
#include "src/autoplay/Autoplayer.h"

#include "src/autoplay/PanelPlayers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

#include "engine/app/App.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/panels/UIPanel.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"

namespace Qel {

namespace {

// Game seconds between two inputs of the autoplay: long enough for a panel's fade-in
// (0.2-0.5 s) to end, so the tap lands on a panel that takes input.
constexpr float ACT_GAP = 0.6f;
// Panels shown briefly on top that never wait for an answer.
bool IsPassive(const std::string& name) {
    return name == "UIToast" || name == "UIMaskPanel";
}

}  // namespace

// [SECTION] Scene-graph helpers

Eng::Node* FindDeep(Eng::Node* root, std::string_view name) {
    if (!root) return nullptr;
    for (Eng::Node* child : root->Children()) {
        if (child->Name() == name) return child;
        if (Eng::Node* found = FindDeep(child, name)) return found;
    }
    return nullptr;
}

bool Shown(Eng::Node* node) {
    return node && node->ActiveInHierarchy() && !node->IsDestroyPending();
}

std::vector<std::string> ShownTexts(Eng::Node* root) {
    std::vector<std::string> out;
    if (!Shown(root)) return out;
    for (Eng::Text* t : root->GetComponentsInChildren<Eng::Text>()) {
        if (t->node()->GetComponentInParent<Eng::InputField>()) continue;  // typed text, placeholders
        std::string s = Transcript::StripMarkup(t->GetText());
        if (s.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(s);
    }
    return out;
}

Eng::Vec2 CenterOf(Eng::Node* node) {
    return node->Transform().TransformPoint(node->Transform().GetRect().Center());
}

// [SECTION] Run state and the frame

Autoplayer::Autoplayer(Eng::App& app, AutoplayOptions options, Transcript& transcript)
    : mApp(app), mOptions(std::move(options)), mTranscript(transcript) {
    InstallPanelPlayers();
    mHook = mApp.AddFrameHook(Eng::FramePhase::EndOfFrame, [this] { OnFrame(); });
    mLastProgress = Eng::Time::time();
}

Autoplayer::~Autoplayer() {
    mApp.RemoveFrameHook(mHook);
}

int Autoplayer::ExitStatus() const {
    switch (mState) {
        case eState::Ended:
            return 0;
        case eState::CapReached:
            return 4;
        case eState::SoftLocked:
            return 3;
        case eState::Playing:
            break;
    }
    return 1;
}

void Autoplayer::ServerCommand(int cmd, int code) {
    std::lock_guard lock(mServerMutex);
    mServerLines.push_back("cmd=" + std::to_string(cmd) + " code=" + std::to_string(code));
}

std::vector<std::string> Autoplayer::TakeShots() {
    return std::exchange(mShots, {});
}

void Autoplayer::Finish(eState state, std::string message) {
    if (mState != eState::Playing) return;
    mState = state;
    mMessage = std::move(message);
}

void Autoplayer::Progress() {
    mLastProgress = Eng::Time::time();
}

void Autoplayer::OnFrame() {
    if (mState != eState::Playing) return;
    std::vector<std::string> server;
    {
        std::lock_guard lock(mServerMutex);
        server.swap(mServerLines);
    }
    for (const auto& line : server) mTranscript.Write("server", {line});

    TrackPanels();
    TrackReading();
    if (mState != eState::Playing) return;
    const float now = Eng::Time::time();
    bool pictured = false;  // a panel's picture is taken after this frame
    for (auto it = mShotsDue.begin(); it != mShotsDue.end();) {
        if (!it->panel.Get()) {
            it = mShotsDue.erase(it);  // closed before it was shown whole
        } else if (now >= it->at) {
            Shot(it->what);
            pictured = mOptions.shots;
            it = mShotsDue.erase(it);
        } else {
            ++it;
        }
    }
    // A toast shown again (the periodic "存档成功") is written but moves nothing on.
    if (mTranscript.Lines() - mRepeatLines != mLinesSeen) {
        mLinesSeen = mTranscript.Lines() - mRepeatLines;
        Progress();
    }
    // A drag or hold in progress sends nothing else.
    if (!StepGesture()) {
        if (mActed && now >= mNextActAt) {
            // An input counts as progress only when the screen is different afterwards.
            if (ScreenSignature() != mSignatureAtAct) Progress();
            mActed = false;
        }
        // The picture shows the panel as it opened, before the autoplay's answer.
        if (!mActed && now >= mNextActAt && !pictured) Act();
    }

    char buf[160];
    if (mOptions.capSeconds > 0 && now >= mOptions.capSeconds) {
        std::snprintf(buf, sizeof buf, "qel: autoplay: the --seconds cap of %g s came before an ending",
                      mOptions.capSeconds);
        Finish(eState::CapReached, buf);
    } else if (now - mLastProgress >= mOptions.softLockSeconds) {
        std::string where = mPanels.empty() ? std::string("nothing open") : "on " + mPanels.back().name;
        std::snprintf(buf, sizeof buf,
                      "qel: autoplay: soft lock: nothing progressed for %g s of game time (%s)",
                      mOptions.softLockSeconds, where.c_str());
        Finish(eState::SoftLocked, buf);
    }
}

// [SECTION] Panels opened and closed

void Autoplayer::TrackPanels() {
    Eng::UIRoot& root = mApp.Root();
    std::vector<OpenPanel> now;
    for (auto [layer, popup] :
         {std::pair{Eng::UILayer::Common, false}, std::pair{Eng::UILayer::Popup, true}}) {
        Eng::Node* layerNode = root.Layer(layer);
        if (!layerNode) continue;
        for (Eng::Node* child : layerNode->Children())
            if (Shown(child) && child->GetComponent<Eng::UIPanel>())
                now.push_back({Eng::Ref<Eng::Node>(child), child->Name(), popup, Eng::Time::time()});
    }
    // A scene behind the screens (the panorama) is answered after the panels opened over it
    // and before the reading screen that waits on it.
    if (Eng::Node* back = root.Layer(Eng::UILayer::Background)) {
        auto at =
            std::find_if(now.begin(), now.end(), [](const OpenPanel& p) { return p.name == "UIReadPanel"; });
        at = at == now.end() ? now.begin() : at + 1;
        for (Eng::Node* child : back->Children())
            if (Shown(child) && FindPanelPlayer(child->Name()))
                at = now.insert(at,
                                {Eng::Ref<Eng::Node>(child), child->Name(), false, Eng::Time::time(), true}) +
                     1;
    }
    // The story's end hands the reading screen straight over to the home screen; a popup
    // closed or open at that moment (a data error's way home) makes it no ending.
    bool readingClosed = false, popupAround = false;
    for (const OpenPanel& p : now) popupAround = popupAround || (p.popupLayer && !IsPassive(p.name));
    for (const OpenPanel& old : mPanels) {
        bool still = false;
        for (const OpenPanel& p : now) still = still || p.node == old.node;
        if (still) continue;
        mTranscript.Write("close", {old.name});
        if (old.repeat) ++mRepeatLines;
        readingClosed = readingClosed || old.name == "UIReadPanel";
        popupAround = popupAround || (old.popupLayer && !IsPassive(old.name));
    }
    for (OpenPanel& p : now) {
        bool known = false;
        for (const OpenPanel& old : mPanels)
            if (old.node == p.node) {
                p.openedAt = old.openedAt;
                p.repeat = old.repeat;
                known = true;
            }
        if (known) continue;
        mTranscript.Write("open", {p.name});
        if (p.name == "UIToast") {
            const auto texts = ShownTexts(p.node.Get());
            std::string all;
            for (const auto& t : texts) all += t + '\n';
            p.repeat = !mToastsSeen.insert(all).second;
            for (const auto& t : texts) mTranscript.Write("toast", {t});
            if (p.repeat) mRepeatLines += 1 + static_cast<int>(texts.size());
        } else if (p.popupLayer && !IsPassive(p.name)) {
            std::string texts;
            for (const auto& t : ShownTexts(p.node.Get())) texts += (texts.empty() ? "" : " | ") + t;
            mTranscript.Write("popup", {p.name, texts});
        }
        // Its picture once the fade-in is over, when a player would read it.
        mShotsDue.push_back({p.node, "open-" + p.name, Eng::Time::time() + ACT_GAP});
        if (p.name.find("Ending") != std::string::npos ||
            (p.name == "UIHomePanel" && readingClosed && !popupAround)) {
            mTranscript.Write("ending", {p.name});
            Shot("ending");
            Finish(eState::Ended, "qel: autoplay: reached the ending (" + p.name + ")");
        }
    }
    mPanels = std::move(now);
}

// The reading screen's text box: a new text shown is a line, said by the name on the
// name plate when the plate is shown, else narration.
void Autoplayer::TrackReading() {
    for (const OpenPanel& p : mPanels) {
        if (p.name != "UIReadPanel") continue;
        Eng::Node* cont = FindDeep(p.node.Get(), "PanelCont");
        Eng::Node* textNode = FindDeep(cont, "mTvCont");
        auto* text = textNode ? textNode->GetComponent<Eng::Text>() : nullptr;
        if (!Shown(cont) || !text) continue;
        std::string line = Transcript::StripMarkup(text->GetText());
        if (line.empty() || line == mLastLine) continue;
        mLastLine = line;
        std::string who = "narration";
        Eng::Node* plate = FindDeep(cont, "mIvRoleBack");
        Eng::Node* nameNode = FindDeep(plate, "mTvRoleName");
        if (Shown(plate) && nameNode)
            if (auto* name = nameNode->GetComponent<Eng::Text>(); name && !name->GetText().empty())
                who = Transcript::StripMarkup(name->GetText());
        mTranscript.Write("line", {who, "|", line});
        mLinesRead.push_back(line);
    }
}

// [SECTION] Answering the topmost panel

void Autoplayer::Act() {
    // The topmost panel that waits for an answer: popups before screens, newest first.
    for (auto it = mPanels.rbegin(); it != mPanels.rend(); ++it) {
        if (IsPassive(it->name)) continue;
        if (Eng::Time::time() - it->openedAt < ACT_GAP) return;  // still fading in
        std::string before = ScreenSignature();
        if (ActOn(*it)) {
            mActed = true;
            mSignatureAtAct = before;
            mNextActAt = Eng::Time::time() + ACT_GAP;
            return;
        }
        // A scene with nothing to do now (a chapter shown over it) leaves the turn to the
        // screen in front.
        if (!it->behind) return;
    }
}

bool Autoplayer::ActOn(OpenPanel& panel) {
    Eng::Node* root = panel.node.Get();
    if (!root) return false;
    const std::string& name = panel.name;
    if (const PanelPlayer* player = FindPanelPlayer(name)) {
        mActingOn = &panel;
        const bool sent = (*player)(*this, root);
        mActingOn = nullptr;
        return sent;
    }
    if (name == "UILoginPanel") {
        // The desktop's account login: a fresh account, registered.
        if (TypeInto(FindDeep(root, "IFName"), mOptions.accountName)) return true;
        if (TypeInto(FindDeep(root, "IFPass"), mOptions.accountPassword)) return true;
        // Registering does not sign in: the same name and password then log in.
        if (!mRegistered && TapFirst(root, {"BtnRegister"})) {
            mRegistered = true;
            return true;
        }
        return TapFirst(root, {"BtnLogin"});
    }
    if (name == "UIDevLoginPanel") {
        if (TypeInto(FindDeep(root, "IFName"), mOptions.accountName)) return true;
        return TapFirst(root, {"BtnLogin"});
    }
    if (name == "UIPopupExit") return TapFirst(root, {"BtnCancle", "BtnClose"});  // stay in the game
    if (name == "UIHomePanel") return TapFirst(root, {"mBtnStart"});  // continue (or start) reading
    if (name == "UIAdPanel") {
        // A rewarded ad closed before its countdown ends earns nothing and is offered again:
        // like a player, watch it to the end first.
        Eng::Node* countdown = FindDeep(root, "TvCountdown");
        auto* text = countdown ? countdown->GetComponent<Eng::Text>() : nullptr;
        if (text && text->GetText().find("秒后获得奖励") != std::string::npos) return false;
        return TapFirst(root, {"BtnClose"});
    }
    if (AnswerChoices(root)) return true;
    if (TapFirst(root, {"BtnSure", "BtnOk", "BtnConfirm", "BtnStart", "BtnNext", "mBtnNext", "BtnSkip",
                        "BtnClose"}))
        return true;
    return TapAnyButton(root);
}

bool Autoplayer::AnswerChoices(Eng::Node* root) {
    // Options are instances of the option template, shown side by side under one parent.
    std::vector<Eng::Node*> options;
    std::function<void(Eng::Node*)> collect = [&](Eng::Node* n) {
        for (Eng::Node* c : n->Children()) {
            if (!Shown(c)) continue;
            if (c->TemplateName() == "itemreadoption") {
                options.push_back(c);
            } else {
                collect(c);
            }
        }
    };
    collect(root);
    if (options.empty()) return false;
    std::vector<std::string> texts;
    for (Eng::Node* o : options) {
        auto shown = ShownTexts(o);
        texts.push_back(shown.empty() ? std::string() : shown.front());
    }
    for (size_t i = 0; i < texts.size(); ++i) mTranscript.Write("option", {std::to_string(i + 1), texts[i]});
    Shot("choice");
    size_t pick = mOptions.policy.Choose(texts);
    mTranscript.Write("take", {std::to_string(pick + 1), texts[pick]});
    return mApp.Events().Tap(options[pick]);
}

// [SECTION] Input helpers

bool Autoplayer::TypeInto(Eng::Node* field, const std::string& text) {
    auto* input = field ? field->GetComponent<Eng::InputField>() : nullptr;
    if (!input || !Shown(field) || !input->GetText().empty()) return false;
    // A tap gives the field the keyboard; the text arrives as the platform's text input.
    if (!mApp.Events().Tap(field)) return false;
    mApp.Events().TextInput(text);
    return true;
}

bool Autoplayer::Tap(Eng::Node* node) {
    return Shown(node) && mApp.Events().Tap(node);
}

bool Autoplayer::TapFirst(Eng::Node* root, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        Eng::Node* node = FindDeep(root, n);
        auto* button = node ? node->GetComponent<Eng::Button>() : nullptr;
        if (button && Shown(node) && button->IsInteractable() && mApp.Events().Tap(node)) return true;
    }
    return false;
}

bool Autoplayer::TapAnyButton(Eng::Node* root) {
    for (Eng::Button* b : root->GetComponentsInChildren<Eng::Button>())
        if (b->IsInteractable() && mApp.Events().Tap(b->node())) return true;
    return false;
}

std::string Autoplayer::ScreenSignature() const {
    // What a player would call a different screen: the panels and the texts and buttons
    // they show (not the caret's blink or a tween's position).
    std::string sig;
    // Toasts come and go by themselves; a new one is a transcript line anyway.
    for (const OpenPanel& p : mPanels) {
        Eng::Node* n = p.node.Get();
        if (!n || IsPassive(p.name)) continue;
        sig += p.name + '\n';
        for (const auto& t : ShownTexts(n)) sig += t + '\n';
        for (Eng::InputField* f : n->GetComponentsInChildren<Eng::InputField>()) sig += f->GetText() + '\n';
        for (Eng::Button* b : n->GetComponentsInChildren<Eng::Button>())
            sig += b->node()->Name() + (b->IsInteractable() ? "+" : "-") + '\n';
    }
    return sig;
}

void Autoplayer::Shot(const std::string& what) {
    if (!mOptions.shots) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-", ++mShotCount);
    std::string name = buf;
    for (char c : what)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    mShots.push_back(name + ".png");
}

// [SECTION] Gestures

void Autoplayer::Drag(std::vector<Eng::Vec2> uiPoints, float seconds) {
    if (uiPoints.empty() || mApp.Events().IsPointerDown()) return;
    const float start = Eng::Time::time();
    const size_t moves = uiPoints.size() - 1;
    mGesture.clear();
    mGesture.push_back({GestureStep::Down, uiPoints.front(), start});
    for (size_t i = 1; i < uiPoints.size(); ++i)
        mGesture.push_back({GestureStep::Move, uiPoints[i], start + seconds * static_cast<float>(i) / moves});
    mGesture.push_back({GestureStep::Up, uiPoints.back(), start + seconds});
    mGestureNext = 0;
    mSignatureAtGesture = ScreenSignature();
}

void Autoplayer::Hold(Eng::Vec2 uiPoint, float seconds) {
    if (mApp.Events().IsPointerDown()) return;
    const float start = Eng::Time::time();
    mGesture = {{GestureStep::Down, uiPoint, start}, {GestureStep::Up, uiPoint, start + seconds}};
    mGestureNext = 0;
    mSignatureAtGesture = ScreenSignature();
}

bool Autoplayer::StepGesture() {
    if (mGestureNext >= mGesture.size()) return false;
    const float now = Eng::Time::time();
    Eng::EventSystem& events = mApp.Events();
    // One step per frame at most, so every move lands in a frame of its own.
    GestureStep& step = mGesture[mGestureNext];
    if (now < step.at) return true;
    const Eng::Vec2 screen = mApp.Root().UIToScreen(step.uiPoint);
    switch (step.kind) {
        case GestureStep::Down:
            events.PointerDown(0, screen);
            break;
        case GestureStep::Move:
            events.PointerMove(0, screen);
            break;
        case GestureStep::Up:
            events.PointerUp(0, screen);
            break;
    }
    if (++mGestureNext >= mGesture.size()) {
        mGesture.clear();
        mGestureNext = 0;
        mActed = true;
        mSignatureAtAct = mSignatureAtGesture;
        mNextActAt = now + ACT_GAP;
    }
    return true;
}

size_t Autoplayer::Choose(const std::vector<std::string>& options) {
    return mOptions.policy.Choose(options);
}

void Autoplayer::Note(const std::string& kind, std::vector<std::string> fields) {
    mTranscript.Write(kind, fields);
}

float Autoplayer::PanelAge() const {
    return mActingOn ? Eng::Time::time() - mActingOn->openedAt : 0.0f;
}

}  // namespace Qel
