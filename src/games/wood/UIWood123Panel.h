// UIWood123Panel: the wooden-man game (statues). The doll sings its counting song while
// the lines appear one by one; then it turns its head and watches for 3 s, and whoever
// moves while watched is caught and starts over. The player walks by pressing and sliding
// upwards; each step grows the scene a little, and reaching the doll (scale 1.5) wins:
// reading goes on (UINextCont) and the panel closes.
//
// The states "Idle", "Play", "Check" and "Dead" follow the table below (WoodStates). The
// first song starts when the first-time guide closes (or 1.5 s after the hint toast
// instead), and every song after being caught 1 s after "replay". The player counts as
// moving exactly while one walking step runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/tween/Tween.h"
#include "src/core/UIDragPanel.h"
#include "src/core/panels/UIReadSubPanelsData.h"
#include "src/games/wood/WoodStateMachine.h"

namespace Eng {
class AudioClip;
class Image;
class Node;
class RawImage;
class Text;
}  // namespace Eng

namespace Qel {

class ResLoader;
class WoodRoleAnimator;

enum class WoodStates { Idle = 0, Play = 1, Check = 2, Dead = 3 };

class UIWood123Panel : public UIDragPanel {
public:
    static constexpr const char* Name = UIWood123PanelName::PanelName;
    static inline const std::string EStart = "start";
    static inline const std::string ECheck = "check";
    static inline const std::string EDead = "dead";
    static inline const std::string ESucPlay = "sucPlay";
    static inline const std::string EReplay = "replay";
    static inline const std::string SONG_CLIP = "Voice/wood_song";   // built-in: the song
    static inline const std::string SONG_LINES = "Wood/song";        // built-in: its lines
    static constexpr const char* LINE_TEMPLATE = "preitemwoodline";  // one song line
    static inline const std::string SP_FIRST_WOOD = "sp_first_wood";
    static inline const std::string GUIDE_TOAST = "长按上滑前进";
    static inline const std::string WIN_TOAST = "木头人胜利";
    static constexpr float mMaxScale = 1.5f;     // the scene's scale at the doll
    static constexpr float STEP_SCALE = 0.01f;   // one walking step
    static constexpr float STEP_TIME = 0.1f;     // its duration
    static constexpr float LINE_FADE = 0.7f;     // each song line's fade-in
    static constexpr float WATCH_TIME = 3.0f;    // the doll watching
    static constexpr float START_DELAY = 1.5f;   // after the hint toast
    static constexpr float REPLAY_DELAY = 1.0f;  // after being caught

    static const char* StateName(WoodStates state);

    WoodStateMachine mFsmState{StateName(WoodStates::Idle)};  // the game's states
    std::shared_ptr<Eng::AudioClip> mPlayClip;                // the song
    bool mRunFinish = false;                                  // reached the doll
    bool mMoveing = false;                                    // a walking step runs
    Eng::Node* ShowBody = nullptr;                            // the scene that grows
    Eng::RawImage* mIvBack = nullptr;                         // the scene's picture
    WoodRoleAnimator* mIvRole = nullptr;                      // the singing doll
    Eng::Node* PanelText = nullptr;                           // the song's lines, one child each
    Eng::Image* PanelFail = nullptr;                          // the caught overlay
    Eng::Text* mTvFailTip = nullptr;                          // the caught text

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;
    void OnDrag(Eng::Vec2 position) override;
    using UIDragPanel::OnDrag;

    // Fires a state machine event.
    void Fire(const std::string& event) { mFsmState.Fire(event); }
    const std::string& State() const { return mFsmState.State(); }
    void RunToDoor();
    void Win();

    void IdleToPlay();
    void PlayToCheck();
    void CheckToPlay();
    void CheckToDead();
    void DeadToIdle();

protected:
    void OnDestroy() override;

private:
    void BuildStateMachine();
    void ShowGuideThenStart();
    void SetLines(const std::string& text);
    void SetLinesAlpha(float alpha);
    void FadeGraphic(Eng::Node* node, float alpha, float duration);
    void ReleaseLoader();

    std::shared_ptr<ResLoader> mLoader;  // the song and its lines
    bool mClipLoaded = false;            // the clip's load has ended (with or without a clip)
    bool mSongEnded = false;             // the current song's voice ended
    int mSongSerial = 0;                 // tells songs apart for their end notification
    Eng::TweenPtr mLinesTween;           // the lines fading in
    Eng::TweenPtr mStepTween;            // the running walking step
    float mMusicFade = 1;                // the music's gain before the game paused it
};

}  // namespace Qel
