// UIReadPanel: the reading panel. It loads a chapter's content file, walks its items one
// at a time (a routine that waits on readingTrigger), hands each to the sub-panel or
// screen that presents it, waits for a tap, a timer or that screen's signal, and at the
// end of the chapter asks the server what comes next. It also keeps the reading position
// synchronised (AsyncProgressHelper), sends the role-unlock, role-name and branch-check
// commands, and shows the rewarded ad before each new main chapter.
//
// Lifetime: opened by the home screen or the chapter list with UIReadPanelData; lives
// until an ending, a data error, logout (3013) or the pause menu closes it. Everything
// runs on the main thread; the walk is the only long-running routine and every chapter
// start, jump or branch stops the panel's routines first, so at most one walk runs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "src/core/UIIOCPanel.h"
#include "src/core/panels/UIReadPanelData.h"
#include "src/data/JBginfo.h"
#include "src/data/JChapterMap.h"
#include "src/data/JConInfo.h"
#include "src/data/JOptionResult.h"
#include "src/data/JSkyinfo.h"
#include "src/data/JStartRead.h"
#include "src/data/JumpInfo.h"
#include "src/reading/AsyncProgressHelper.h"
#include "src/reading/eReadingState.h"

namespace Eng {
class Button;
class Toggle;
class Image;
class Node;
class RawImage;
class Texture;
class VideoPlayer;
}  // namespace Eng

namespace Qel {

class ResLoader;
class ResQFCacheFileHelper;
class PanelCont;
class PanelSpine;
class PanelReadOption;
class PanelReadSetting;
class PanelFeel;
class PanelChapterSplash;
class PaneReadEffect;
class PaneReadEffectAddon;
class PanelReadBackEffect;
class PanelWBEffect;
struct ContentLoad;

// Whether going on is allowed now.
enum class eNextState : int32_t { STATE_ARROW = 0, STATE_WAIT = 1, STATE_REPEAT = 2 };

class UIReadPanel : public UIIOCPanel, public IReadPanel {
public:
    static constexpr const char* Name = "UIReadPanel";

    using Items = std::vector<std::shared_ptr<JConInfo>>;

    UIReadPanel();
    ~UIReadPanel() override;

    static constexpr float TAP_COOL_DOWN = 0.05f;  // cool-down of the full-screen next button
    static constexpr float TAP_DEBOUNCE = 0.2f;    // real seconds between accepted taps while nothing types
    static constexpr float SAVE_COOL_DOWN = 2.0f;  // cool-down of the save button
    static constexpr int PRELOAD_AHEAD = 3;        // items whose resources load ahead
    static constexpr float FIRST_SPINE_DELAY = 0.1f;  // portraits of the first item wait this long
    static constexpr float AD_TOAST_SECONDS = 2.9f;   // the toast before an ad
    static constexpr int OPTION_ACH_COUNT = 19;       // the 20th choice sends the achievement
    static constexpr const char* OPTION_ACH_KEY = "DoOptionNum";
    static constexpr const char* SP_OPTION = "option";         // choices committed on this installation
    static constexpr const char* SP_AD_CHAPTER = "AdChapter";  // chapters whose ad was watched

    // Shared by every reading panel of the run (and the text box, which times its typing by it).
    static eReadingState& mReadState;
    static inline float BGNormalScale = 1.0f;  // background scale on very wide screens

    // [SECTION] Run-time state
    bool readingTrigger = false;                    // the current step may end; the walk waits on it
    std::shared_ptr<JChapterMap> mCurrChapterInfo;  // chapter being read
    std::shared_ptr<JOptionResult> mOptionResult;   // last committed choice, until its replies are shown
    std::shared_ptr<JConInfo> mCurrCont;            // item being shown
    int mSplitIndex = 0;                            // text piece being shown
    std::vector<int> mUnlockRoleIDList;             // roles already unlocked on the server
    float mClickTime = -1000.0f;                    // real time of the last accepted tap
    bool mIsJump = false;                           // a replay after a jump: no saves
    std::shared_ptr<JConInfo> mNextConInfo;         // the item after the current one; null for the last
    std::map<int, float> mReadingMap;               // chapter id -> game time it was entered
    eNextState mNextState = eNextState::STATE_ARROW;
    std::string mPreBGPath;                               // background file now shown
    int mPanoramaChapterId = 0;                           // where to resume after a panorama
    int mPanoramaConId = 0;                               // the item after the panorama item
    eWeatherType mOpenWeather = eWeatherType::TYPE_NULL;  // weather now shown

    // [SECTION] Panel lifecycle
    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;
    void OnHide() override;
    void OnClose() override;
    void ProcessMsg(int eventId, MsgBase& msg) override;

