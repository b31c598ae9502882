// GameRunOne: stage one of the escape run. Patterns of the item's level are demonstrated
// one after another (PanelRunGameTip) and copied on the pattern lock, each against a
// countdown of the item's time (the "countdown" voice at two thirds); two wrong drawings
// in the stage, or a countdown running out, end the game.
#pragma once

#include <string>
#include <vector>

#include "engine/core/tween/Tweener.h"
#include "engine/scene/Component.h"
#include "src/data/JContExtInfo.h"
#include "src/games/run/RunGameRules.h"

namespace Eng {
class Node;
class Slider;
class Text;
}  // namespace Eng

namespace Qel {

class GestureUnlockManager;
class PanelRunGameTip;
class UIRunGamePanel;

class GameRunOne : public Eng::Component {
public:
    static inline const std::string RIGHT = "密码正确";
    static inline const std::string WRONG = "密码错误";
    static inline const std::string TIME_UP = "QTE1的倒计时结束";
    static inline const std::string THIRD_LEFT = "还剩1/3的时间";

    GestureUnlockManager* mUnlockManager = nullptr;  // the pattern lock
    JContExtInfo mRunInfo;                           // the item's extras
    Eng::TweenPtr mCountDownSeq;                     // the countdown
    int mFailNum = 0;                                // wrong drawings in the stage
    UIRunGamePanel* mRunGamePanel = nullptr;         // the panel
    int mCurrNeedPassNum = 0;                        // index of the pattern being drawn
    std::vector<RunGameLevelInfo> mNeedPassList;     // the stage's patterns
    bool mIsGameOver = false;                        // the stage ended in a game over
    bool mStageDone = false;                         // every pattern was drawn; input is ignored
    Eng::Slider* mSlProgress = nullptr;              // the countdown bar (0 to 1)
    PanelRunGameTip* PanelTextTip = nullptr;         // the demonstration
    Eng::Node* PanelUnlock = nullptr;                // the lock's points
    Eng::Text* mTvNum = nullptr;                     // progress "done/total"

    void ShowGame(UIRunGamePanel* panel, const JContExtInfo& runInfo);
    void HideGame();
    void ShowDestureUnlock();
    void StartCountDown(float time);
    void OnChangePass(bool isDrag, const std::vector<int>& passList);
    void GameRight();
    void ShowGameOver();
    void ShowCurrNum();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ShowView();
    void StopCountDown();
};

}  // namespace Qel
