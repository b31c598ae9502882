// GameRunOne: the patterns, their countdowns and the two failures of stage one.
#include "src/games/run/GameRunOne.h"

#include "engine/core/Random.h"
#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Slider.h"
#include "src/core/JLog.h"
#include "src/games/lock/GestureUnlockManager.h"
#include "src/games/run/PanelRunGameTip.h"
#include "src/games/run/UIRunGamePanel.h"

namespace Qel {

namespace {
// Runs a series of pattern-lock rounds against a countdown. ShowGame first lets the ghost move in,
// and ShowView then resets the counters, generates the patterns and starts the first round.
// ShowDestureUnlock begins each round by restarting the countdown and demonstrating the current
// pattern. The lock reports drawings to OnChangePass, which leads to GameRight for a match and
// counts a failure otherwise. mCurrNeedPassNum picks the pattern for both demonstration and
// checking, while mIsGameOver and mStageDone shut out late drawings.
constexpr const char* TAG = "GameRunOne";
constexpr float LINE_HALF = 1.5f;  // half thickness of the lock's lines, pixels
}  // namespace

void GameRunOne::Awake() {
    JLog::I("初始化逃跑游戏1", TAG);
    mSlProgress = node()->Find<Eng::Slider>("mSlProgress");
    PanelUnlock = node()->Find("PanelUnlock");
    mTvNum = node()->Find<Eng::Text>("mTvNum");
    if (Eng::Node* tip = node()->Find("PanelTextTip")) {
        PanelTextTip = tip->GetComponent<PanelRunGameTip>();
        if (!PanelTextTip) PanelTextTip = tip->AddComponent<PanelRunGameTip>();
    }
    mUnlockManager = GestureUnlockManager::Create(Eng::Color{1, 0, 0, 1}, LINE_HALF);
    if (mUnlockManager) {
        if (PanelUnlock) mUnlockManager->SetPassButton(PanelUnlock->Children());
        Eng::Ref<GameRunOne> self(this);
        mUnlockManager->SetOnDragListener([self](bool isDrag, const std::vector<int>& numbers) {
            if (GameRunOne* g = self.Get()) g->OnChangePass(isDrag, numbers);
        });
        // Brings the lock in line with the node's present state, because afterwards only OnEnable
        // and OnDisable switch it.
        mUnlockManager->SetEnabled(node()->ActiveInHierarchy());
    }
}

void GameRunOne::OnEnable() {
    if (mUnlockManager) mUnlockManager->SetEnabled(true);
}

void GameRunOne::OnDisable() {
    if (mUnlockManager) mUnlockManager->SetEnabled(false);
}

// The lock was created without being given this node, so it is destroyed explicitly here, and the
// pointer is cleared so that later guards skip it.
void GameRunOne::OnDestroy() {
    StopCountDown();
    if (mUnlockManager) mUnlockManager->node()->Destroy();
    mUnlockManager = nullptr;
}

void GameRunOne::ShowGame(UIRunGamePanel* panel, const JContExtInfo& runInfo) {
    mIsGameOver = false;
    mRunGamePanel = panel;
    mRunInfo = runInfo;
    panel->PlayResBgm(UIRunGamePanel::M_GameOne);
    // A position needs exactly two numbers; any other length falls back to 0, 0.
    const float x = runInfo.ghostpos.size() == 2 ? static_cast<float>(runInfo.ghostpos[0]) : 0.0f;
    const float y = runInfo.ghostpos.size() == 2 ? static_cast<float>(runInfo.ghostpos[1]) : 0.0f;
    Eng::Ref<GameRunOne> self(this);
    panel->ShowGhostMove(runInfo.GhostRate(), x, y, true, [self] {
        if (GameRunOne* g = self.Get()) g->ShowView();
    });
}

void GameRunOne::ShowView() {
    // The node is activated before the round starts, which also switches the lock on through
    // OnEnable.
    node()->SetActive(true);
    mStageDone = false;
    mFailNum = 0;
    mCurrNeedPassNum = 0;
    mNeedPassList.clear();
    for (int i = 0; i < mRunInfo.gamenum; ++i)
        mNeedPassList.push_back(RunGameRules::GeneraPassInfo(mRunInfo.gamelevel));
    if (mTvNum) mTvNum->SetText("0/" + std::to_string(mRunInfo.gamenum));
    ShowDestureUnlock();
}

void GameRunOne::ShowDestureUnlock() {
    // Every pattern gets the full time again; what was left from the previous one is not carried
    // over.
    StartCountDown(static_cast<float>(mRunInfo.gametime));
    if (mCurrNeedPassNum < static_cast<int>(mNeedPassList.size()) && PanelTextTip) {
        const auto& entry = mNeedPassList[mCurrNeedPassNum];
        // Only the first sequence of the entry is demonstrated, while OnChangePass matches a
        // drawing against the whole entry. An entry without sequences gives an empty
        // demonstration.
        PanelTextTip->ShowTip(entry.data.empty() ? std::vector<int>{} : entry.data.front());
    }
}

void GameRunOne::StopCountDown() {
    if (mCountDownSeq) mCountDownSeq->Kill();
    mCountDownSeq.reset();
}

void GameRunOne::StartCountDown(float time) {
    JLog::I("开始倒计时", TAG);
    // The old sequence has to go first, or its time-up callback could still end the game during
    // the new round.
    StopCountDown();
    if (mSlProgress) mSlProgress->SetValueWithoutNotify(0);
    Eng::Ref<GameRunOne> self(this);
    Eng::Ref<Eng::Slider> bar(mSlProgress);
    auto seq = Eng::Tween::Sequence();
    seq->Append(Eng::Tween::Virtual(0, 1, time, [bar](float v) {
        if (bar) bar->SetValueWithoutNotify(v);
    }));
    // Placed at an absolute time in the sequence, alongside the bar's tween: with 30 seconds the
    // voice comes at 20, leaving 10.
    seq->InsertCallback(time * 2 / 3, [self] {
        GameRunOne* g = self.Get();
        if (!g || !g->mRunGamePanel) return;
        JLog::I(THIRD_LEFT, TAG);
        g->mRunGamePanel->PlayResVoice(UIRunGamePanel::V_CountDown);
        g->mRunGamePanel->ShowFront(true, 0.1f);
    });
    seq->AppendCallback([self] {
        GameRunOne* g = self.Get();
        if (!g) return;
        JLog::I(TIME_UP, TAG);
        if (!g->mIsGameOver) g->ShowGameOver();
    });
    seq->SetLink(LifeToken());
    mCountDownSeq = seq;
}

// Reports made while the finger is still dragging are ignored; only a finished drawing is judged.
// The bounds check must come before the list is indexed.
void GameRunOne::OnChangePass(bool isDrag, const std::vector<int>& passList) {
    if (mIsGameOver || mStageDone || isDrag || !mRunGamePanel) return;
    if (mCurrNeedPassNum >= static_cast<int>(mNeedPassList.size())) return;
    if (RunGameRules::MatchListNum(mNeedPassList[mCurrNeedPassNum], passList)) {
        JLog::I(RIGHT, TAG);
        StopCountDown();
        GameRight();
        return;
    }
    JLog::I(WRONG, TAG);
    // Failures count over the whole stage; the countdown keeps running.
    if (++mFailNum >= 2) {
        ShowGameOver();
        return;
    }
    mRunGamePanel->PlayResSound(UIRunGamePanel::S_ConnectFail);
    // The first wrong drawing only brings the ghost closer, at a random height. The same pattern
    // stays current and can be drawn again.
    mRunGamePanel->ShowGhostMove(0.5f, 0, static_cast<float>(Eng::Random::Range(-100, 49)), true, nullptr);
    mRunGamePanel->PlayResSound(UIRunGamePanel::S_GhostGoAhead);
}

void GameRunOne::GameRight() {
    mRunGamePanel->PlayResSound(UIRunGamePanel::S_ConnectSuc);
    if (mCurrNeedPassNum + 1 >= static_cast<int>(mNeedPassList.size())) {
        // The curtain takes a moment: a drawing meanwhile must not finish the stage again.
        mStageDone = true;
        mRunGamePanel->FinishGameOne();
        return;
    }
    // The index moves on before both calls, since each reads it. After the first of three patterns
    // the label reads "1/3", because the new index equals the number done.
    ++mCurrNeedPassNum;
    ShowDestureUnlock();
    ShowCurrNum();
}

void GameRunOne::ShowCurrNum() {
    if (mTvNum) mTvNum->SetText(std::to_string(mCurrNeedPassNum) + "/" + std::to_string(mRunInfo.gamenum));
}

void GameRunOne::ShowGameOver() {
    // Set before the ghost's approach begins, so that drawings made while it comes are ignored.
    // The panel's game-over screen follows only when the approach reports back.
    mIsGameOver = true;
    StopCountDown();
    if (!mRunGamePanel) return;
    Eng::Ref<UIRunGamePanel> panel(mRunGamePanel);
    mRunGamePanel->ShowGhostCome([panel] {
        if (UIRunGamePanel* p = panel.Get()) p->ShowGameOver();
    });
}

// The two end flags are left as they are: ShowGame clears mIsGameOver and ShowView clears
// mStageDone on the next start.
void GameRunOne::HideGame() {
    mFailNum = 0;
    mCurrNeedPassNum = 0;
    StopCountDown();
    if (mUnlockManager) mUnlockManager->ClearLines();
    node()->SetActive(false);
}

}  // namespace Qel