    // [SECTION] Operations other screens call
    void ShowNext() override;
    void JumpCont(const JumpInfo& jumpInfo);
    int GetNextContID() const override;
    // A panorama scene is shown instead of the reading views (the answer of
    // IReadPanoramaMode while this panel is open).
    bool IsPanoramaMode() const { return mPanoramaMode; }
    void OnHoldTest();
    // The item being shown with its chapter filled in (for the pause menu).
    std::shared_ptr<JConInfo> CurrentConInfo() const;

    // [SECTION] The walk
    Eng::Routine ShowChapterInfo(std::optional<int> chapterId, std::shared_ptr<JShowinfo> showinfo);
    Eng::Routine StartReadingIE(Items items, std::shared_ptr<JShowinfo> showinfo);
    void DoShowStartChapter(int chapterId, std::shared_ptr<JShowinfo> showinfo);
    // The resume rule: the items from `startConid` on, and the music, background and
    // weather in force there.
    static Items GetLeftContentsByIndex(const Items* items, int startConid, std::string& bgfile,
                                        std::string& bgmfile, eWeatherType& skyid);
    static void SetShowInfo(JConInfo& firstItem, const std::string& bgfile, const std::string& bgmfile,
                            eWeatherType skyid);
    Eng::Routine DoContentJob(std::shared_ptr<JConInfo> item);
    void ShowDialog(std::shared_ptr<JConInfo> item, std::function<void()> actionPlayRes);
    void ShowEffect(std::shared_ptr<JConInfo> item, std::function<void()> actionShowBack,
                    std::function<void()> actionNext);
    void PlayContentRes(std::shared_ptr<JConInfo> item);
    void PlayRoleVoices(std::shared_ptr<JConInfo> item);
    void OnTextPlayComplete(std::shared_ptr<JConInfo> item);

    // [SECTION] Going on
    void OnNextClick();
    void DoBtnDialogClick();
    void SendNext();
    void ChangeNextState(eNextState state);
    void ChangeReadState(eReadingState state);
    // Whether the content box or the white-and-black text is typing.
    bool IsTyping() const;

    // [SECTION] Choices, roles, branches
    void StartShowOption(std::shared_ptr<JConInfo> item);
    void DOShowCommitOption(std::shared_ptr<JOptionResult> result);
    void UnlockRole(const std::shared_ptr<JRoledata>& roledata);
    void DOCheckBranch(std::shared_ptr<JConInfo> item);
    void DOReplaceRoleName(std::shared_ptr<JConInfo> item);

    // [SECTION] Backgrounds and weather (drawn by the background layer)
    virtual void HandlerBackScene(std::shared_ptr<JConInfo> item);
    virtual void HandlerWeather(std::shared_ptr<JConInfo> item);
    void ShowBgAndSky(std::shared_ptr<JConInfo> item);
    virtual void ShowWeather(std::optional<eWeatherType> weather);
    virtual void ClearWeather(eWeatherType weather);
    virtual void CheckClearNextBack();
    virtual void StopVideo();
    virtual void AutoAdapterBack();
    // Shows `texture` (null: a black picture) on the image not shown now, then starts the
    // background animation of `bginfo` on it.
    void ChangeBgTexture(std::shared_ptr<Eng::Texture> texture, std::shared_ptr<JBginfo> bginfo);
    // The starting scale and position of `image` for `bginfo` (sets bginfo.initrate).
    void SetInitBgData(Eng::RawImage* image, JBginfo& bginfo);
    void ShowBGAni(const JBginfo& bginfo);
    // The zoom on the current image towards focus (x, y).
    void ScaleScene(float x, float y, float scale, float initRate, float time);
    // The endless pan on the current image.
    void MoveScene(const JBginfo& bginfo);
    // Of mIvBack and mIvFront: the one drawn later, and the other one.
    Eng::RawImage* CurrShowBack() const;
    Eng::RawImage* CurrHideBack() const;
    // The plain file the background video of `bgfile` plays from: the downloaded file
    // when there is one, else the packed one; "" (logged) when neither exists.
    static std::string BackVideoPath(const std::string& bgfile);

    static constexpr const char* ZOOM_TWEEN_ID = "UIReadPanel.mMoveSequence";  // the background zoom
    static constexpr const char* PAN_TWEEN_ID = "UIReadPanel.mScaleSequence";  // the background pan
    static constexpr float BG_FADE = 0.5f;        // a new picture fades in, a video's picture out
    static constexpr float VIDEO_FADE_IN = 1.0f;  // the video view after its first frame
    static constexpr float VIDEO_FADE_DELAY = 0.1f;
    static constexpr float VIDEO_FADE_OUT = 0.5f;  // the video view when the video closes

    // [SECTION] Panorama mode
    void ShowPanorama(std::shared_ptr<JConInfo> item, std::function<void()> loadDone);
    void SetPanoramaMode(bool on);
    void HideReadByPanorama();
    // Lets the panorama behind the panel show and take the pointer (or not).
    void SetSceneBehindShown(bool shown);
    void ShowReadByPanorama(int chapterId);
    void ComeRead();
    // The walk's end step run on its own, for a panorama that was its chapter's last item.
    Eng::Routine EndChapterWalk();

