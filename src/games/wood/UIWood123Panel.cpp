// UIWood123Panel: the state machine's actions, the song, the watch, being caught, the
// walking steps and the win.
#include "src/games/wood/UIWood123Panel.h"

#include <sstream>
#include <utility>

#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/tween/Sequence.h"
#include "engine/media/Audio.h"
#include "engine/media/AudioClip.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/RawImage.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/IToastService.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIGuidePanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/games/wood/WoodRoleAnimator.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

namespace {
// Runs a game of walking while a song plays and standing still during the watch that follows.
// BuildStateMachine ties each transition to an action, and the actions start coroutines that fire
// the next event, so Play and Check alternate until a step carries the scene's scale past its
// limit or a movement is seen, which leads through Dead back to Idle. The flag mMoveing links the
// halves: RunToDoor sets it, the end of the step clears it and PlayToCheck reads it. The
// coroutines hold a bare panel pointer, so OnClose has to stop them.
constexpr const char* TAG = "UIWood123Panel";
// Without a sound device the voice never reports its end: the song lasts as long as its
// clip would (or this long without a clip).
constexpr float SILENT_SONG = 4.0f;

// Accepts a null node, so callers need a single test for a missing node or a missing graphic.
Eng::Graphic* GraphicOf(Eng::Node* node) {
    return node ? node->GetComponent<Eng::Graphic>() : nullptr;
}
}  // namespace

// These strings are the state machine's keys and are compared with State(), so each state needs a
// name of its own.
const char* UIWood123Panel::StateName(WoodStates state) {
    switch (state) {
        case WoodStates::Idle:
            return "Idle";
        case WoodStates::Play:
            return "Play";
        case WoodStates::Check:
            return "Check";
        case WoodStates::Dead:
            return "Dead";
    }
    return "Idle";
}

// [SECTION] Opening

void UIWood123Panel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    ShowBody = node()->FindChild("ShowBody");
    mIvBack = node()->Find<Eng::RawImage>("ShowBody/mIvBack");
    if (Eng::Node* role = node()->Find<Eng::Node>("ShowBody/mIvRole")) {
        mIvRole = role->GetComponent<WoodRoleAnimator>();
        if (!mIvRole) mIvRole = role->AddComponent<WoodRoleAnimator>();
    }
    PanelText = node()->FindChild("PanelText");
    PanelFail = node()->Find<Eng::Image>("PanelFail");
    mTvFailTip = node()->Find<Eng::Text>("mTvFailTip");
    // Both failure graphics start transparent; CheckToDead fades them in and DeadToIdle out again.
    if (PanelFail) PanelFail->SetColor(PanelFail->color.WithAlpha(0));
    if (mTvFailTip) mTvFailTip->SetColor(mTvFailTip->color.WithAlpha(0));

    // The music rests while the doll sings; it comes back when the panel closes.
    mMusicFade = Eng::Audio::MusicFade();
    // The old value has to be read before this call, because OnClose puts it back.
    Eng::Audio::SetMusicFade(0);
    // Must precede ShowGuideThenStart, whose routines fire EStart into this machine.
    BuildStateMachine();

    mLoader = ResLoader::Allocate();
    Eng::Ref<UIWood123Panel> self(this);
    mLoader->Add2Load(SONG_CLIP, [self](bool ok, Res& res) {
        UIWood123Panel* p = self.Get();
        if (!p) return;
        p->mPlayClip = ok ? res.AssetAs<Eng::AudioClip>() : nullptr;
        if (!p->mPlayClip) JLog::E("木头人歌曲加载失败：" + SONG_CLIP, TAG);
        // Set on failure as well: the song routine waits for this flag, and without a clip it
        // falls back to a silent round.
        p->mClipLoaded = true;
    });
    mLoader->Add2Load(SONG_LINES, [self](bool ok, Res& res) {
        UIWood123Panel* p = self.Get();
        if (!p) return;
        auto text = ok ? res.AssetAs<std::string>() : nullptr;
        if (!text) JLog::E("木头人歌词加载失败：" + SONG_LINES, TAG);
        // After a failed load the empty text simply creates no lines.
        p->SetLines(text ? *text : std::string());
    });
    mLoader->LoadAsync();
    // Does not wait for the loading; IdleToPlay does that itself.
    ShowGuideThenStart();
}

