// UIRunGamePanel: the two-stage escape run. Stage one (GameRunOne) copies patterns on a
// pattern lock against a countdown while the ghost watches; a black curtain leads to
// stage two (GameRunTwo), a heart monitor to press and release on; then the cabinet
// button opens the door. With the ghost out of sight the escape succeeds (UINextCont,
// 3016, and close), otherwise the death panel offers a retry (3026) from stage one.
// Closing sends ResumeWeather (3032) and unloads the panel's clips.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/tween/Tweener.h"
#include "src/core/PanelDataHolder.h"
#include "src/core/UIAniPanel.h"
#include "src/core/panels/UIReadSubPanelsData.h"

namespace Eng {
class AudioClip;
class Button;
class Image;
class SkeletonGraphic;
}  // namespace Eng

namespace Qel {

class GameRunOne;
class GameRunTwo;
class ResLoader;

class UIRunGamePanel : public UIAniPanel {
public:
    static constexpr const char* Name = UIRunGamePanelData::PanelName;
    static inline const std::string M_GameOne = "QteGameOneBgm";
    static inline const std::string M_GameTwo = "QteGameTwoBgm";
    static inline const std::string S_ConnectSuc = "connectsuc";
    static inline const std::string S_ConnectFail = "connectfail";
    static inline const std::string S_GhostGoAhead = "ghostgohead";
    static inline const std::string S_EnterCabinet = "entercabinet";
    static inline const std::string S_HeartJump = "heartjump";
    static inline const std::string S_GhostShow = "ghostshow";
    static inline const std::string S_OpenCabinet = "opencabinet";
    static inline const std::string V_CountDown = "countdown";
    static inline const std::string CAUGHT = "鬼在屏幕里面，失败GameOver";
    static inline const std::string ESCAPED = "成功逃脱";

    GameRunOne* mGameRunOne = nullptr;       // stage one
    GameRunTwo* mGameRunTwo = nullptr;       // stage two
    Eng::SkeletonGraphic* mGhost = nullptr;  // the ghost
    Eng::Image* mIvBack = nullptr;           // the background
    Eng::Image* mIvFront = nullptr;          // the pulsing overlay
    Eng::Button* mBtnBack = nullptr;         // the cabinet button of the ending
    Eng::TweenPtr mFrontSeq;                 // the overlay's pulse
    Eng::TweenPtr mGhostSeq;                 // the ghost's move
    Eng::TweenPtr mGhostRandomSeq;           // the ghost's roaming
    std::map<std::string, std::shared_ptr<Eng::AudioClip>> mVoiceMap, mSoundMap, mMusicMap;  // loaded clips

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnHide() override;
    void OnClose() override;
    void ProcessMsg(int eventId, MsgBase& msg) override;

    void StartGame();
    void FinishGameOne();
    void ShowGameOver();
    void OpenDoor();
    void ShowBack();
    void ShowFront(bool show, float speed);
    void ShowGhostMove(float scale, float x, float y, bool fade, std::function<void()> done);
    void ShowGhostRandomMove();
    void HideGhost();
    void ShowGhostCome(std::function<void()> done);
    void PlayResSound(const std::string& name);
    void PlayResVoice(const std::string& name);
    void PlayResBgm(const std::string& name);
    // A built-in sound clip kept in the sound map (the heart sound loops through it).
    std::shared_ptr<Eng::AudioClip> SoundClip(const std::string& name);

    UIRunGamePanelData& mData() { return mDataHolder.Get(); }
    const JContExtInfo& RunInfo();

protected:
    void OnDestroy() override;

private:
    std::shared_ptr<Eng::AudioClip> Clip(std::map<std::string, std::shared_ptr<Eng::AudioClip>>& map,
                                         const std::string& folder, const std::string& name);
    void StartFlicker();
    void ReleaseAll();

    PanelDataHolder<UIRunGamePanelData> mDataHolder;  // the opener's data
    std::shared_ptr<ResLoader> mLoader;               // the panel's own loader
    JContExtInfo mDefaultInfo;                        // used when the item has no extras
    bool mReleased = false;                           // ReleaseAll ran
};

}  // namespace Qel
