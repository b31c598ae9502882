// GameRunTwo: the heart monitor's sweep, the press and release over its abnormal beats,
// the heart sound, failure, success and the cabinet door.
#include "src/games/run/GameRunTwo.h"
#include "src/games/door/DoorOpening.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"
#include "engine/media/Audio.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/CornerImage.h"
#include "engine/ui/selectables/Slider.h"
#include "src/core/JLog.h"
#include "src/games/run/UIRunGamePanel.h"

namespace Qel {

namespace {
// Builds a heart monitor from templates, sweeps a dot over it and judges when the player presses
// and releases. ShowGame generates the segment list, and StartTargetAni lays the segments out,
// records the abnormal beats in mPointList and starts the dot's sequence. While that sequence is
// active, Update passes pointer changes to OnPointerDown and OnPointerUp, which compare the dot's
// x with the recorded starts and ends. FailGame replays the same list once before GameOver, and
// GameSuccess fades the content out. The sweep and the looping heart sound are stopped separately,
// so each way out has to deal with both.
constexpr const char* TAG = "GameRunTwo";
constexpr const char* DOT_TEMPLATE = "prehearttarget";
constexpr float OPEN_TIME = 1.0f;
constexpr float OPEN_SCALE_X = 0.03f;
constexpr float OPEN_CORNER_Y = 50.0f;
constexpr float SEGMENT_OVERLAP = 2.0f;  // segments overlap by this much

// Picks the template for a segment. A normal beat has two looks chosen by subType, where anything
// but 2 gives the first, and an unknown type falls back to the flat line.
const char* TemplateOf(const GameLineKind& k) {
    switch (k.type) {
        case eRunGameHeatType::HorLine:
            return "preivhorline";
        case eRunGameHeatType::NormalHeart:
            return k.subType == 2 ? "preivnormalhearttwo" : "preivnormalheartone";
        case eRunGameHeatType::HightHeart:
            return "preslprogress";
    }
    return "preivhorline";
}

// Formats with six significant digits for the log, so 123.456789 becomes "123.457". The longest
// float in this format fits the buffer easily.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}
}  // namespace

void GameRunTwo::Awake() {
    mIvDoor = node()->Find<Eng::CornerImage>("mIvDoor");
    PanelGameTwoCont = node()->Find<Eng::CanvasGroup>("PanelGameTwoCont");
    HeartPanel = node()->Find("HeartPanel");
    mTvTopTip = node()->Find<Eng::Text>("mTvTopTip");
    if (mTvTopTip) mTvTopTip->SetText(TOP_TIP);
}

void GameRunTwo::ShowGame(UIRunGamePanel* panel, const JContExtInfo& runInfo) {
    node()->SetActive(true);
    mRunGamePanel = panel;
    mRunInfo = runInfo;
    panel->PlayResBgm(UIRunGamePanel::M_GameTwo);
    panel->ShowGhostRandomMove();
    if (mIvDoor) {
        // Undoes what OpenDoor did to the corners and the horizontal scale, so a door opened in an
        // earlier run starts closed.
        mIvDoor->SetCornerOffset(Eng::CornerImage::Corner::BottomLeft, {0, 0});
        mIvDoor->SetCornerOffset(Eng::CornerImage::Corner::TopLeft, {0, 0});
        Eng::Vec3 s = mIvDoor->node()->Transform().LocalScale();
        mIvDoor->node()->Transform().SetLocalScale({1, s.y, s.z});
    }
    if (PanelGameTwoCont) PanelGameTwoCont->alpha = 1;
    mFailNum = 0;
    mRightNum = 0;
    GeneraPath(runInfo.gamelevel, static_cast<float>(runInfo.gametime));
}

void GameRunTwo::GeneraPath(eRunGameLevel level, float allDuration) {
    mLineInfoList = RunGameRules::GeneraPath(level);
    StartTargetAni(mLineInfoList, allDuration);
}

// Judging and the fill bar both read the dot's drawn position rather than elapsed time, so they
// match what the player sees. Without a dot the result is 0.
float GameRunTwo::DotX() const {
    return mIvHeartTarget ? mIvHeartTarget->Transform().AnchoredPosition().x : 0.0f;
}

// Resetting the pointer after the kill makes IsSweeping false, which also stops Update from taking
// presses.
void GameRunTwo::StopSweep() {
    if (mTargetSeq) mTargetSeq->Kill();
    mTargetSeq.reset();
}

void GameRunTwo::StartTargetAni(const std::vector<GameLineKind>& lineList, float allDuration) {
    StopSweep();
    mPointList.clear();
    mLines.clear();
    mCurrPointIndex = -1;
    mWon = false;
    mIvHeartTarget = nullptr;
    if (!HeartPanel) return;
    // The previous sweep's segments and dot go together, which is why the pointers to them were
    // cleared above.
    for (Eng::Node* child : HeartPanel->Children()) child->Destroy();
    auto& templates = Eng::TemplateLibrary::Instance();
    float b = 0;
    std::vector<std::pair<GameLineKind, Eng::Vec2>> spans;  // kind, (b, a)
    for (const GameLineKind& kind : lineList) {
        auto made = templates.Instantiate(TemplateOf(kind), HeartPanel);
        if (!made.ok()) {
            JLog::E(made.error(), TAG);
            // A segment that can't be made is skipped without moving b, so the next one closes the
            // gap.
            continue;
        }
        Eng::Node* seg = made.value();
        seg->Transform().SetAnchoredPosition({b, 0});
        const float width = seg->Transform().SizeDelta().x;
        // The end of one segment is the start of the next. A first segment 200 wide runs from 0 to
        // 198, so the second is placed at 198 and covers the last 2 units.
        const float a = b + width - SEGMENT_OVERLAP;
        if (kind.type == eRunGameHeatType::HightHeart) {
            Eng::Slider* slider = seg->GetComponentInChildren<Eng::Slider>(true);
            if (slider) slider->SetValueWithoutNotify(0);
            // The stored width equals endX - startX, so the bar is exactly full when the dot
            // reaches the beat's end.
            mPointList.push_back({b, a, slider, width - SEGMENT_OVERLAP});
        }
        mLines.push_back({seg, kind});
        spans.push_back({kind, {b, a}});
        b = a;
    }
    if (auto dot = templates.Instantiate(DOT_TEMPLATE, HeartPanel); dot.ok()) {
        mIvHeartTarget = dot.value();
        mIvHeartTarget->Transform().SetAnchoredPosition({0, 0});
        mIvHeartTarget->SetAsLastSibling();
    } else {
        JLog::E(dot.error(), TAG);
        // Leaving here means no sequence exists, so the stage shows its segments but takes no
        // input.
        return;
    }
    // The time unit is shared out over the segments actually built: 20 seconds over 8 segments
    // gives 2.5 seconds. The check for an empty list avoids a division by zero.
    const float T = spans.empty() ? 0.0f : allDuration / static_cast<float>(spans.size());
    Eng::Ref<Eng::Node> dotRef(mIvHeartTarget);
    auto seq = Eng::Tween::Sequence();
    Eng::Ref<GameRunTwo> self(this);
    seq->AppendInterval(SWEEP_DELAY);
    // The heart sound starts with the dot's movement, after the delay, and again on a replay
    // because FailGame stopped it.
    seq->AppendCallback([self] {
        if (GameRunTwo* g = self.Get()) g->PlayHeartJump();
    });
    for (const auto& [kind, ab] : spans) {
        // Durations are in T: an abnormal beat's eight quarters last 2T, the others T.
        const float scale = T;
        for (const RunGameRules::Move& m : RunGameRules::DotPath(kind, ab.x, ab.y))
            seq->Append(
                Eng::Tween::To(
                    [dotRef] { return dotRef ? dotRef->Transform().AnchoredPosition() : Eng::Vec2{}; },
                    [dotRef](Eng::Vec2 v) {
                        if (dotRef) dotRef->Transform().SetAnchoredPosition(v);
                    },
                    m.to, m.duration * scale)
                    ->SetEase(Eng::Ease::Linear));
    }
    // Reached only if the dot gets to the end of the monitor. Beats already done right don't help
    // here: unless all were right, the sweep counts as a failure.
    seq->AppendCallback([self] {
        GameRunTwo* g = self.Get();
        if (!g || g->mWon) return;
        JLog::E(MISSED, TAG);
        g->FailGame();
    });
    seq->SetLink(LifeToken());
    mTargetSeq = seq;
}

void GameRunTwo::Update() {
    Eng::EventSystem* events = Eng::EventSystem::Current();
    if (events && IsSweeping()) {
        const auto& p = events->Polled();
        if (p.pressedThisFrame) OnPointerDown();
        // With several fingers down, lifting one is not a release; the press ends when no touch
        // and no mouse button remains.
        if (p.releasedThisFrame && !(p.mouseHeld || p.touchCount > 0)) OnPointerUp();
    }
    if (mPointerInTarget && mCurrPointIndex >= 0 && mCurrPointIndex < static_cast<int>(mPointList.size())) {
        RunGamePointInfo& point = mPointList[mCurrPointIndex];
        // The share of the beat already passed: for a beat from 198 to 396, a dot at 297 gives 99
        // / 198 = 0.5.
        if (point.slider && point.sliderWidth > 0)
            point.slider->SetValueWithoutNotify((DotX() - point.startX) / point.sliderWidth);
    }
}

void GameRunTwo::OnPointerDown() {
    mPointTime = Eng::Time::realTime();
    const float x = DotX();
    JLog::I("按下位置；" + Num(x), TAG);
    mPointerInTarget = true;
    for (size_t i = 0; i < mPointList.size(); ++i) {
        // A beat starting at 198 accepts a press from 168 to 228, and the first match in list
        // order wins. A press that matches none doesn't fail at once; the judgement comes on
        // release.
        if (std::fabs(mPointList[i].startX - x) <= NEAR) {
            mCurrPointIndex = static_cast<int>(i);
            JLog::I("按下的时候在起点；" + Num(mPointList[i].startX) + "，" + Num(x), TAG);
            ChangeHeartJumpSpeed(0.5f);
            break;
        }
        // Logged for each beat checked before the match as well, so pressing correctly on the
        // third beat still writes two of these lines.
        JLog::E("按下的时候不在起点；" + Num(mPointList[i].startX) + "，" + Num(x), TAG);
    }
}

void GameRunTwo::OnPointerUp() {
    // A tap shorter than this is taken for a touch by mistake.
    if (Eng::Time::realTime() - mPointTime < MIN_PRESS) return;
    // Takes back the half speed set by a matching press, before the outcome is known, so the sound
    // is normal again whichever branch follows.
    ChangeHeartJumpSpeed(1);
    if (mPointerInTarget) {
        const float x = DotX();
        if (mCurrPointIndex >= 0 && mCurrPointIndex < static_cast<int>(mPointList.size()) &&
            std::fabs(mPointList[mCurrPointIndex].endX - x) <= NEAR) {
            JLog::I(RIGHT, TAG);
            // Success needs as many right releases as there are abnormal beats. FailGame sets the
            // count back to zero, so beats from a failed sweep don't carry over.
            if (++mRightNum >= static_cast<int>(mPointList.size())) {
                JLog::I(ALL_RIGHT, TAG);
                GameSuccess();
            }
            return;
        }
        JLog::I(WRONG_RELEASE, TAG);
        FailGame();
    }
    mPointerInTarget = false;
}

void GameRunTwo::FailGame() {
    StopHeartJump();
    ++mFailNum;
    if (mFailNum >= 2) {
        GameOver();
        return;
    }
    // Read before StopSweep, which would make it false every time; it is used only in the log line
    // below.
    const bool running = IsSweeping();
    StopSweep();
    mRightNum = 0;
    JLog::I(std::string("失败一次，杀掉动画") + (running ? "True" : "False"), TAG);
    if (!mRunGamePanel) return;
    mRunGamePanel->PlayResSound(UIRunGamePanel::S_GhostShow);
    Eng::Ref<GameRunTwo> self(this);
    // The replay waits until the ghost has come and uses the same segments and time. mFailNum is
    // kept, so the next failure ends the game. If the stage was hidden in the meantime, nothing
    // restarts.
    mRunGamePanel->ShowGhostCome([self] {
        GameRunTwo* g = self.Get();
        if (g && g->node()->ActiveInHierarchy())
            g->StartTargetAni(g->mLineInfoList, static_cast<float>(g->mRunInfo.gametime));
    });
}

void GameRunTwo::GameOver() {
    StopSweep();
    if (mRunGamePanel) mRunGamePanel->ShowGameOver();
}

void GameRunTwo::GameSuccess() {
    // Marks the sweep as won, so its closing callback returns instead of reporting a miss.
    mWon = true;
    StopHeartJump();
    StopSweep();
    Eng::Ref<GameRunTwo> self(this);
    Eng::Ref<Eng::CanvasGroup> group(PanelGameTwoCont);
    Eng::Tween::To([group] { return group ? group->alpha : 0.0f; },
                   [group](float a) {
                       if (group) group->alpha = a;
                   },
                   0.0f, 1.0f)
        ->SetLink(LifeToken())
        ->OnComplete([self] {
            // The panel is told only after the one-second fade has finished; ShowGame sets the
            // alpha back to 1 for the next run.
            GameRunTwo* g = self.Get();
            if (g && g->mRunGamePanel) g->mRunGamePanel->ShowBack();
        });
}

// Starts the loop or leaves a running one alone, so sounds don't pile up over several sweeps. A
// negative handle means none was started yet; a handle whose sound has stopped is replaced by a
// new one.
void GameRunTwo::PlayHeartJump() {
    if (mHeartJumpAudio < 0) {
        if (!mRunGamePanel) return;
        auto clip = mRunGamePanel->SoundClip(UIRunGamePanel::S_HeartJump);
        if (!clip) return;
        mHeartJumpAudio = Eng::Audio::PlaySound(clip, 1, true);
        return;
    }
    if (Eng::Audio::IsSoundPlaying(mHeartJumpAudio)) {
        JLog::I("心跳播放中", TAG);
    } else {
        JLog::I("心跳停止了", TAG);
        auto clip = mRunGamePanel ? mRunGamePanel->SoundClip(UIRunGamePanel::S_HeartJump) : nullptr;
        if (clip) mHeartJumpAudio = Eng::Audio::PlaySound(clip, 1, true);
    }
}

// The handle is kept after stopping, so PlayHeartJump later finds it silent and starts a new loop.
void GameRunTwo::StopHeartJump() {
    if (mHeartJumpAudio >= 0) Eng::Audio::StopSound(mHeartJumpAudio);
}

void GameRunTwo::ChangeHeartJumpSpeed(float pitch) {
    if (mHeartJumpAudio >= 0) Eng::Audio::SetSoundPitch(mHeartJumpAudio, pitch);
}

void GameRunTwo::OpenDoor(std::function<void()> done) {
    if (mRunGamePanel) mRunGamePanel->PlayResSound(UIRunGamePanel::S_OpenCabinet);
    if (!mIvDoor) {
        // Without a door there is nothing to animate, but the caller still gets its callback, at
        // once.
        if (done) done();
        return;
    }
    auto seq =
        DoorOpeningSequence(mIvDoor, OPEN_SCALE_X, OPEN_TIME, Eng::CornerImage::Corner::BottomLeft,
                            {0, OPEN_CORNER_Y}, Eng::CornerImage::Corner::TopLeft, {0, -OPEN_CORNER_Y});
    seq->AppendCallback([done] {
        if (done) done();
    });
    seq->SetLink(LifeToken());
}

void GameRunTwo::HideGame() {
    StopSweep();
    StopHeartJump();
    node()->SetActive(false);
}

void GameRunTwo::OnDestroy() {
    StopSweep();
    StopHeartJump();
}

}  // namespace Qel
