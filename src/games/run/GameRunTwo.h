// GameRunTwo: stage two of the escape run, hiding in the cabinet. A dot sweeps across a
// heart monitor of flat lines and heartbeats; over each abnormal heartbeat the player
// presses near its start and lets go near its end (30 units either way). Taps under
// 0.2 s of real time are ignored. A missed or wrong beat replays the monitor once; the
// second failure ends the game; all beats right fade the stage out and show the
// cabinet button.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/tween/Tweener.h"
#include "engine/scene/Component.h"
#include "src/data/JContExtInfo.h"
#include "src/games/run/RunGameRules.h"

namespace Eng {
class CanvasGroup;
class CornerImage;
class Image;
class Node;
class Slider;
class Text;
}  // namespace Eng

namespace Qel {

class UIRunGamePanel;

// One segment on the monitor.
struct GameLineInfo {
    Eng::Node* obj = nullptr;  // its instance
    GameLineKind kind;         // its kind
};

// One abnormal heartbeat on the monitor.
struct RunGamePointInfo {
    float startX = 0;               // its start on the monitor
    float endX = 0;                 // its end
    Eng::Slider* slider = nullptr;  // its fill bar
    float sliderWidth = 0;          // its width
};

class GameRunTwo : public Eng::Component {
public:
    static constexpr float NEAR = 30;           // press and release distance to a beat's ends
    static constexpr float MIN_PRESS = 0.2f;    // real seconds under which a tap is ignored
    static constexpr float SWEEP_DELAY = 1.0f;  // before a sweep starts
    static inline const std::string TOP_TIP =
        "心跳大面积异常处<color=#ff0000><size=50>长按屏幕</size></"
        "color>，非异常处<color=#ff0000><size=50>松开</size></color>";
    static inline const std::string MISSED = "一轮没按，失败";
    static inline const std::string RIGHT = "游戏正确";
    static inline const std::string ALL_RIGHT = "游戏全部正确";
    static inline const std::string WRONG_RELEASE = "松手位置错误，游戏失败";

    Eng::Node* mIvHeartTarget = nullptr;           // the moving dot
    Eng::TweenPtr mTargetSeq;                      // the sweep
    UIRunGamePanel* mRunGamePanel = nullptr;       // the panel
    std::vector<GameLineKind> mLineInfoList;       // the monitor's segments
    std::vector<GameLineInfo> mLines;              // their instances in this sweep
    std::vector<RunGamePointInfo> mPointList;      // the abnormal beats of this sweep
    bool mPointerInTarget = false;                 // the pointer is held
    int mCurrPointIndex = -1;                      // the beat pressed on, -1 for none
    int mFailNum = 0;                              // failures in the stage
    int mRightNum = 0;                             // beats right in this sweep
    float mPointTime = 0;                          // real time of the last press
    JContExtInfo mRunInfo;                         // the item's extras
    int mHeartJumpAudio = -1;                      // the looping heart sound, -1 before its first use
    Eng::CornerImage* mIvDoor = nullptr;           // the cabinet door
    Eng::CanvasGroup* PanelGameTwoCont = nullptr;  // the stage's content
    Eng::Node* HeartPanel = nullptr;               // the monitor
    Eng::Text* mTvTopTip = nullptr;                // the instruction

    void ShowGame(UIRunGamePanel* panel, const JContExtInfo& runInfo);
    void HideGame();
    void GeneraPath(eRunGameLevel level, float allDuration);
    void StartTargetAni(const std::vector<GameLineKind>& lineList, float allDuration);
    void OnPointerDown();
    void OnPointerUp();
    void FailGame();
    void GameOver();
    void GameSuccess();
    void PlayHeartJump();
    void StopHeartJump();
    void ChangeHeartJumpSpeed(float pitch);
    void OpenDoor(std::function<void()> done);
    bool IsSweeping() const { return mTargetSeq && mTargetSeq->IsActive(); }
    float DotX() const;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void StopSweep();
    bool mWon = false;  // every beat of this sweep was right
};

}  // namespace Qel