// The cycle is Idle, Play, Check and then either Play again or Dead, which returns to Idle.
// Winning is not a state: Win stops the routines and closes the panel.
void UIWood123Panel::BuildStateMachine() {
    auto idle = StateName(WoodStates::Idle), play = StateName(WoodStates::Play);
    auto check = StateName(WoodStates::Check), dead = StateName(WoodStates::Dead);
    mFsmState.AddTransition(idle, EStart, play, [this] { IdleToPlay(); });
    mFsmState.AddTransition(play, ECheck, check, [this] { PlayToCheck(); });
    mFsmState.AddTransition(check, EDead, dead, [this] { CheckToDead(); });
    mFsmState.AddTransition(check, ESucPlay, play, [this] { CheckToPlay(); });
    mFsmState.AddTransition(dead, EReplay, idle, [this] { DeadToIdle(); });
}

void UIWood123Panel::ShowGuideThenStart() {
    // The default of 1 makes a missing entry count as the first visit.
    if (SPUtils::GetInt(SP_FIRST_WOOD, 1) == 1) {
        ShowGuide(UIGuidePanelData::GUIDE_WOOD);
        // Cleared as soon as the guide is shown, so leaving early does not bring it up again.
        SPUtils::SetInt(SP_FIRST_WOOD, 0);
        // The first song waits for the guide to be closed.
        Routines().Start([](UIWood123Panel* p) -> Eng::Routine {
            // Gives the guide a frame to open; testing at once could find it not yet open and
            // start the song.
            co_await Eng::NextFrame();
            co_await Eng::Until([] { return !UIManager::IsOpen(UIGuidePanelData::PanelName); });
            p->Fire(EStart);
        }(this));
        return;
    }
    IToastService::Show(GUIDE_TOAST);
    // The panel is passed as an argument because the lambda object does not outlive this
    // statement, while a coroutine keeps copies of its parameters.
    Routines().Start([](UIWood123Panel* p) -> Eng::Routine {
        co_await Eng::Wait(START_DELAY);
        p->Fire(EStart);
    }(this));
}

void UIWood123Panel::SetLines(const std::string& text) {
    // Lines are built once; a panel that already has children is left as it is.
    if (!PanelText || PanelText->ChildCount() > 0) return;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Blank lines get no node and no number: "a", blank, "b" becomes Line0 and Line1.
        if (line.empty()) continue;
        auto made = Eng::TemplateLibrary::Instance().Instantiate(LINE_TEMPLATE, PanelText);
        if (!made.ok()) {
            JLog::E(made.error(), TAG);
            // Gives up at the first failure, keeping the lines made so far.
            return;
        }
        Eng::Node* child = made.value();
        child->SetName("Line" + std::to_string(n++));
        if (auto* t = child->GetComponent<Eng::Text>()) {
            // Starts transparent, ready for the fade-in during the song.
            t->SetColor(t->color.WithAlpha(0));
            t->SetText(line);
        }
    }
}

void UIWood123Panel::SetLinesAlpha(float alpha) {
    if (!PanelText) return;
    for (Eng::Node* line : PanelText->Children())
        if (Eng::Graphic* g = GraphicOf(line)) g->SetColor(g->color.WithAlpha(alpha));
}

void UIWood123Panel::FadeGraphic(Eng::Node* target, float alpha, float duration) {
    Eng::Graphic* g = GraphicOf(target);
    if (!g) return;
    // The tween is not kept anywhere, so it holds a reference that it tests at each step.
    Eng::Ref<Eng::Graphic> ref(g);
    Eng::Tween::To([ref] { return ref ? ref->color.a : 0.0f; },
                   [ref](float v) {
                       if (ref) ref->SetColor(ref->color.WithAlpha(v));
                   },
                   alpha, duration);
}

// [SECTION] The song and the watch