    // [SECTION] Chapter end, ads, saving
    void GetNextChapterInfo();
    void DOShowNextChapterInfo(std::shared_ptr<JStartRead> answer);
    static bool CheckShowAd(int chapterId);
    void ReadyPlayAd(const std::string& chapterId, std::function<void()> adDoneAction);
    static void SaveAdChapter(int chapterId);
    void AnaReadDuration();
    std::optional<AsyncBean> GetAsyncBean() const;
    AsyncProgressHelper* AsyncHelper() const { return mAsyncHelper.get(); }
    // The application was paused (window minimised or focus lost).
    void OnApplicationPause();

    // Sub-panels and views (null when the template lacks them).
    PanelCont* mPanelCont = nullptr;
    PanelSpine* mPanelSpine = nullptr;
    PanelReadOption* mPanelReadOption = nullptr;
    PanelReadSetting* mPanelReadSetting = nullptr;
    PanelFeel* mPanelFeel = nullptr;
    PanelChapterSplash* mPanelChapterSplash = nullptr;
    PaneReadEffect* mPanelEffect = nullptr;
    PaneReadEffectAddon* mPanelEffectAddon = nullptr;
    PanelReadBackEffect* mPanelBackEffect = nullptr;
    PanelWBEffect* mPanelWBEffect = nullptr;
    Eng::Node* PanelBack = nullptr;
    Eng::RawImage* mIvBack = nullptr;
    Eng::RawImage* mIvFront = nullptr;
    Eng::Node* mVideoBack = nullptr;
    Eng::VideoPlayer* mVideoPlayer = nullptr;  // the background video's player (on mVideoBack)
    Eng::Node* SkyReadRain = nullptr;
    Eng::Node* SkyReadSnow = nullptr;
    Eng::Node* SkyFog = nullptr;
    Eng::Node* SkyFogLarge = nullptr;
    Eng::Image* ShowBody = nullptr;
    Eng::Node* PanelSky = nullptr;
    Eng::Button* mBtnNext = nullptr;
    Eng::Node* PanelTopControl = nullptr;
    Eng::Button* mBtnSave = nullptr;
    Eng::Toggle* mTgAuto = nullptr;
    Eng::Toggle* mTgFast = nullptr;

    ResQFCacheFileHelper* CacheHelper() const { return mCacheHelper.get(); }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // [SECTION] Helpers
    void FindViews();
    // The background and weather views, and the background video's fades.
    void FindBackViews();
    void BindBackVideo();
    void FadeVideoView(float alpha, float duration, float delay);
    int mBgRequest = 0;  // the latest picture asked for; older answers are dropped
    template <class T>
    T* SubPanel(const char* view, const char* type);
    std::shared_ptr<JChapterMap> FindChapter(std::optional<int> chapterId);
    void StartSplash(const std::shared_ptr<JChapterMap>& chapter, const std::shared_ptr<bool>& finished);
    Items ParseContent(const JChapterMap& chapter, const ContentLoad& load);
    void StopWalk();
    void StartRoutine(Eng::Routine routine);
    void GoOnAtOnce();
    void ShowDataError(const std::string& title);
    // Opens `name` with `data`; when it cannot be made, logs the missing panel and goes on.
    bool OpenOrSkip(const char* name, std::shared_ptr<Eng::UIPanelData> data);
    void CancelDelayedNext();
    void StartDelayedNext(float seconds);
    void OnToggleAuto(bool on);
    void OnToggleFast(bool on);
    void OnSaveClick();
    void SetPanelContActive(bool active);
    static bool IsSplitType(eConType type);
    void CloseDuties();
    void OnDestory();

    std::unique_ptr<ResQFCacheFileHelper> mCacheHelper;  // the read-ahead cache of the chapter
    std::unique_ptr<AsyncProgressHelper> mAsyncHelper;   // the position synchroniser
    std::shared_ptr<ResLoader> mResLoader;               // the panel's own loader
    bool mPanoramaMode = false;                          // a panorama scene is shown
    Eng::RoutineHandle mDelayedNext;                     // the pending delayed SendNext
    int mJumpEpoch = 0;                  // bumped by every jump: older next-chapter answers are dropped
    Eng::Node* mPanoramaRoot = nullptr;  // the scene root instance under the background layer
    bool mDuitiesDone = false;           // the closing duties ran
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);  // cleared on destruction
    class PanoramaModeAnswer;
    std::shared_ptr<PanoramaModeAnswer> mPanoramaAnswer;  // installed as the IReadPanoramaMode answer
    int mPauseHandle = 0;                                 // the application pause listener (0: none)
};

}  // namespace Qel
