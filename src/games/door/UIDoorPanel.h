// UIDoorPanel: the dark-corridor door walk. The door scene (DoorNormal) walks on upward
// drags; the flashlight goes out at random moments, and while it is dark the ghost comes
// closer (faster when the player walks in the dark); a finger swing or the flashlight
// toggle switches the light back on and drives the ghost back, keeping how near it came.
// Reaching the door sends UINextCont (3016) and closes; the ghost arriving first opens
// the death panel, whose retry (3026) restarts the corridor. Closing always sends
// ResumeWeather (3032).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/tween/Tweener.h"
#include "src/core/PanelDataHolder.h"
#include "src/core/UIAniPanel.h"
#include "src/core/panels/UIReadSubPanelsData.h"

namespace Eng {
class AlphaMask;
class Button;
class Image;
class Node;
class SkeletonGraphic;
class Toggle;
}  // namespace Eng

namespace Qel {

class DoorNormal;
class IDoor;
class ResLoader;

class UIDoorPanel : public UIAniPanel {
public:
    static constexpr const char* Name = UIDoorPanelData::PanelName;
    // Ghost animations.
    static inline const std::string IDLE = "idle1";
    static inline const std::string IDLE_FACE = "idle2";
    static inline const std::string RUN = "zoulu1";
    // Sounds.
    static inline const std::string BatFLySound = "batfly";
    static inline const std::string SpiderSound = "spider";
    // Door scenes by style.
    static inline const std::string DOOR_ONE = "doornormalone";
    static inline const std::string DOOR_TWO = "doornormaltwo";
    static inline const std::string DOOR_THREE = "doornormalthree";
    static inline const std::string GHOST_BUNDLE = "Spine/ghost";
    static inline const std::string SP_FIRST_DOOR = "sp_first_door";  // 1 until the guide was shown
    static inline const std::string IN_DEVELOPMENT = "开发中";
    static inline const std::string WALK_TIP = "长按上滑前进";
    static inline const std::string GHOST_ARRIVED = "鬼已经走到面前了，死亡";
    static constexpr float APPROACH_TIME = 20.0f;   // seconds of darkness the ghost needs
    static constexpr float DARK_WALK_SPEED = 3.0f;  // the approach's speed while walking in the dark
    static constexpr float LIGHT_FADE = 0.2f;       // the overlay's fade
    static constexpr float BLACKOUT_MIN = 2.0f;     // the blackout timer's range
    static constexpr float BLACKOUT_MAX = 4.1f;
    static inline const Eng::Vec2 GHOST_NEAR{0, -550};  // where the approach ends
    static constexpr float GHOST_NEAR_SCALE = 0.5f;

    Eng::Node* mAniPanel = nullptr;            // the scene that grows while walking
    Eng::Node* PanelContent = nullptr;         // holds the door scene
    Eng::Button* mBtnBack = nullptr;           // back to the home screen
    Eng::AlphaMask* mLightBack = nullptr;      // the light: its alpha is 1 lit, 0 dark
    Eng::Image* mLightCircle = nullptr;        // the black vignette
    Eng::Toggle* mTgFlashLight = nullptr;      // the flashlight
    Eng::SkeletonGraphic* mMonster = nullptr;  // the ghost
    IDoor* mCurrDoor = nullptr;                // the door scene
    DoorNormal* mDoorNormal = nullptr;         // the same, as its component
    float mPanelInitScale = 1;                 // the scene's x scale at creation
    Eng::Vec2 mMonsterInitPos;                 // the ghost's position, scale, colour at creation
    Eng::Vec3 mMonsterInitScale{1, 1, 1};
    Eng::Color mMonsterInitColor{1, 1, 1, 1};
    bool mIsLeft = true;    // the next footstep is the right one while true
    float startPosX = 0;    // the flashlight toggle's x at rest
    float mDragStartX = 0;  // pointer x at the drag start (door units)

    // The ghost's approach: one per panel, paused while the light is on.
    struct Approach {
        bool exists = false;  // started and neither completed nor killed
        bool paused = false;  // held where it is (light on)
        float elapsed = 0;    // seconds of approach played so far
        float speed = 1;      // 1, or DARK_WALK_SPEED while walking in the dark
        Eng::Vec2 fromPos;    // the ghost at the start
        Eng::Vec3 fromScale;
    } mSeqMonster;

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;
    void ProcessMsg(int eventId, MsgBase& msg) override;
    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }

    void ShowNormalDoor(const std::string& templateName);
    void ChangeLight(bool isOpen);
    void OpenFlashLight(bool isOn);
    void StartBlackoutTimer();
    void StartApproach();
    void KillApproach();
    void GhostRetreat();
    void ShowDeath();
    void Retry();
    bool IsLightOn() const;

    UIDoorPanelData& mData() { return mDataHolder.Get(); }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void OnRun(bool start);
    void SetGhostAlpha(float a, float duration);
    void PlayGhost(const std::string& anim, bool loop);
    void Track(Eng::TweenPtr t);
    void ReleaseAll();

    PanelDataHolder<UIDoorPanelData> mDataHolder;  // the opener's data
    std::shared_ptr<ResLoader> mLoader;            // the panel's own loader
    std::vector<Eng::TweenPtr> mTweens;            // running animations, killed on close
    Eng::TweenPtr mLightTween;                     // the overlay's fade
    bool mDying = false;                           // the death sequence runs
    bool mReleased = false;                        // ReleaseAll ran
};

}  // namespace Qel