void UIWood123Panel::IdleToPlay() {
    JLog::I("开始idle转换到播放", TAG);
    // Each song gets a new number, and the end of a voice counts only if its number is still
    // current. A late report from song 1 thus cannot end song 2.
    const int serial = ++mSongSerial;
    Routines().Start([](UIWood123Panel* p, int serial) -> Eng::Routine {
        co_await Eng::Until([p] { return p->mClipLoaded; });
        // Cleared before the voice starts, so that an end reported straight away is not lost.
        p->mSongEnded = false;
        Eng::Ref<UIWood123Panel> self(p);
        float silentLength = SILENT_SONG;
        if (p->mPlayClip && Eng::Audio::IsOpen()) {
            Eng::Audio::PlayVoice(p->mPlayClip, [self, serial] {
                if (UIWood123Panel* q = self.Get(); q && q->mSongSerial == serial) q->mSongEnded = true;
            });
            // Negative means that the voice itself will report its end. With a clip but no sound
            // device the clip's duration is used, and without a clip SILENT_SONG stays in force.
            silentLength = -1;
        } else if (p->mPlayClip) {
            silentLength = static_cast<float>(p->mPlayClip->Duration());
        }
        // The lines fade in one after another while the song plays.
        if (p->mLinesTween) p->mLinesTween->Kill();
        auto seq = Eng::Tween::Sequence();
        if (p->PanelText) {
            for (Eng::Node* line : p->PanelText->Children()) {
                Eng::Graphic* g = GraphicOf(line);
                if (!g) continue;
                Eng::Ref<Eng::Graphic> ref(g);
                // Append queues the fades, so the third line starts after two times LINE_FADE.
                // They are not tied to the song's length; a short song cuts them off below.
                seq->Append(Eng::Tween::To([ref] { return ref ? ref->color.a : 0.0f; },
                                           [ref](float v) {
                                               if (ref) ref->SetColor(ref->color.WithAlpha(v));
                                           },
                                           1.0f, LINE_FADE));
            }
        }
        p->mLinesTween = seq;
        if (silentLength >= 0)
            co_await Eng::Wait(silentLength);
        else
            co_await Eng::Until([p] { return p->mSongEnded; });
        // Killed before the alpha is reset, or a fade still running would bring its line back.
        if (p->mLinesTween) p->mLinesTween->Kill();
        p->SetLinesAlpha(0);
        JLog::I("播放完毕，开始掉头", TAG);
        p->Fire(ECheck);
    }(this, serial));
}

void UIWood123Panel::PlayToCheck() {
    JLog::I("开始播放歌曲转换到转头", TAG);
    // DeadToIdle and CheckToPlay each turn the head back.
    if (mIvRole) mIvRole->SetBool(WoodRoleAnimator::TURN_HEAD, true);
    Routines().Start([](UIWood123Panel* p) -> Eng::Routine {
        float watched = 0;
        while (watched < WATCH_TIME) {
            // Tested before the first wait, so a step still under way when the song ends already
            // loses.
            if (p->mMoveing) {
                JLog::I("回头还是移动：切换到死亡", TAG);
                p->Fire(EDead);
                co_return;
            }
            co_await Eng::NextFrame();
            // Adds up frame times, so the watch lasts as long at any frame rate.
            watched += Eng::Time::deltaTime();
        }
        // The state is read again after the last wait, so the song goes on only if the game is
        // still in Check.
        if (p->State() == StateName(WoodStates::Check)) {
            JLog::I("转头之后没有移动：3s之后继续数数", TAG);
            p->Fire(ESucPlay);
        }
    }(this));
}

void UIWood123Panel::CheckToPlay() {
    if (mIvRole) mIvRole->SetBool(WoodRoleAnimator::TURN_HEAD, false);
    Routines().Start([](UIWood123Panel* p) -> Eng::Routine {
        co_await Eng::Wait(1.0f);
        // Called directly because this transition has already led to Play, whereas EStart is
        // defined from Idle.
        p->IdleToPlay();
    }(this));
}

void UIWood123Panel::CheckToDead() {
    // Has to come before the new routine is started, which would otherwise be stopped with the
    // others.
    Routines().StopAll();
    Routines().Start([](UIWood123Panel* p) -> Eng::Routine {
        // Timeline: the failure panel begins to appear at 0.5, the tip at 0.6, the tip is complete
        // at 1.1, and the replay is fired at 2.1.
        co_await Eng::Wait(0.5f);
        if (p->PanelFail) p->FadeGraphic(p->PanelFail->node(), 1.0f, 0.1f);
        co_await Eng::Wait(0.1f);
        if (p->mTvFailTip) p->FadeGraphic(p->mTvFailTip->node(), 1.0f, 0.5f);
        co_await Eng::Wait(0.5f);
        co_await Eng::Wait(1.0f);
        p->Fire(EReplay);
    }(this));
}

void UIWood123Panel::DeadToIdle() {
    // The step must be stopped before the scale is reset, since it would go on writing its own
    // values.
    if (mStepTween) mStepTween->Kill();
    mStepTween = nullptr;
    // Cleared by hand, as the step that would have done it on completion has been stopped.
    mMoveing = false;
    mRunFinish = false;
    if (ShowBody) ShowBody->Transform().SetLocalScale(Eng::Vec3{1, 1, 1});
    if (mIvRole) mIvRole->SetBool(WoodRoleAnimator::TURN_HEAD, false);
    if (PanelFail) FadeGraphic(PanelFail->node(), 0.0f, 0.1f);
    if (mTvFailTip) FadeGraphic(mTvFailTip->node(), 0.0f, 0.1f);
    // The next round starts by itself.
    Routines().Start([](UIWood123Panel* p) -> Eng::Routine {
        co_await Eng::Wait(REPLAY_DELAY);
        p->Fire(EStart);
    }(this));
}

// [SECTION] Walking

void UIWood123Panel::OnDrag(Eng::Vec2 position) {
    // With a height of 2000 and a mMaxScale of 1.5, say, the threshold is 2000 * 0.5 / 20 = 50.
    // mBeginPos is not moved here, so a drag held beyond it keeps asking for steps, and RunToDoor
    // drops those that come during one.
    if (position.y - mBeginPos.y > mScreenHeight * (mMaxScale - 1) / 20) RunToDoor();
}

void UIWood123Panel::RunToDoor() {
    if (mMoveing || mRunFinish || !ShowBody) return;
    const std::string& state = State();
    // Check is allowed on purpose: a step taken during the watch is what PlayToCheck looks for.
    if (state != StateName(WoodStates::Play) && state != StateName(WoodStates::Check)) return;
    mMoveing = true;
    // Walking is shown by enlarging the scene, each step starting from the scale reached so far.
    const float target = ShowBody->Transform().LocalScale().x + STEP_SCALE;
    Eng::Ref<UIWood123Panel> self(this);
    Eng::Ref<Eng::Node> body(ShowBody);
    mStepTween = Eng::Tween::To(
        [body] {
            return body ? body->Transform().LocalScale() : Eng::Vec3{1, 1, 1};
        },
        [body](Eng::Vec3 s) {
            if (body) body->Transform().SetLocalScale(s);
        },
        Eng::Vec3{target, target, 1}, STEP_TIME);
    mStepTween->OnComplete([self] {
        UIWood123Panel* p = self.Get();
        if (!p) return;
        p->mMoveing = false;
        p->mStepTween = nullptr;
        // The limit must be exceeded, not just reached: with steps of 0.25 and a limit of 1.5, the
        // third step wins at 1.75.
        if (p->ShowBody && p->ShowBody->Transform().LocalScale().x > mMaxScale) {
            // Blocks further steps once the game is won.
            p->mRunFinish = true;
            p->Win();
        }
    });
}

void UIWood123Panel::Win() {
    JLog::I(WIN_TOAST, TAG);
    IToastService::Show(WIN_TOAST);
    Eng::Audio::StopVoice();
    // Ends a watch or song routine still running, so that it cannot fire another event after the
    // win.
    Routines().StopAll();
    MsgCenter::Instance().SendMsg(EventUI::UINextCont);
    Close();
}

// [SECTION] Closing

void UIWood123Panel::ReleaseLoader() {
    if (mLoader) mLoader->Recycle2Cache();
    // Resetting the pointer makes a second call harmless, as happens when OnDestroy follows
    // OnClose.
    mLoader.reset();
}

void UIWood123Panel::OnClose() {
    // Stopped first, so no routine acts on the panel while the tweens, voice and loader are taken
    // down.
    Routines().StopAll();
    if (mLinesTween) mLinesTween->Kill();
    if (mStepTween) mStepTween->Kill();
    Eng::Audio::StopVoice();
    Eng::Audio::SetMusicFade(mMusicFade);
    ReleaseLoader();
    UIDragPanel::OnClose();
    EventBus::Instance().Send(EventUI::ResumeWeather);
}

void UIWood123Panel::OnDestroy() {
    // Needed when the panel is destroyed without having been closed.
    ReleaseLoader();
    UIDragPanel::OnDestroy();
}

}  // namespace Qel
