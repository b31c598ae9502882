// The reading panel: lifecycle, the walk over a chapter's items, going on, choices,
// roles and branches, panorama mode, the chapter end with its ad, and the saves.
//
// Index
//   [SECTION] Helpers
//   [SECTION] Panel lifecycle
//   [SECTION] Messages and bus events
//   [SECTION] Chapter start
//   [SECTION] The walk
//   [SECTION] The resume rule
//   [SECTION] One item
//   [SECTION] Text items and the effect gate
//   [SECTION] Sounds and roles
//   [SECTION] Going on
//   [SECTION] Choices
//   [SECTION] Roles and branches
//   [SECTION] Backgrounds and weather
//   [SECTION] Panorama mode
//   [SECTION] Chapter end
//   [SECTION] Ads
//   [SECTION] Saving and closing
#include "src/reading/UIReadPanel.h"

#include <algorithm>
#include <cctype>

#include "engine/app/App.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/Audio.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/Ana.h"
#include "src/core/EventAna.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GromoreUtils.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/QelUtils.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/core/panels/IPanoramaGameRoot.h"
#include "src/core/panels/IReadPanoramaMode.h"
#include "src/core/panels/UIHomePanelData.h"
#include "src/core/panels/UIPhonePanelData.h"
#include "src/core/panels/UIPicturePanelData.h"
#include "src/core/panels/UIReadSubPanelsData.h"
#include "src/core/panels/UIVideoPanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/JReadDataMaps.h"
#include "src/data/JRoleName.h"
#include "src/data/PackageReader.h"
#include "src/data/ReqNextChapter.h"
#include "src/net/Api.h"
#include "src/reading/CameraEffectManager.h"
#include "src/reading/PaneReadEffect.h"
#include "src/reading/PaneReadEffectAddon.h"
#include "src/reading/PanelChapterSplash.h"
#include "src/reading/PanelCont.h"
#include "src/reading/PanelFeel.h"
#include "src/reading/PanelReadBackEffect.h"
#include "src/reading/PanelReadOption.h"
#include "src/reading/PanelReadSetting.h"
#include "src/reading/PanelSpine.h"
#include "src/reading/PanelWBEffect.h"
#include "src/reading/TypewriterText.h"
#include "src/res/LocalTextRes.h"
#include "src/res/ResQFCacheFileHelper.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/media/QelAudioUtils.h"

namespace Qel {

// Runs the reading screen as a coroutine that walks through a chapter's items. ShowChapterInfo
// finds the chapter, loads and parses its content file and hands the items to StartReadingIE,
// which passes them one at a time to DoContentJob and then sleeps until readingTrigger turns true.
// Taps, finished voices, closed sub-panels, network answers and committed choices wake it, mostly
// through SendNext, ShowNext or GoOnAtOnce. mNextState decides whether a request to go on is
// obeyed, mReadState whether reading moves by hand, by itself or fast. A change of chapter stops
// the running walk before it starts another, so that two walks do not share readingTrigger,
// mCurrCont and mNextConInfo.
eReadingState& UIReadPanel::mReadState = ReadingState::mReadState;

// [SECTION] Helpers

namespace {

// Kept in lower case because FindIgnoreCase lowers only the text it searches, never the mark; a
// capital letter here would match nothing.
constexpr const char* SPLIT_MARK = "{split}";
constexpr const char* FOLLOW = "follow";
constexpr const char* CLEAR = "clear";

// Maps only A to Z and leaves other bytes alone, so the bytes of multi-byte UTF-8 characters pass
// through unchanged and the result does not depend on the locale.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of `mark` (lower case ASCII) in `text` without regard to letter case.
size_t FindIgnoreCase(const std::string& text, const std::string& mark, size_t from) {
    // An empty mark is refused because it would match at every position, and SplitIgnoreCase would
    // then loop forever without moving its start forward.
    if (mark.empty() || text.size() < mark.size()) return std::string::npos;
    // The bound is written as an addition: text.size() - mark.size() would wrap around for a text
    // shorter than the mark, since both are unsigned.
    for (size_t i = from; i + mark.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < mark.size() && LowerAscii(text[i + k]) == mark[k]) ++k;
        if (k == mark.size()) return i;
    }
    return std::string::npos;
}

// `text` cut at every `mark` (letter case ignored); empty pieces are kept.
std::vector<std::string> SplitIgnoreCase(const std::string& text, const std::string& mark) {
    // For example "a{Split}b" with the mark "{split}" is found at 1, gives the piece "a", moves
    // start to 1 + 7 = 8 and ends with "b". A text without the mark comes back as one piece, and a
    // mark at the very start gives an empty first piece.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t at = FindIgnoreCase(text, mark, start);
        if (at == std::string::npos) break;
        pieces.push_back(text.substr(start, at - start));
        start = at + mark.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// An empty name and "follow" both mean that the item leaves the current music or background as it
// is. "clear" is not a keep mark: it is a real change, so it also overrides earlier values when a
// saved position is rebuilt.
bool IsKeepMark(const std::string& file) {
    return file.empty() || file == FOLLOW;
}

// Gives names for the log only. There is no default case, so a compiler that checks switches over
// enums can point out a new value missing here; a number outside the list falls through to the end
// and is printed as a number.
std::string WeatherName(eWeatherType t) {
    switch (t) {
        case eWeatherType::TYPE_NULL:
            return "TYPE_NULL";
        case eWeatherType::TYPE_FOLLOW:
            return "TYPE_FOLLOW";
        case eWeatherType::TYPE_CLEAR:
            return "TYPE_CLEAR";
        case eWeatherType::TYPE_SUNSHINE:
            return "TYPE_SUNSHINE";
        case eWeatherType::TYPE_START_NIGHT:
            return "TYPE_START_NIGHT";
        case eWeatherType::TYPE_SNOW:
            return "TYPE_SNOW";
        case eWeatherType::TYPE_RAIN:
            return "TYPE_RAIN";
        case eWeatherType::TYPE_FOG:
            return "TYPE_FOG";
        case eWeatherType::TYPE_FOG_LARGE:
            return "TYPE_FOG_LARGE";
        case eWeatherType::TYPE_GRAY:
            return "TYPE_GRAY";
        case eWeatherType::TYPE_DRUNK:
            return "TYPE_DRUNK";
        case eWeatherType::TYPE_GRAY_FOG:
            return "TYPE_GRAY_FOG";
        case eWeatherType::TYPE_GREEN:
            return "TYPE_GREEN";
        case eWeatherType::TYPE_RED_ORANGE:
            return "TYPE_RED_ORANGE";
        case eWeatherType::TYPE_RAINSTORM_NORMAL:
            return "TYPE_RAINSTORM_NORMAL";
        case eWeatherType::TYPE_RAINSTORM_SLOW:
            return "TYPE_RAINSTORM_SLOW";
    }
    return std::to_string(static_cast<int>(t));
}

std::string FinishTypeName(eFinishType t) {
    switch (t) {
        case eFinishType::FINISH_TYPE_PAUSE:
            return "FINISH_TYPE_PAUSE";
        case eFinishType::FINISH_TYPE_BRANCH:
            return "FINISH_TYPE_BRANCH";
        case eFinishType::FINISH_TYPE_ALL:
            return "FINISH_TYPE_ALL";
        default:
            return std::to_string(static_cast<int>(t));
    }
}

// Builds the role list in the form the unlock request sends: {3, 5} becomes "[3,5]" and an empty
// list "[]".
std::string JoinInts(const std::vector<int>& ids) {
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ",";
        out += std::to_string(ids[i]);
    }
    return out + "]";
}

}  // namespace

// These are the kinds DoContentJob shows through ShowDialog. For other kinds cont can be a picture
// or video address, so it must not be cut at the split mark.
bool UIReadPanel::IsSplitType(eConType type) {
    return type == eConType::Aside0 || type == eConType::Dialogue1 || type == eConType::Answer200;
}

// Looks for the component in three steps: the one already on the view, one made by the factory
// registered under `type`, and a plain T when nothing is registered or the factory's product is
// not a T. Only a missing view gives null, which is why the callers still test the sub-panel
// pointers before using them.
template <class T>
T* UIReadPanel::SubPanel(const char* view, const char* type) {
    Eng::Node* n = node()->Find(view);
    if (!n) {
        JLog::E(std::string("阅读界面缺少视图: ") + view);
        return nullptr;
    }
    if (T* found = n->GetComponent<T>()) return found;
    // A view without its script gets the registered component (or the plain one), so the
    // walk always has the sub-panel to call.
    if (const Eng::ComponentType* registered = Eng::ComponentRegistry::Find(type)) {
        if (auto* made = dynamic_cast<T*>(registered->create(*n))) return made;
    }
    return n->AddComponent<T>();
}

// Collects the views by path once, before OnInit attaches its listeners to them. A missing view is
// logged and not fatal: its member keeps its earlier value, and the code that uses it is written
// to cope with null.
void UIReadPanel::FindViews() {
    Eng::Node* root = node();
    auto find = [root](const char* path) -> Eng::Node* {
        Eng::Node* n = root->Find(path);
        if (!n) JLog::E(std::string("阅读界面缺少视图: ") + path);
        return n;
    };
    // T is deduced from the member passed as `out`, so the call sites need not name the component
    // type. When the node itself is missing, both messages are logged, one from find and one from
    // here.
    auto comp = [&find]<class T>(const char* path, T*& out) {
        if (Eng::Node* n = find(path)) out = n->GetComponent<T>();
        if (!out) JLog::E(std::string("阅读界面视图缺少组件: ") + path);
    };
    mPanelCont = SubPanel<PanelCont>("PanelCont", "PanelCont");
    mPanelSpine = SubPanel<PanelSpine>("PanelSpine", PanelSpine::Name);
    mPanelReadOption = SubPanel<PanelReadOption>("PanelReadOption", "PanelReadOption");
    mPanelReadSetting = SubPanel<PanelReadSetting>("PanelReadSetting", "PanelReadSetting");
    mPanelFeel = SubPanel<PanelFeel>("PanelFeel", "PanelFeel");
    mPanelChapterSplash = SubPanel<PanelChapterSplash>("PanelChapterSplash", "PanelChapterSplash");
    mPanelEffect = SubPanel<PaneReadEffect>(PaneReadEffect::View, PaneReadEffect::Name);
    mPanelEffectAddon = SubPanel<PaneReadEffectAddon>(PaneReadEffectAddon::View, PaneReadEffectAddon::Name);
    mPanelBackEffect = SubPanel<PanelReadBackEffect>(PanelReadBackEffect::View, PanelReadBackEffect::Name);
    mPanelWBEffect = SubPanel<PanelWBEffect>("PanelWBEffect", PanelWBEffect::Name);
    PanelBack = find("PanelBack");
    mVideoBack = find("mVideoBack");
    comp("ShowBody", ShowBody);
    PanelSky = find("PanelSky");
    comp("mBtnNext", mBtnNext);
    PanelTopControl = find("PanelTopControl");
    comp("mBtnSave", mBtnSave);
    comp("mTgAuto", mTgAuto);
    comp("mTgFast", mTgFast);
    FindBackViews();
}

// Stops every routine of the panel, not only the walk: the pending automatic go-on and a repeated
// item run in the same set. The handle is emptied along with them so that CancelDelayedNext does
// not later try to stop a routine that is gone.
void UIReadPanel::StopWalk() {
    Routines().StopAll();
    mDelayedNext = {};
}

void UIReadPanel::StartRoutine(Eng::Routine routine) {
    Routines().Start(std::move(routine));
}

// For items that show nothing or could not be shown. The state goes back to STATE_ARROW first, so
// a wait left by an earlier choice does not hold up the following item, and then the walk's Until
// sees the trigger and moves on.
void UIReadPanel::GoOnAtOnce() {
    ChangeNextState(eNextState::STATE_ARROW);
    readingTrigger = true;
}

// A caller that gets false has to call GoOnAtOnce or otherwise let the walk go on: the panel that
// would have reported completion never opened, and the walk would wait for it without end.
bool UIReadPanel::OpenOrSkip(const char* name, std::shared_ptr<Eng::UIPanelData> data) {
    if (UIManager::Open(name, std::move(data))) return true;
    JLog::E(std::string("无法打开面板 ") + name + "，跳过");
    return false;
}

void UIReadPanel::SetPanelContActive(bool active) {
    if (mPanelCont && mPanelCont->node()) mPanelCont->node()->SetActive(active);
}

// [SECTION] Panel lifecycle

// The Escape key's question, answered by the open reading panel.
class UIReadPanel::PanoramaModeAnswer final : public IReadPanoramaMode {
public:
    explicit PanoramaModeAnswer(UIReadPanel* panel) : mPanel(panel) {}
    // Asks the panel through its reference at each call instead of keeping a copy of the mode, and
    // answers false once the panel is gone.
    bool IsPanoramaMode() const override {
        const UIReadPanel* panel = mPanel.Get();
        return panel && panel->IsPanoramaMode();
    }

private:
    Eng::Ref<UIReadPanel> mPanel;  // the panel that installed it
};

UIReadPanel::UIReadPanel() = default;
UIReadPanel::~UIReadPanel() = default;

// Sets up everything that lives as long as the panel; no chapter starts here, that is left to
// OnOpen. FindViews has to come first because the listeners below are attached to the views it
// finds. The save helper is created here too, but gets the source of its data only when
// ShowChapterInfo has parsed a chapter.
void UIReadPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    UIIOCPanel::OnInit(data);
    FindViews();
    mResLoader = ResLoader::Allocate();

    RegisterMsg({EventUI::UINextCont, EventUI::UINextContClick, EventUI::CommitOptionResult,
                 EventUI::UILogout, EventUI::JumpCont});
    // Leaves the panorama and returns to the chapter. The weather test comes before ComeRead
    // because it reads mNextConInfo, still the item after the panorama; the walk that ComeRead
    // starts will replace it.
    AddBusHandler(EventUI::FinishExplore, [this](int, const EventBus::Params&) {
        if (mNextConInfo && mNextConInfo->skyinfo && mNextConInfo->skyinfo->skyid != mOpenWeather)
            ShowWeather(mOpenWeather);
        ComeRead();
    });
    AddBusHandler(EventUI::ShowReadByPanorama, [this](int, const EventBus::Params& params) {
        int chapterId = 0;
        // The pointer form of any_cast gives null for a payload of another type instead of
        // throwing, so an event without a usable id leaves chapterId at 0.
        if (!params.empty())
            if (const int* id = std::any_cast<int>(&params[0])) chapterId = *id;
        ShowReadByPanorama(chapterId);
    });
    AddBusHandler(EventUI::OpenJumpCont, [this](int, const EventBus::Params& params) {
        // Counts as on only when there is a parameter, it is a bool and it is true; a missing or
        // differently typed payload switches the button off.
        bool on = !params.empty() && std::any_cast<bool>(&params[0]) && *std::any_cast<bool>(&params[0]);
        if (mPanelReadSetting) mPanelReadSetting->ShowJumpButton(on);
    });
    AddBusHandler(EventUI::OpenQuick, [this](int, const EventBus::Params& params) {
        bool on = !params.empty() && std::any_cast<bool>(&params[0]) && *std::any_cast<bool>(&params[0]);
        if (mTgFast) mTgFast->node()->SetActive(on);
    });
    AddBusHandler(EventUI::ResumeWeather,
                  [this](int, const EventBus::Params&) { ShowWeather(mOpenWeather); });

    mAsyncHelper = std::make_unique<AsyncProgressHelper>(this);
    mPanoramaAnswer = std::make_shared<PanoramaModeAnswer>(this);
    // Lets code outside the panel ask about the mode through the interface without knowing this
    // class. OnDestroy takes the answer out again.
    IReadPanoramaMode::Install(mPanoramaAnswer);

    // The listeners hold this reference and look the panel up at each call, because a button, a
    // toggle or the application may still call them when the panel is gone.
    Eng::Ref<UIReadPanel> self(this);
    if (mBtnNext)
        ExtUtils::AddListenerWithCD(
            mBtnNext,
            [self]() {
                if (auto* p = self.Get()) p->OnNextClick();
            },
            TAP_COOL_DOWN);
    AutoAdapterBack();
    if (mTgAuto)
        mTgAuto->onValueChanged.AddListener([self](bool on) {
            if (auto* p = self.Get()) p->OnToggleAuto(on);
        });
    if (mTgFast)
        mTgFast->onValueChanged.AddListener([self](bool on) {
            if (auto* p = self.Get()) p->OnToggleFast(on);
        });
    if (mBtnSave)
        ExtUtils::AddListenerWithCD(
            mBtnSave,
            [self]() {
                if (auto* p = self.Get()) p->OnSaveClick();
            },
            SAVE_COOL_DOWN);
    if (mPanelReadSetting) {
        // The flag is ignored: whenever this listener is called, reading drops back to Normal, so
        // that auto or fast reading does not run on behind the settings.
        mPanelReadSetting->SetOpenListener([self](bool) {
            if (auto* p = self.Get()) p->ChangeReadState(eReadingState::Normal);
        });
        mPanelReadSetting->SetHoldListener([self]() {
            if (auto* p = self.Get()) p->OnHoldTest();
        });
    }
    if (Eng::App* app = Eng::App::Current())
        mPauseHandle = app->AddPauseListener([self](bool paused) {
            // Acts on the change to paused only; coming back to the foreground needs no save.
            if (auto* p = self.Get(); p && paused) p->OnApplicationPause();
        });
    // Without stored settings both the jump button and the fast toggle stay hidden. The same
    // switches can come on later through the OpenJumpCont and OpenQuick events.
    auto settings = SPUtils::GetSettingInfo();
    if (mPanelReadSetting) mPanelReadSetting->ShowJumpButton(settings && settings->OpenJump);
    if (mTgFast) mTgFast->node()->SetActive(settings && settings->OpenQuick);
}

void UIReadPanel::Start() {
    UIIOCPanel::Start();
    // SetPanoramaMode(false) runs its whole "off" branch even though the mode does not change,
    // which puts all the reading views into their visible state before the first item.
    BindBackVideo();
    // The panorama switch starts from its initial value.
    SetPanoramaMode(mPanoramaMode);
}

// Begins reading with the chapter named in the panel's data. The old walk and an unused choice are
// dropped first, so a panel opened again does not play the replies of the previous session. Data
// of another type or without showinfo leaves chapterId empty, and FindChapter then reports the
// error to the player.
void UIReadPanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    UIIOCPanel::OnOpen(data);
    StopWalk();
    mOptionResult = nullptr;
    auto readData = std::dynamic_pointer_cast<UIReadPanelData>(data);
    std::shared_ptr<JStartRead> info = readData ? readData->ReadInfo : nullptr;
    // Starts from the roles the server already knows as unlocked; UnlockRole extends the list and
    // uses it to avoid repeated requests.
    mUnlockRoleIDList = info ? info->unlockrole : std::vector<int>{};
    std::shared_ptr<JShowinfo> showinfo = info ? info->showinfo : nullptr;
    std::optional<int> chapterId;
    if (showinfo) chapterId = showinfo->chapterid;
    StartRoutine(ShowChapterInfo(chapterId, showinfo));
}

void UIReadPanel::OnShow() {
    UIIOCPanel::OnShow();
    if (mPanelReadSetting) {
        Eng::Ref<UIReadPanel> self(this);
        // The settings panel gets a function and not an item, so it sees whichever item is current
        // at the moment it asks.
        mPanelReadSetting->SetFuncConInfo([self]() -> std::shared_ptr<JConInfo> {
            auto* p = self.Get();
            return p ? p->CurrentConInfo() : nullptr;
        });
    }
}

// Although const, this writes the chapter ids into the current item, since the item is held
// through a shared pointer. Callers get the walk's own record, not a copy, so changes made to it
// show up in the walk.
std::shared_ptr<JConInfo> UIReadPanel::CurrentConInfo() const {
    if (!mCurrCont) return nullptr;
    if (mCurrChapterInfo) {
        mCurrCont->chapterid = mCurrChapterInfo->chapterid;
        mCurrCont->RootChapterID = mCurrChapterInfo->rootchapterid;
    }
    return mCurrCont;
}

void UIReadPanel::OnHide() {
    // Hiding cancels the panel's pending requests: the save is sent after that.
    UIIOCPanel::OnHide();
    JLog::I("阅读暂停，开始同步存档");
    if (mAsyncHelper) mAsyncHelper->StartToAsync(false, false);
}

// A hidden panel is skipped here because OnHide has already sent its save.
void UIReadPanel::OnApplicationPause() {
    if (!node() || !node()->ActiveInHierarchy()) return;
    JLog::I("阅读暂停，开始同步存档");
    if (mAsyncHelper) mAsyncHelper->StartToAsync(false, false);
}

// [SECTION] Messages and bus events

void UIReadPanel::ProcessMsg(int eventId, MsgBase& msg) {
    auto* ui = dynamic_cast<UIMsg*>(&msg);
    switch (eventId) {
        case EventUI::UILogout:
            Close();
            break;
        case EventUI::UINextCont:
            // Inside the panorama the walk must not be moved by this message, since the player
            // goes on there by way of the scene.
            if (!mPanoramaMode) ShowNext();
            break;
        // A request to go on that behaves like a tap: it presses mBtnNext, so the cool-down and
        // the tests in OnNextClick apply as they do to a real tap. It is dropped while a
        // transition, an effect, the splash or the choices are showing, as these cover the text.
        case EventUI::UINextContClick: {
            auto showing = [](Eng::Component* c) { return c && c->node() && c->node()->ActiveInHierarchy(); };
            if (mPanoramaMode || UIManager::IsOpen("UITransitionPanel")) break;
            if (showing(mPanelEffect) || showing(mPanelEffectAddon) || showing(mPanelChapterSplash) ||
                showing(mPanelReadOption))
                break;
            if (mBtnNext) mBtnNext->Press();
            break;
        }
        case EventUI::CommitOptionResult: {
            std::shared_ptr<JOptionResult> result;
            if (ui) {
                if (const auto* p = ui->DataAs<std::shared_ptr<JOptionResult>>())
                    result = *p;
                else if (const auto* r = ui->DataAs<JOptionResult>())
                    result = std::make_shared<JOptionResult>(*r);
            }
            // Called even when no result could be read. DOShowCommitOption accepts null and still
            // lets the walk go on, so an empty message does not leave the reader stuck in
            // STATE_WAIT.
            DOShowCommitOption(result);
            break;
        }
        case EventUI::JumpCont:
            if (ui) {
                if (const auto* j = ui->DataAs<JumpInfo>())
                    JumpCont(*j);
                else if (const auto* jp = ui->DataAs<std::shared_ptr<JumpInfo>>(); jp && *jp)
                    JumpCont(**jp);
            }
            break;
        default:
            break;
    }
}

// [SECTION] Chapter start

void UIReadPanel::ShowDataError(const std::string& title) {
    Eng::Ref<UIReadPanel> self(this);
    ShowPopup([&title, self](UIPopupCommonData& d) {
        d.Content = "获取" + title + "失败，请联系工作人员进行数据更新，按确定回到主界面";
        d.ShowBtnLeft = false;
        d.ClickEmptyCanHide = false;
        d.ActionBtnRightClick = [self]() {
            // Closed first: closing stops the music, which the home screen starts when shown.
            if (auto* p = self.Get()) p->Close();
            ShowHomePanel();
        };
    });
}

// The content file's load, shared with the loader's listener.
struct ContentLoad {
    // The routine polls these fields while the loader's listener fills them in. Both hold the
    // struct through a shared_ptr, so a listener called after the routine was stopped still writes
    // into valid memory.
    bool done = false;  // the load ended
    bool ok = false;    // it gave a text
    std::string text;   // the file's text
};

// Takes one chapter from its id to the running walk: find the record, wait for the splash, load
// the file, parse it, connect the save helper, walk. Each failing step has already told the player
// through ShowDataError, so this routine just ends. It has to be started after StopWalk, as its
// callers do, or the old walk would keep reacting to the same trigger.
Eng::Routine UIReadPanel::ShowChapterInfo(std::optional<int> chapterId, std::shared_ptr<JShowinfo> showinfo) {
    std::shared_ptr<JChapterMap> chapter = FindChapter(chapterId);
    if (!chapter) co_return;
    mCurrChapterInfo = chapter;
    // The start time from which AnaReadDuration later counts; entering the same chapter again
    // restarts it.
    mReadingMap[chapter->chapterid] = Eng::Time::time();

    // The splash comes up when showinfo asks for it, or when a chapter without a parent is read
    // from its beginning. So a chapter with pchapterid 0 and conid 0 has one, the same chapter
    // resumed at conid 12 has none, and a chapter with pchapterid 5 has one only if ShowSplash is
    // set.
    const bool fromStart = !showinfo || showinfo->conid == 0;
    const bool splash = (showinfo && showinfo->ShowSplash) || (chapter->pchapterid == 0 && fromStart);
    auto finished = std::make_shared<bool>(true);
    if (splash) StartSplash(chapter, finished);
    // The waits capture plain pointers: the frame keeps the shared state alive, and a
    // shared_ptr copied into a co_await's temporary is released twice by GCC 12.
    const bool* splashDone = finished.get();
    // The flag begins as true and only StartSplash lowers it, so without a splash, or without the
    // splash panel, this wait is over at once.
    co_await Eng::Until([splashDone]() { return *splashDone; });

    // The content file, through the panel's own loader.
    auto load = std::make_shared<ContentLoad>();
    const std::string asset = LocalTextRes::Tag + chapter->confile;
    // The listener copies the text out of the resource. That copy is what allows ReleaseRes below
    // before the text has been parsed.
    mResLoader->Add2Load(asset, [load](bool ok, Res& res) {
        load->done = true;
        load->ok = ok;
        if (auto* text = dynamic_cast<LocalTextRes*>(&res)) load->text = text->ResultText;
    });
    mResLoader->LoadAsync();
    const ContentLoad* loading = load.get();
    co_await Eng::Until([loading]() { return loading->done; });
    // Releases the file in the failure case too; whether the load gave a text is judged afterwards
    // in ParseContent.
    mResLoader->ReleaseRes(asset);

    Items items = ParseContent(*chapter, *load);
    // An empty list here means that ParseContent failed and has already shown the popup.
    if (items.empty()) co_return;
    // The source is in place before the walk's first save (the walk saves as soon as its
    // first item has been handed over, which may be within this frame).
    Eng::Ref<UIReadPanel> self(this);
    mAsyncHelper->StartAsync([self]() -> std::optional<AsyncBean> {
        auto* p = self.Get();
        return p ? p->GetAsyncBean() : std::nullopt;
    });
    co_await StartReadingIE(std::move(items), showinfo);
}

// Gives null after reporting the failure to analytics, the log and the player, so the caller only
// has to stop. An absent id and an id unknown to the map end in the same way.
std::shared_ptr<JChapterMap> UIReadPanel::FindChapter(std::optional<int> chapterId) {
    JReadDataMaps* maps = GlobalGameData::MapsReadData();
    std::shared_ptr<JChapterMap> chapter;
    if (maps && chapterId) chapter = maps->ChapterContainer().TryGetData(*chapterId);
    if (!chapter) {
        Ana::OnEvent(EventAna::EVENT_CHAPTERINFO_EMPTY,
                     {{EventAna::PROPERTY_CHAPTERID, chapterId ? std::to_string(*chapterId) : ""}});
        JLog::E("章节信息为空");
        ShowDataError("章节信息");
    }
    return chapter;
}

// Clears the previous chapter's assets, reading mode, weather and background, then shows the
// splash and lowers `finished` until it reports back. If there is no splash panel, `finished`
// stays true and the caller does not wait.
void UIReadPanel::StartSplash(const std::shared_ptr<JChapterMap>& chapter,
                              const std::shared_ptr<bool>& finished) {
    if (mCacheHelper) mCacheHelper->UnloadAllAsset();
    ChangeReadState(eReadingState::Normal);
    ClearWeather(mOpenWeather);
    CheckClearNextBack();
    if (!mPanelChapterSplash) return;
    *finished = false;
    // The flag is lowered before this call: if the splash reports completion at once, its true
    // must not be overwritten afterwards.
    mPanelChapterSplash->ShowSplash([finished]() { *finished = true; }, *chapter, mResLoader.get());
}

// An empty result means failure, and the player has been told by the time it returns. Four cases
// end there: a failed load, an empty file, text that cannot be parsed and a parsed list without
// items.
UIReadPanel::Items UIReadPanel::ParseContent(const JChapterMap& chapter, const ContentLoad& load) {
    if (!load.ok || load.text.empty()) {
        JLog::E("获取内容为空");
        ShowDataError("章节内容");
        return {};
    }
    auto parsed = PackageReader::ParseChapterContent(load.text);
    if (!parsed.ok()) {
        JLog::E("解析章节内容失败 " + chapter.confile + ": " + parsed.error());
        ShowDataError("解析章节内容");
        return {};
    }
    Items items = std::move(parsed.value());
    JLog::I("获取章节内容完毕,路径: " + chapter.confile + ",长度" + std::to_string(items.size()));
    if (items.empty()) {
        JLog::E("内容列表为空");
        ShowDataError("内容数据");
    }
    return items;
}

// Leaves the running chapter for another one, as used by choices and branch points. When the walk
// itself calls it, the walk must end right afterwards, since its place has been taken by the new
// routine.
void UIReadPanel::DoShowStartChapter(int chapterId, std::shared_ptr<JShowinfo> showinfo) {
    StopWalk();
    StartRoutine(ShowChapterInfo(chapterId, std::move(showinfo)));
}

// [SECTION] The walk

Eng::Routine UIReadPanel::StartReadingIE(Items items, std::shared_ptr<JShowinfo> showinfo) {
    // A conid above 0 resumes in the middle: the items before it are cut off, and the first
    // remaining one receives the background, music and weather that the skipped items would have
    // left on screen.
    if (showinfo && showinfo->conid > 0) {
        std::string bgfile, bgmfile;
        eWeatherType skyid = eWeatherType::TYPE_CLEAR;
        items = GetLeftContentsByIndex(&items, showinfo->conid, bgfile, bgmfile, skyid);
        if (!items.empty()) SetShowInfo(*items[0], bgfile, bgmfile, skyid);
    } else if (!items.empty()) {
        // The first item of a chapter has nothing to follow.
        JConInfo& first = *items[0];
        if (first.skyinfo && first.skyinfo->skyid == eWeatherType::TYPE_FOLLOW)
            first.skyinfo->skyid = eWeatherType::TYPE_CLEAR;
        if (first.bginfo && first.bginfo->bgfile == FOLLOW) first.bginfo->bgfile = CLEAR;
    }
    // The cache helper is kept from chapter to chapter and only given the new list. This comes
    // after the items have been cut, so files are cached from the resume position onwards and not
    // from the start of the chapter.
    if (!mCacheHelper)
        mCacheHelper = std::make_unique<ResQFCacheFileHelper>(items, PRELOAD_AHEAD);
    else
        mCacheHelper->InitCacheFiles(items, PRELOAD_AHEAD);
    ChangeNextState(eNextState::STATE_ARROW);

    for (size_t i = 0; i < items.size(); ++i) {
        // Must be lowered before DoContentJob and not after it: an item that has nothing to show
        // raises the trigger inside DoContentJob, and lowering it later would lose that and leave
        // the walk waiting.
        readingTrigger = false;
        // Null on the last item. GetNextContID turns that into 0, which ComeRead uses to recognise
        // a panorama that ended the chapter.
        mNextConInfo = i + 1 < items.size() ? items[i + 1] : nullptr;
        // Marks the item that has nothing on screen before it: ShowEffect then leaves out the
        // transition, and PlayContentRes delays the portraits a little.
        if (i == 0) items[0]->FirstShowCon = true;

        // Replies of the choice just committed, before the next item.
        if (mOptionResult && !mOptionResult->replyconids.empty()) {
            // The background and weather are read before the loop, because DoContentJob makes each
            // reply the new mCurrCont. All replies thus keep the scene of the item that offered
            // the choice.
            int bgid = 0;
            std::optional<eWeatherType> sky;
            const bool hasBg = mCurrCont && mCurrCont->bginfo;
            const bool hasSky = mCurrCont && mCurrCont->skyinfo;
            if (hasBg) bgid = mCurrCont->bginfo->bgid;
            if (hasSky) sky = mCurrCont->skyinfo->skyid;
            // Copied, because mOptionResult can be replaced or emptied by a message while the loop
            // is suspended in one of its waits.
            const std::vector<int> replyIds = mOptionResult->replyconids;
            JReadDataMaps* maps = GlobalGameData::MapsReadData();
            for (int replyId : replyIds) {
                std::shared_ptr<JConInfo> stored =
                    maps ? maps->ReplyConsContainer().TryGetData(replyId) : nullptr;
                if (!stored) continue;
                // A copy: the package's record stays as it was read.
                auto reply = std::make_shared<JConInfo>(*stored);
                if (hasBg) {
                    // Copying the item copies only the pointer to its background record, so that
                    // record is duplicated as well before bgid is written; otherwise the change
                    // would reach the package's data. The weather below is treated the same way.
                    reply->bginfo = reply->bginfo ? std::make_shared<JBginfo>(*reply->bginfo)
                                                  : std::make_shared<JBginfo>();
                    reply->bginfo->bgid = bgid;
                }
                if (hasSky) {
                    reply->skyinfo = reply->skyinfo ? std::make_shared<JSkyinfo>(*reply->skyinfo)
                                                    : std::make_shared<JSkyinfo>();
                    reply->skyinfo->skyid = *sky;
                }
                // A reply without usable role data has no speaker to show, so it is handled as an
                // Aside0 item.
                if (reply->type == eConType::Answer200 && (!reply->roledata || !reply->roledata->IsNotNull()))
                    reply->type = eConType::Aside0;
                co_await DoContentJob(reply);
                mCacheHelper->CacheNextFile();
                co_await Eng::Until([this]() { return readingTrigger; });
                readingTrigger = false;
            }
            if (mOptionResult) mOptionResult->replyconids.clear();
        }

        // A choice that leads into another chapter.
        if (mOptionResult && mOptionResult->showinfo && mOptionResult->showinfo->chapterid > 0) {
            // The choice is cleared before the new chapter starts, or the new walk would find it
            // at its first item and jump again.
            const int chapterId = mOptionResult->showinfo->chapterid;
            mOptionResult = nullptr;
            DoShowStartChapter(chapterId, nullptr);
            co_return;
        }

        co_await DoContentJob(items[i]);
        // Saves once as soon as the first item is current; before DoContentJob has set mCurrCont,
        // GetAsyncBean might still describe the item from before the jump.
        if (i == 0) mAsyncHelper->StartToAsync(false, false);
        mCacheHelper->CacheNextFile();
        co_await Eng::Until([this]() { return readingTrigger; });
    }

    // The chapter's items are used up: every further go-on asks again (a tap after a
    // failed request retries it) until the answer stops this walk.
    while (true) {
        readingTrigger = false;
        AnaReadDuration();
        // A chapter read inside the panorama does not lead to a next chapter: its views are hidden
        // again, the scene gets the clicks back and the event tells it that the text is over.
        if (mPanoramaMode) {
            HideReadByPanorama();
            EventBus::Instance().Send(EventUI::HideReadByPanorama);
        } else {
            GetNextChapterInfo();
            // Drops a go-on raised while the request was being sent, so that one tap does not send
            // two requests.
            readingTrigger = false;
        }
        co_await Eng::Until([this]() { return readingTrigger; });
    }
}

// [SECTION] The resume rule

UIReadPanel::Items UIReadPanel::GetLeftContentsByIndex(const Items* items, int startConid,
                                                       std::string& bgfile, std::string& bgmfile,
                                                       eWeatherType& skyid) {
    bgfile.clear();
    bgmfile.clear();
    skyid = eWeatherType::TYPE_CLEAR;
    if (!items) {
        JLog::E("origin 数组为空");
        return {};
    }
    eWeatherType lastSky = skyid;
    for (size_t i = 0; i < items->size(); ++i) {
        const JConInfo& item = *(*items)[i];
        if (!IsKeepMark(item.bgmfile)) bgmfile = item.bgmfile;
        if (item.bginfo && !IsKeepMark(item.bginfo->bgfile)) bgfile = item.bginfo->bgfile;
        if (item.skyinfo && item.skyinfo->skyid != eWeatherType::TYPE_FOLLOW) {
            skyid = item.skyinfo->skyid;
            lastSky = skyid;
        }
        // Tested after the marks have been read, so the values of the start item itself are
        // included.
        if (item.conid == startConid) {
            JLog::I("读档从第" + std::to_string(i) + "个索引开始。bgm:" + bgmfile + ",bg:" + bgfile +
                    ",skyid:" + WeatherName(lastSky));
            return Items(items->begin() + static_cast<std::ptrdiff_t>(i), items->end());
        }
    }
    JLog::W("找不到con=" + std::to_string(startConid) + "的节点,将返回原内容");
    // An unknown conid, for example after the chapter's content has changed, leads to the whole
    // chapter being read and not to an error.
    return *items;
}

// Fills the gaps of the first item with the collected values, so that a resumed chapter does not
// open on an empty scene. Values the item sets itself win; only missing records, keep marks and
// negative weather values are replaced. This writes into the item record itself.
void UIReadPanel::SetShowInfo(JConInfo& firstItem, const std::string& bgfile, const std::string& bgmfile,
                              eWeatherType skyid) {
    if (IsKeepMark(firstItem.bgmfile)) firstItem.bgmfile = bgmfile;
    if (!firstItem.bginfo) {
        firstItem.bginfo = std::make_shared<JBginfo>();
        firstItem.bginfo->bgfile = bgfile;
    }
    if (IsKeepMark(firstItem.bginfo->bgfile)) firstItem.bginfo->bgfile = bgfile;
    if (!firstItem.skyinfo) {
        firstItem.skyinfo = std::make_shared<JSkyinfo>();
        firstItem.skyinfo->skyid = skyid;
    }
    if (static_cast<int>(firstItem.skyinfo->skyid) < 0) firstItem.skyinfo->skyid = skyid;
}

// [SECTION] One item

Eng::Routine UIReadPanel::DoContentJob(std::shared_ptr<JConInfo> item) {
    if (!item) {
        GoOnAtOnce();
        co_return;
    }
    // A text with split marks is shown as several lines, each with its own wait. The pieces
    // contain no mark any more, so the recursive call takes the normal path below.
    if (IsSplitType(item->type) && FindIgnoreCase(item->cont, SPLIT_MARK, 0) != std::string::npos) {
        const std::vector<std::string> pieces = SplitIgnoreCase(item->cont, SPLIT_MARK);
        for (size_t k = 0; k < pieces.size(); ++k) {
            // Selects the voice that belongs to the piece: with "a{split}b" and two voices, "b" is
            // shown with index 1 and PlayRoleVoices plays the second one.
            mSplitIndex = static_cast<int>(k);
            item->cont = pieces[k];
            // The item's effect runs with its first piece only.
            if (k > 0) item->effect = nullptr;
            co_await DoContentJob(item);
            co_await Eng::Until([this]() { return readingTrigger; });
            readingTrigger = false;
        }
        mSplitIndex = 0;
        // The reader has already gone on from the last piece, but the loop lowered the trigger. It
        // is raised again here so that the outer walk does not demand a second tap for the same
        // item.
        GoOnAtOnce();
        co_return;
    }

    // Set before anything else: UnlockRole sends this item's conid, saving describes it, and late
    // callbacks compare against it to see whether the walk is still here.
    mCurrCont = item;
    UnlockRole(item->roledata);
    // The length is the basis for the waiting time of auto reading in OnTextPlayComplete, and
    // ShowText is what is typed on screen; cont itself stays unconverted so that the item can be
    // shown again.
    item->TextLength = QelUtils::CaculateDilogLength(item->cont);
    item->ShowText = QelUtils::ConverRichText(item->cont);

    switch (item->type) {
        case eConType::Aside0:
        case eConType::Dialogue1:
        case eConType::Answer200: {
            Eng::Ref<UIReadPanel> self(this);
            // The sounds and portraits are passed along as a callback, because ShowDialog may hold
            // them back until a transition lets the new scene appear.
            ShowDialog(item, [self, item]() {
                if (auto* p = self.Get()) p->PlayContentRes(item);
            });
            break;
        }
        case eConType::Image2:
        case eConType::PropImage10:
            if (item->cont.empty()) {
                GoOnAtOnce();
            } else {
                // Auto and fast reading end here, since the reader should close the picture in
                // person. The walk goes on when the picture panel calls ActionComplete.
                ChangeReadState(eReadingState::Normal);
                auto data = std::make_shared<UIPicturePanelData>();
                data->PicUrl = item->cont;
                Eng::Ref<UIReadPanel> self(this);
                data->ActionComplete = [self]() {
                    if (auto* p = self.Get()) p->ShowNext();
                };
                if (!OpenOrSkip(UIPicturePanelData::PanelName, data)) GoOnAtOnce();
            }
            ShowBgAndSky(item);
            break;
        case eConType::Video3:
            if (item->cont.empty()) {
                GoOnAtOnce();
                break;
            } else {
                ChangeReadState(eReadingState::Normal);
                auto data = std::make_shared<UIVideoPanelData>();
                data->VideoUrl = item->cont;
                Eng::Ref<UIReadPanel> self(this);
                data->ActionComplete = [self]() {
                    if (auto* p = self.Get()) p->ShowNext();
                };
                if (!OpenOrSkip(UIVideoPanelData::PanelName, data)) GoOnAtOnce();
                // Takes away the old background so that it does not show up again when the video
                // closes.
                CheckClearNextBack();
            }
            break;
        case eConType::ChapterSplash:
            ShowBgAndSky(item);
            co_await Eng::NextFrame();
            if (mPanelChapterSplash && mCurrChapterInfo)
                mPanelChapterSplash->ShowSplash(nullptr, *mCurrChapterInfo, mResLoader.get());
            PlayContentRes(item);
            break;
        case eConType::Door:
        case eConType::WoodGame: {
            ChangeReadState(eReadingState::Normal);
            ShowBgAndSky(item);
            PlayContentRes(item);
            // Nothing in this branch goes on after a successful opening: the walk stays on this
            // item until a go-on such as UINextCont arrives from outside.
            bool opened = false;
            if (item->type == eConType::Door) {
                auto data = std::make_shared<UIDoorPanelData>();
                data->ContExtInfo = item->extinfo;
                opened = OpenOrSkip(UIDoorPanelData::PanelName, data);
            } else {
                opened = OpenOrSkip(UIWood123PanelName::PanelName, nullptr);
            }
            ClearWeather(mOpenWeather);
            CheckClearNextBack();
            if (!opened) GoOnAtOnce();
            break;
        }
        case eConType::RunGame: {
            ChangeReadState(eReadingState::Normal);
            Eng::Ref<UIReadPanel> self(this);
            // Everything that changes the scene is gathered here and runs while the curtain is
            // closed, so the reader does not see the weather and background disappear.
            auto whenBlack = [self, item]() {
                auto* p = self.Get();
                if (!p) return;
                p->PlayContentRes(item);
                auto data = std::make_shared<UIRunGamePanelData>();
                data->conExtInfo = item->extinfo;
                const bool opened = p->OpenOrSkip(UIRunGamePanelData::PanelName, data);
                p->ClearWeather(p->mOpenWeather);
                p->CheckClearNextBack();
                // Only while the walk still waits on this item: a late curtain must not
                // skip what came meanwhile (a choice).
                if (!opened && p->mCurrCont == item) p->GoOnAtOnce();
            };
            ShowTransition(whenBlack, eTranType::Black, false);
            // Without a curtain there is nothing to wait for.
            if (!UIManager::IsOpen(UITransitionPanelData::PanelName)) whenBlack();
            break;
        }
        case eConType::Panorama: {
            ChangeReadState(eReadingState::Normal);
            // Without a positive scene id there is nothing to load, so the item is skipped before
            // any curtain is drawn.
            if (item->extinfo && item->extinfo->sceneid > 0) {
                Eng::Ref<UIReadPanel> self(this);
                auto whenBlack = [self, item]() {
                    auto* p = self.Get();
                    if (!p) return;
                    // The curtain stays closed until the scene reports that it has loaded; only
                    // then is it lifted and the old background removed.
                    p->ShowPanorama(item, [self]() {
                        MsgCenter::Instance().SendMsg(EventUI::HideTransition);
                        if (auto* q = self.Get()) q->CheckClearNextBack();
                    });
                    p->ClearWeather(p->mOpenWeather);
                };
                ShowTransition(whenBlack, eTranType::Black, true);
                if (!UIManager::IsOpen(UITransitionPanelData::PanelName)) whenBlack();
            } else {
                JLog::E("是全景，但是没有sceneid，跳过");
                GoOnAtOnce();
            }
            break;
        }
        case eConType::BranchPoint100:
            // Goes on when the server has answered, either into the branch chapter or to the next
            // item.
            DOCheckBranch(item);
            break;
        case eConType::ChangeCharacter101:
        case eConType::RecoverCharacter102:
            DOReplaceRoleName(item);
            break;
        default:
            // Item kinds this walk does not know are passed over, so newer content does not stop
            // the chapter.
            GoOnAtOnce();
            break;
    }
}

// [SECTION] Text items and the effect gate

void UIReadPanel::ShowDialog(std::shared_ptr<JConInfo> item, std::function<void()> actionPlayRes) {
    // Set before the text is typed: from now on a tap can complete the typing, but SendNext
    // ignores a go-on, so the choice cannot be skipped.
    if (item->HasOption()) ChangeNextState(eNextState::STATE_WAIT);

    if (mCurrChapterInfo && mCurrChapterInfo->stype == eBranchType::Wechat) {
        ChangeReadState(eReadingState::Normal);
        // In a chat chapter the phone stays open from line to line: the first message opens it
        // with the item as its data, later ones are added to the open screen.
        Eng::UIPanel* phone = UIManager::GetPanel(UIPhonePanelData::PanelName);
        bool shown = false;
        if (!phone) {
            auto data = std::make_shared<UIPhonePanelData>();
            data->ChapterMap = mCurrChapterInfo;
            data->Mode = ePhoneMode::Wechat;
            data->ConInfo = item;
            shown = OpenOrSkip(UIPhonePanelData::PanelName, data);
        } else if (auto* screen = dynamic_cast<IPhonePanel*>(phone)) {
            screen->ShowWechat(item);
            shown = true;
        } else {
            JLog::E(std::string("面板 ") + UIPhonePanelData::PanelName + " 不能显示消息，跳过");
        }
        if (actionPlayRes) actionPlayRes();
        SetPanelContActive(false);
        // Without a phone screen nobody would signal going on.
        if (!shown) GoOnAtOnce();
        return;
    }

    const bool call = item->extinfo && item->extinfo->phonetype == 1;
    // A line that is not part of a call closes the phone left over from an earlier one;
    // consecutive call lines keep it open.
    if (!call) {
        if (UIManager::IsOpen(UIPhonePanelData::PanelName)) UIManager::Close(UIPhonePanelData::PanelName);
    } else if (!UIManager::IsOpen(UIPhonePanelData::PanelName)) {
        auto data = std::make_shared<UIPhonePanelData>();
        data->ChapterMap = mCurrChapterInfo;
        data->Mode = ePhoneMode::Call;
        data->ConInfo = item;
        OpenOrSkip(UIPhonePanelData::PanelName, data);
    }

    // Has to come before the typing callback, which asks IsDisplay to find out whether this line
    // belongs on the white or black screen.
    if (mPanelWBEffect) mPanelWBEffect->ShowEffect(item);

    Eng::Ref<UIReadPanel> self(this);
    auto actionShowBack = [self, item, actionPlayRes]() {
        auto* p = self.Get();
        if (!p) return;
        p->ShowBgAndSky(item);
        if (actionPlayRes) actionPlayRes();
    };
    auto actionNext = [self, item]() {
        auto* p = self.Get();
        if (!p) return;
        const float duration = PanelCont::GetPlayDuration(*item);
        auto done = [self, item]() {
            if (auto* q = self.Get()) q->OnTextPlayComplete(item);
        };
        const std::string bg = item->bginfo ? item->bginfo->bgfile : "";
        // The text screen must be displayed and the item must also have the background "black",
        // "white" or "follow". An item that brings a picture of its own gets the normal text box.
        if (p->mPanelWBEffect && p->mPanelWBEffect->IsDisplay() &&
            (bg == "black" || bg == "white" || bg == FOLLOW)) {
            TypewriterText* text = p->mPanelWBEffect->ShowText(item->ShowText, duration);
            p->SetPanelContActive(false);
            // ShowText may give no text object; the line then counts as finished at once, so that
            // choices and auto reading still follow.
            if (text)
                text->OnComplete(done);
            else
                done();
        } else if (item->ShowText.empty()) {
            // An empty line types nothing, and the text box would never report it done.
            p->SetPanelContActive(false);
            done();
        } else if (p->mPanelCont) {
            p->mPanelCont->ShowCont(*item, duration, done);
        } else {
            done();
        }
    };
    ShowEffect(item, actionShowBack, actionNext);
}

// Decides when the scene changes and when the typing starts. With a transition both wait for its
// signal; with a white, black or open-eye add-on the scene changes at once and only the typing
// waits; otherwise both happen immediately. Fast reading leaves out transitions and add-ons
// altogether.
void UIReadPanel::ShowEffect(std::shared_ptr<JConInfo> item, std::function<void()> actionShowBack,
                             std::function<void()> actionNext) {
    // The line is typed once per item, whichever of the effects lets it go first: the
    // film bars let it go as they slide in, and so does the gate itself.
    auto typed = std::make_shared<bool>(false);
    auto next = [typed, actionNext]() {
        if (*typed) return;
        *typed = true;
        if (actionNext) actionNext();
    };
    const bool fast = mReadState == eReadingState::Fast;
    const std::vector<eAddonType> addons = item->effect ? item->effect->addon : std::vector<eAddonType>{};
    const bool openEye = std::find(addons.begin(), addons.end(), eAddonType::TYPE_OPEN_EYE) != addons.end();

    bool transition = false;
    // A transition needs an old picture to lead away from, so the first item has none. The
    // open-eye add-on also suppresses it, being an opening of the scene itself.
    if (item->effect && static_cast<int>(item->effect->over) >= 1 && !fast && !openEye &&
        !item->FirstShowCon) {
        transition = true;
        MsgUIEffect msg;
        msg.Type = item->effect->over;
        msg.TypeTo = item->effect->overto;
        msg.CanNextAction = [actionShowBack, next]() {
            if (actionShowBack) actionShowBack();
            next();
        };
        if (mPanelEffect) {
            mPanelEffect->ShowEffect(msg);
        } else {
            // Without the effect panel nobody would give the signal, so it is given here and the
            // line appears without a transition.
            msg.CanNextAction();
        }
    }

    bool addonContinues = false;
    if (!addons.empty() && !fast) {
        bool movie = false;
        for (eAddonType addon : addons) {
            switch (addon) {
                case eAddonType::TYPE_SHAKRE: {
                    // The tween runs on after this method returns and may outlast the panel, so it
                    // holds a reference to the node and tests it at each step.
                    Eng::Ref<Eng::Node> shaken(node());
                    Eng::Tween::Shake(
                        [shaken]() { return shaken ? shaken->Transform().LocalPosition() : Eng::Vec3{}; },
                        [shaken](Eng::Vec3 v) {
                            if (shaken) shaken->Transform().SetLocalPosition(v);
                        },
                        1.0f, 2.0f, 20, 90.0f, false, false);
                    break;
                }
                case eAddonType::TYPE_WHITE_SHAKE:
                case eAddonType::TYPE_BLACK_SHAKE:
                case eAddonType::TYPE_OPEN_EYE: {
                    MsgUIEffect msg;
                    msg.AddOnType = addon;
                    msg.CanNextAction = next;
                    // Hands the start of the typing over to the add-on, so the gate's own call at
                    // the end of this method is left out.
                    addonContinues = true;
                    if (mPanelEffectAddon)
                        mPanelEffectAddon->ShowEffect(msg);
                    else
                        next();
                    break;
                }
                case eAddonType::TypeMovie:
                    movie = true;
                    break;
                default:
                    break;
            }
        }
        // Handled after the loop so that the bars are shown once and are hidden whenever the list
        // does not contain them, wherever the entry stands. Bars from an earlier item thus stay
        // only as long as each item asks for them.
        if (movie) {
            MsgUIEffect msg;
            msg.AddOnType = eAddonType::TypeMovie;
            msg.CanNextAction = next;
            if (mPanelBackEffect) mPanelBackEffect->ShowEffect(msg);
        } else if (mPanelBackEffect) {
            mPanelBackEffect->HideEffect();
        }
    } else if (mPanelBackEffect) {
        mPanelBackEffect->HideEffect();
    }

    // The transition's signal runs both callbacks. Going on here would change the background while
    // the old scene is still in full view.
    if (transition) return;
    if (actionShowBack) actionShowBack();
    if (!addonContinues) next();
}

// [SECTION] Sounds and roles

void UIReadPanel::PlayContentRes(std::shared_ptr<JConInfo> item) {
    if (!IsKeepMark(item->bgmfile)) {
        if (item->bgmfile == CLEAR) {
            QelAudioUtils::Instance().StopMusic();
        } else if (mCacheHelper) {
            mCacheHelper->TryGetAudio(item->bgmfile, [](std::shared_ptr<Eng::AudioClip> clip) {
                if (clip) QelAudioUtils::Instance().PlayMusic(clip, true);
            });
        }
    }
    // Runs before the item's own sounds are started, or it would silence them as well.
    if (item->extinfo && item->extinfo->stop == 1) Eng::Audio::StopAllSounds();
    // In fast reading the lines go by too quickly for voices and sounds, so the running voice is
    // cut off. Music and portraits are still updated, to be right when fast reading ends.
    if (mReadState == eReadingState::Fast) {
        Eng::Audio::StopVoice();
    } else {
        PlayRoleVoices(item);
        if (mCacheHelper)
            for (const std::string& sound : item->sounds) {
                if (sound.empty()) continue;
                mCacheHelper->TryGetAudio(sound, [](std::shared_ptr<Eng::AudioClip> clip) {
                    if (clip) Eng::Audio::PlaySound(clip);
                });
            }
    }
    if (item->type == eConType::ChangeCharacter101 || item->type == eConType::RecoverCharacter102) return;
    if (!item->roledata || !item->roledata->IsNotNull()) return;

    ResQFCacheFileHelper* cache = mCacheHelper.get();
    Eng::Ref<UIReadPanel> self(this);
    // Stored in the item's role records, which can live longer than the panel, so the panel and
    // its cache are looked up again at each request and null is given when either is gone.
    auto source = [self](const std::string& assetName) -> std::shared_ptr<void> {
        auto* p = self.Get();
        if (!p || !p->mCacheHelper) return nullptr;
        return p->mCacheHelper->TryGetSpine(assetName);
    };
    (void)cache;
    if (item->roledata->say) item->roledata->say->FuncTargetSpine = source;
    for (auto& to : item->roledata->to)
        if (to) to->FuncTargetSpine = source;
    if (item->FirstShowCon) {
        // The delay applies to the first item only. The panel is looked up again when it expires,
        // as it may have closed meanwhile.
        Eng::Tween::DelayedCall(FIRST_SPINE_DELAY, [self, item]() {
            if (auto* p = self.Get(); p && p->mPanelSpine) p->mPanelSpine->ShowSpine(item);
        });
    } else if (mPanelSpine) {
        mPanelSpine->ShowSpine(item);
    }
}

// Plays the voice for the current piece of text. The old voice is stopped before any test, so a
// line without a voice does not keep the previous speaker talking.
void UIReadPanel::PlayRoleVoices(std::shared_ptr<JConInfo> item) {
    Eng::Audio::StopVoice();
    // Items may have fewer voices than text pieces; a piece beyond the end of the list stays
    // silent.
    if (mSplitIndex < 0 || mSplitIndex >= static_cast<int>(item->voices.size())) return;
    const std::string voice = item->voices[static_cast<size_t>(mSplitIndex)];
    if (voice.empty() || !mCacheHelper) return;
    JLog::I("播放语音:" + voice);
    Eng::Ref<UIReadPanel> self(this);
    mCacheHelper->TryGetAudio(voice, [self, item](std::shared_ptr<Eng::AudioClip> clip) {
        if (!clip || !self) return;
        // The end of the voice closes the speaker's mouth and, in auto reading, moves on.
        // OnTextPlayComplete therefore sets no timer for items with voices, so that the line is
        // not cut off in the middle of a sentence.
        Eng::Audio::PlayVoice(clip, [self, item]() {
            auto* p = self.Get();
            if (!p) return;
            if (p->mPanelSpine && item->roledata && item->roledata->say)
                p->mPanelSpine->SetSpineStopSay(item->roledata->say->roleid, item->roledata->say->emoji);
            if (mReadState == eReadingState::Auto) p->SendNext();
        });
    });
}

// Runs when a line has been typed completely or been cut short. A choice comes first: showing it
// sets the mode to Normal, so neither of the automatic go-ons below applies to that item.
void UIReadPanel::OnTextPlayComplete(std::shared_ptr<JConInfo> item) {
    if (item->HasOption()) StartShowOption(item);
    if (mReadState == eReadingState::Auto && item->voices.empty())
        StartDelayedNext((static_cast<float>(item->TextLength) / 10.0f + 1.0f) * 0.7f);
    if (mReadState == eReadingState::Fast) SendNext();
}

// [SECTION] Going on

void UIReadPanel::ShowNext() {
    ChangeNextState(eNextState::STATE_ARROW);
    readingTrigger = true;
}

bool UIReadPanel::IsTyping() const {
    return (mPanelCont && mPanelCont->IsPlaying()) || (mPanelWBEffect && mPanelWBEffect->Showing());
}

// Taps count in Normal mode only. While text is being typed they pass at once, so the line can be
// completed without delay; otherwise a tap too soon after the last accepted one is dropped, so a
// double tap does not skip a line.
void UIReadPanel::OnNextClick() {
    const float now = Eng::Time::realTime();
    if (!IsTyping() && now - mClickTime < TAP_DEBOUNCE) return;
    if (mReadState != eReadingState::Normal) return;
    DoBtnDialogClick();
    mClickTime = now;
}

// The first tap completes the line and the next one goes on. The automatic go-on is cancelled
// beforehand, since it would otherwise fire shortly after the tap and skip the following item.
void UIReadPanel::DoBtnDialogClick() {
    CancelDelayedNext();
    if (mPanelCont && mPanelCont->IsPlaying()) {
        mPanelCont->DOPlayDone();
    } else if (mPanelWBEffect && mPanelWBEffect->Showing()) {
        mPanelWBEffect->ShowDone();
    } else {
        SendNext();
    }
}

// The single place where a request to go on is measured against mNextState. STATE_WAIT swallows
// it, and the walk then moves only through DOShowCommitOption or one of the direct calls.
// STATE_REPEAT shows the current item once more without moving the walk.
void UIReadPanel::SendNext() {
    switch (mNextState) {
        case eNextState::STATE_REPEAT:
            StartRoutine(DoContentJob(mCurrCont));
            break;
        case eNextState::STATE_WAIT:
            break;
        case eNextState::STATE_ARROW:
            ChangeNextState(eNextState::STATE_ARROW);
            readingTrigger = true;
            break;
    }
}

// Waiting for a choice also locks the two toggles and ends auto and fast reading. Returning to
// STATE_ARROW unlocks the toggles but does not restore the earlier mode; the reader switches it on
// again.
void UIReadPanel::ChangeNextState(eNextState state) {
    mNextState = state;
    switch (state) {
        case eNextState::STATE_ARROW:
            if (mTgAuto) mTgAuto->interactable = true;
            if (mTgFast) mTgFast->interactable = true;
            break;
        case eNextState::STATE_WAIT:
            if (mTgAuto) mTgAuto->interactable = false;
            if (mTgFast) mTgFast->interactable = false;
            ChangeReadState(eReadingState::Normal);
            break;
        case eNextState::STATE_REPEAT:
            ChangeReadState(eReadingState::Normal);
            break;
    }
}

// Keeps mReadState and the two toggles in step. Because switching a toggle off calls this method
// again, the nested call may already have set Normal; the comparison below then finds no change
// and does nothing more.
void UIReadPanel::ChangeReadState(eReadingState state) {
    if (state == eReadingState::Normal) {
        // Switching a toggle off runs its handler, which asks for Normal again.
        if (mTgAuto && mTgAuto->IsOn()) mTgAuto->SetIsOn(false);
        if (mTgFast && mTgFast->IsOn()) mTgFast->SetIsOn(false);
    }
    if (state == eReadingState::Auto) CancelDelayedNext();
    if (state != mReadState) {
        mReadState = state;
        // Gets reading moving as soon as the mode is switched on: a line being typed is completed,
        // a finished one is left. Without it, auto reading would wait for one more tap on a line
        // that is already complete.
        if (state == eReadingState::Auto || state == eReadingState::Fast) DoBtnDialogClick();
    }
}

void UIReadPanel::OnToggleAuto(bool on) {
    ChangeReadState(on ? eReadingState::Auto : eReadingState::Normal);
}

void UIReadPanel::OnToggleFast(bool on) {
    ChangeReadState(on ? eReadingState::Fast : eReadingState::Normal);
}

void UIReadPanel::CancelDelayedNext() {
    if (mDelayedNext.Valid()) Routines().Stop(mDelayedNext);
    mDelayedNext = {};
}

// Cancels the previous timer first, so at most one go-on is pending at a time.
void UIReadPanel::StartDelayedNext(float seconds) {
    CancelDelayedNext();
    // The values are passed as parameters because a coroutine keeps copies of those in its frame.
    // Captures would belong to the lambda object, which is destroyed at the end of this statement,
    // long before the wait is over.
    mDelayedNext = Routines().Start([](UIReadPanel* self, float wait) -> Eng::Routine {
        co_await Eng::Wait(wait);
        // Emptied before going on, so that a later cancel does not refer to this routine, which is
        // about to end.
        self->mDelayedNext = {};
        self->SendNext();
    }(this, seconds));
}

// [SECTION] Choices

void UIReadPanel::StartShowOption(std::shared_ptr<JConInfo> item) {
    ChangeReadState(eReadingState::Normal);
    if (!mPanelReadOption) return;
    auto option = std::make_shared<MsgUIOption>(item, mCurrChapterInfo ? mCurrChapterInfo->chapterid : 0);
    mPanelReadOption->ShowOption(option, mResLoader.get());
}

// Keeps the result for the walk, which plays its replies or follows its chapter before showing the
// next item. The result must be in place before readingTrigger is raised. A null or empty result
// is dropped, and the walk simply continues.
void UIReadPanel::DOShowCommitOption(std::shared_ptr<JOptionResult> result) {
    mOptionResult = result;
    const int count = SPUtils::GetInt(SP_OPTION, 0);
    // Compared before the count is raised and tested for equality, so the achievement message is
    // sent on one commit and not on every later one.
    if (count == OPTION_ACH_COUNT) {
        UIMsg ach(EventUI::SteamUnlockAch, std::string(OPTION_ACH_KEY));
        MsgCenter::Instance().SendMsg(ach);
    }
    SPUtils::SetInt(SP_OPTION, count + 1);
    mAsyncHelper->StartStartToAsyncDelay(1.0f, false);
    if (!result || result->isNull()) mOptionResult = nullptr;
    ChangeNextState(eNextState::STATE_ARROW);
    readingTrigger = true;
}

// [SECTION] Roles and branches

void UIReadPanel::UnlockRole(const std::shared_ptr<JRoledata>& roledata) {
    if (!roledata) return;
    std::vector<int> ids;
    if (roledata->say) ids.push_back(roledata->say->roleid);
    for (const auto& to : roledata->to)
        if (to) ids.push_back(to->roleid);
    std::erase_if(ids, [this](int id) {
        return std::find(mUnlockRoleIDList.begin(), mUnlockRoleIDList.end(), id) != mUnlockRoleIDList.end();
    });
    if (ids.empty()) return;
    const int conid = mCurrCont ? mCurrCont->conid : 0;
    const int chapterid = mCurrChapterInfo ? mCurrChapterInfo->chapterid : 0;
    // The setup function captures by reference and so relies on Request running it before
    // returning. The callbacks set inside it run later and capture only what is still valid then.
    Request(Api::CMD_UNLOCK_ROLE, [&](MsgNetHttp& msg) {
        msg.AddBussionInfo("roleids", JoinInts(ids));
        msg.AddBussionInfo("conid", conid);
        msg.AddBussionInfo("chapterid", chapterid);
        msg.SetAutoRetry(3);
        // Only roles the server confirms are added. After a failure the list is unchanged, so the
        // next item with the same role asks again.
        msg.SetActionSuc<std::vector<int>>([this](std::shared_ptr<std::vector<int>> unlocked) {
            for (int id : *unlocked)
                if (std::find(mUnlockRoleIDList.begin(), mUnlockRoleIDList.end(), id) ==
                    mUnlockRoleIDList.end())
                    mUnlockRoleIDList.push_back(id);
        });
    });
}

void UIReadPanel::DOCheckBranch(std::shared_ptr<JConInfo> item) {
    // Hidden while the server is being asked, so that a tap cannot carry the walk past the branch
    // point; the finish callback brings it back.
    if (mBtnNext) mBtnNext->node()->SetActive(false);
    const int chapterid = mCurrChapterInfo ? mCurrChapterInfo->chapterid : 0;
    Request(Api::CMD_BRANCH_CHECK, [&](MsgNetHttp& msg) {
        msg.AddBussionInfo("chapterid", chapterid);
        msg.AddBussionInfo("conid", item->conid);
        msg.SetActionSuc<JStartRead>(
            [this](std::shared_ptr<JStartRead> answer) {
                JLog::I("检查支线返回:" + (answer ? RecordJson::ToJson(*answer) : std::string("null")));
                // Only a positive chapter id leads into a branch. A null answer or one without a
                // chapter means that no branch applies, and the current chapter continues.
                if (answer && answer->showinfo && answer->showinfo->chapterid > 0)
                    DoShowStartChapter(answer->showinfo->chapterid, nullptr);
                else
                    GoOnAtOnce();
            },
            false);
        msg.SetActionFail([this](int code, const std::string& message) {
            JLog::E("支线检查失败:" + message);
            GoOnAtOnce();
        });
        msg.SetActionFinish([this]() {
            if (mBtnNext) mBtnNext->node()->SetActive(true);
        });
    });
}

void UIReadPanel::DOReplaceRoleName(std::shared_ptr<JConInfo> item) {
    const int chapterid = mCurrChapterInfo ? mCurrChapterInfo->chapterid : 0;
    Request(Api::CMD_ROLE_CHECK, [&](MsgNetHttp& msg) {
        msg.AddBussionInfo("chapterid", chapterid);
        msg.AddBussionInfo("type", static_cast<int>(item->type));
        msg.AddBussionInfo("roleid", item->roleid);
        msg.AddBussionInfo("conid", item->conid);
        msg.SetAutoRetry(3);
        msg.SetActionSuc<std::vector<std::shared_ptr<JRoleName>>>(
            [](std::shared_ptr<std::vector<std::shared_ptr<JRoleName>>> names) {
                auto user = GlobalGameData::UserData();
                // Role names can arrive before any user data has been set; a new record is created
                // then so that the names are not lost.
                if (!user) {
                    user = std::make_shared<JUserData>();
                    GlobalGameData::SetUserData(user);
                }
                user->openroles = *names;
            });
        msg.SetActionFail([](int code, const std::string& message) { ShowToast(message); });
        // Going on is tied to the finish callback and not to success, so that a failed rename
        // shows its message without holding up the chapter.
        msg.SetActionFinish([this]() { GoOnAtOnce(); });
    });
}

// [SECTION] Backgrounds and weather

void UIReadPanel::ShowBgAndSky(std::shared_ptr<JConInfo> item) {
    HandlerBackScene(item);
    HandlerWeather(item);
}

// HandlerBackScene, HandlerWeather and the rest of the background and weather code are in
// UIReadPanelBack.cpp.

// [SECTION] Panorama mode

void UIReadPanel::ShowPanorama(std::shared_ptr<JConInfo> item, std::function<void()> loadDone) {
    // Comes first because it records the chapter and the following item as the place to return to;
    // chapters read inside the panorama will change both mCurrChapterInfo and mNextConInfo.
    SetPanoramaMode(true);
    // Makes the body fully transparent so that the scene in the background layer can be seen;
    // ComeRead and the failure path below restore the opaque black.
    if (ShowBody) ShowBody->SetColor(Eng::Color{0, 0, 0, 0});
    Eng::PanelManager* manager = UIManager::Manager();
    Eng::Node* layer = manager ? manager->Root().Layer(Eng::UILayer::Background) : nullptr;
    IPanoramaGameRoot* root = nullptr;
    if (layer) {
        auto made = Eng::TemplateLibrary::Instance().Instantiate(IPanoramaGameRoot::TemplateName, layer);
        if (made.ok()) {
            // The panel owns this node from here on and destroys it in ComeRead, in OnDestory, or
            // just below when it has no usable root component.
            mPanoramaRoot = made.value();
            root = mPanoramaRoot->GetComponentInChildren<IPanoramaGameRoot>(true);
        }
    }
    if (!root) {
        // Reading must not lock on a missing scene: leave panorama mode, lift the curtain,
        // go on with the next item.
        JLog::E(std::string("无法打开全景场景 ") + IPanoramaGameRoot::TemplateName + "，跳过");
        if (mPanoramaRoot) mPanoramaRoot->Destroy();
        mPanoramaRoot = nullptr;
        if (ShowBody) ShowBody->SetColor(Eng::Color{0, 0, 0, 1});
        SetPanoramaMode(false);
        MsgCenter::Instance().SendMsg(EventUI::HideTransition);
        if (mCurrCont == item) GoOnAtOnce();
        return;
    }
    root->ShowPanel(item->extinfo ? item->extinfo->sceneid : 0, std::move(loadDone));
}

void UIReadPanel::SetPanoramaMode(bool on) {
    const bool changed = on != mPanoramaMode;
    mPanoramaMode = on;
    // Switching on twice must not overwrite the stored place to return to. Switching off is let
    // through even without a change, because Start uses it to put the views into their normal
    // state.
    if (!changed && on) return;
    auto setActive = [](Eng::Node* n, bool active) {
        if (n) n->SetActive(active);
    };
    if (on) {
        mPanoramaChapterId = mCurrChapterInfo ? mCurrChapterInfo->chapterid : 0;
        mPanoramaConId = GetNextContID();
        HideReadByPanorama();
    } else {
        SetSceneBehindShown(false);
        setActive(mBtnNext ? mBtnNext->node() : nullptr, true);
        setActive(mVideoBack, true);
        setActive(PanelBack, true);
        setActive(PanelSky, true);
        setActive(PanelTopControl, true);
        setActive(mPanelReadSetting ? mPanelReadSetting->node() : nullptr, true);
    }
}

void UIReadPanel::SetSceneBehindShown(bool shown) {
    // The panorama root lies under the background layer: the panel's own backdrop would
    // hide it, and its full-screen parts would take the clicks meant for its props.
    if (auto* backdrop = node()->GetComponent<Eng::Image>()) backdrop->SetEnabled(!shown);
    if (auto* group = node()->GetComponent<Eng::CanvasGroup>()) group->blocksRaycasts = !shown;
}

// Hides the reading views and gives the clicks to the scene. It runs when the panorama is entered
// and again each time a chapter read inside it has ended.
void UIReadPanel::HideReadByPanorama() {
    auto setActive = [](Eng::Node* n, bool active) {
        if (n) n->SetActive(active);
    };
    SetSceneBehindShown(true);
    SetPanelContActive(false);
    setActive(mBtnNext ? mBtnNext->node() : nullptr, false);
    setActive(mVideoBack, false);
    setActive(PanelBack, false);
    setActive(PanelSky, false);
    setActive(PanelTopControl, false);
    setActive(mPanelReadSetting ? mPanelReadSetting->node() : nullptr, false);
    if (mPanelSpine) mPanelSpine->RemoveAllSpine();
    if (mPanelWBEffect) mPanelWBEffect->HideEffect();
}

// Reads a chapter on top of the scene, started for instance from one of its props. The jump is
// made without saving, so the stored position stays at the place before the panorama.
void UIReadPanel::ShowReadByPanorama(int chapterId) {
    // The chapter's text box takes the taps; the scene stays visible behind it.
    if (auto* group = node()->GetComponent<Eng::CanvasGroup>()) group->blocksRaycasts = true;
    JumpCont(JumpInfo{chapterId, 0, false});
    // Only the next button is brought back out of the views hidden by HideReadByPanorama;
    // background and sky stay hidden, or they would cover the scene.
    if (mBtnNext) mBtnNext->node()->SetActive(true);
}

// Removes the scene and resumes after the panorama item. If the panorama was conid 10 and 11
// follows, the jump goes to 11, and the resume rule rebuilds background, music and weather from
// the items up to there.
void UIReadPanel::ComeRead() {
    if (mPanoramaRoot) mPanoramaRoot->Destroy();
    mPanoramaRoot = nullptr;
    if (ShowBody) ShowBody->SetColor(Eng::Color{0, 0, 0, 1});
    SetPanoramaMode(false);
    if (mPanoramaConId == 0) {
        // The panorama was the chapter's last item: resuming at item 0 would replay the
        // chapter from its start, so the chapter ends here instead.
        mIsJump = false;
        StopWalk();
        StartRoutine(EndChapterWalk());
        return;
    }
    JumpCont(JumpInfo{mPanoramaChapterId, mPanoramaConId, true});
    mIsJump = false;
}

Eng::Routine UIReadPanel::EndChapterWalk() {
    // As at the end of a walk: every further go-on asks again until the answer (or a
    // jump) stops this routine.
    while (true) {
        readingTrigger = false;
        AnaReadDuration();
        GetNextChapterInfo();
        readingTrigger = false;
        co_await Eng::Until([this]() { return readingTrigger; });
    }
}

// [SECTION] Chapter end

void UIReadPanel::GetNextChapterInfo() {
    ReqNextChapter req;
    req.chapterid = mCurrChapterInfo ? mCurrChapterInfo->chapterid : 0;
    JLog::I("请求下一章接口：" + std::to_string(req.chapterid) + "," + req.time);
    const int chapterid = req.chapterid;
    // The value at the time of sending. JumpCont raises mJumpEpoch, so an answer that arrives
    // after a jump no longer matches and is ignored.
    const int epoch = mJumpEpoch;
    Request(Api::NextChapter, [&](MsgNetHttp& msg) {
        msg.AddEncrypData(req);
        msg.SetActionSuc<JStartRead>([this, epoch](std::shared_ptr<JStartRead> answer) {
            // A jump since the request was sent has taken the walk elsewhere.
            if (epoch != mJumpEpoch) return;
            DOShowNextChapterInfo(answer);
        });
        msg.SetActionFail([chapterid](int code, const std::string& message) {
            Ana::OnEvent(EventAna::EVENT_NEXT_CHATPTER_ERROR,
                         {{EventAna::PROPERTY_MSG, message}, {EventAna::PROPERTY_CHAPTERID, chapterid}});
            ShowToast(std::to_string(code) + ":" + message);
        });
    });
}

// Three outcomes: resulttype 1 goes to the given chapter without an ad, any other positive chapter
// id may first require an ad, and no chapter at all means the story has ended. The walk is stopped
// first, since its closing loop would otherwise ask for the next chapter again.
void UIReadPanel::DOShowNextChapterInfo(std::shared_ptr<JStartRead> answer) {
    StopWalk();
    if (answer && answer->showinfo && answer->showinfo->chapterid > 0) {
        const int chapterId = answer->showinfo->chapterid;
        std::shared_ptr<JShowinfo> showinfo = answer->showinfo;
        if (answer->resulttype == 1) {
            JLog::I("跳出支线");
            StartRoutine(ShowChapterInfo(chapterId, showinfo));
            return;
        }
        JLog::I("下一个大章节");
        if (CheckShowAd(chapterId)) {
            Eng::Ref<UIReadPanel> self(this);
            ReadyPlayAd(std::to_string(chapterId), [self, chapterId, showinfo]() {
                auto* p = self.Get();
                if (!p) return;
                // The ad took its time and something else may have started a routine meanwhile, so
                // the panel is cleared once more before the chapter begins.
                p->StopWalk();
                p->StartRoutine(p->ShowChapterInfo(chapterId, showinfo));
                // Recorded only after the ad has succeeded, so a failed or interrupted ad is asked
                // for again the next time.
                SaveAdChapter(chapterId);
            });
            return;
        }
        StartRoutine(ShowChapterInfo(chapterId, showinfo));
        return;
    }

    const eFinishType finish = answer ? answer->finishtype : eFinishType::None;
    const std::string name = EventAna::EndingMsg(static_cast<int>(finish));
    Ana::OnEvent(
        EventAna::EVENT_ENDING,
        {{EventAna::PROPERTY_CHAPTERID, mCurrChapterInfo ? std::to_string(mCurrChapterInfo->chapterid) : ""},
         {EventAna::PROPERTY_MSG, name}});
    if (mCurrChapterInfo && mCurrChapterInfo->extdata) {
        const JChapterMapExt& ext = *mCurrChapterInfo->extdata;
        if (!ext.achKey.empty()) {
            JLog::I("成就启动");
            UIMsg ach(EventUI::SteamUnlockAch, ext.achKey);
            MsgCenter::Instance().SendMsg(ach);
        }
        if (ext.quick == 1) {
            JLog::I("解锁快进功能");
            auto settings = SPUtils::GetSettingInfo();
            settings->OpenQuick = true;
            settings->Save();
        }
    }
    if (answer) ShowToast(answer->finishintro);
    JLog::I("完结：" + FinishTypeName(finish));
    ChangeReadState(eReadingState::Normal);
    // The same order as in ShowDataError: closing stops the music, so the home screen must come
    // afterwards to start its own.
    Close();
    ShowHomePanel();
}

// [SECTION] Ads

bool UIReadPanel::CheckShowAd(int chapterId) {
    const std::string stored = SPUtils::GetString(SP_AD_CHAPTER, "");
    bool need = stored.empty();
    if (!need) {
        need = true;
        for (const std::string& entry : SplitIgnoreCase(stored, ","))
            if (entry == std::to_string(chapterId)) need = false;
    }
    JLog::I((need ? "需要进入广告：" : "无须进入广告：") + std::to_string(chapterId));
    return need;
}

// The mask blocks the screen until the ad starts, succeeds or fails. Only success runs
// adDoneAction; a failure offers a retry as its only button, which calls this method again with
// the same action.
void UIReadPanel::ReadyPlayAd(const std::string& chapterId, std::function<void()> adDoneAction) {
    ShowToast("即将进入广告，结束后解锁下一章~", AD_TOAST_SECONDS);
    ShowMask();
    Eng::Ref<UIReadPanel> self(this);
    // The ad SDK may call back on its own threads: every notification is posted to the
    // main thread before it touches the screens.
    auto info = std::make_shared<GroMoreInfo>();
    info->codeId = chapterId;
    info->sucCallback = [adDoneAction]() {
        JLog::I("广告播放完毕成功回调");
        Eng::MainThreadQueue::Post([adDoneAction]() {
            HideMask();
            if (adDoneAction) adDoneAction();
        });
    };
    info->showCallback = []() {
        JLog::I("广告开始播放完毕回调");
        Eng::MainThreadQueue::Post([]() { HideMask(); });
    };
    info->failCallback = [self, chapterId, adDoneAction](int code, const std::string& message) {
        JLog::I("广告播放完毕失败回调:" + std::to_string(code) + "," + message);
        // The code and message are copied into the posted task, because the references received by
        // the callback are valid only during the call.
        Eng::MainThreadQueue::Post([self, chapterId, adDoneAction, code, message]() {
            HideMask();
            JLog::E("广告获取失败，重新播放");
            ShowPopup([&](UIPopupCommonData& d) {
                d.Content = "播放广告失败:" + std::to_string(code) + message;
                d.ShowBtnLeft = false;
                d.ClickEmptyCanHide = false;
                d.BtnRightText = "重试";
                d.ActionBtnRightClick = [self, chapterId, adDoneAction]() {
                    JLog::I("重新加载广告");
                    if (auto* p = self.Get()) p->ReadyPlayAd(chapterId, adDoneAction);
                };
            });
        });
    };
    GromoreUtils::Instance().LoadAd(chapterId, info);
}

// Adds the chapter to the list that CheckShowAd reads: "3" becomes "3,7" after chapter 7. An id
// already in the list ends the method before anything is written.
void UIReadPanel::SaveAdChapter(int chapterId) {
    const std::string id = std::to_string(chapterId);
    JLog::I("进入再次保存章节：" + id);
    auto& store = Eng::KeyValueStore::Instance();
    const std::string stored = store.GetString(SP_AD_CHAPTER, "");
    if (stored.empty()) {
        JLog::I("首次保存章节" + id);
        store.SetString(SP_AD_CHAPTER, id);
    } else {
        std::vector<std::string> entries = SplitIgnoreCase(stored, ",");
        if (std::find(entries.begin(), entries.end(), id) != entries.end()) return;
        entries.push_back(id);
        std::string joined;
        for (size_t i = 0; i < entries.size(); ++i) joined += (i ? "," : "") + entries[i];
        JLog::I("再次保存章节：" + joined);
        store.SetString(SP_AD_CHAPTER, joined);
    }
    if (auto st = store.Save(); !st) JLog::E("保存广告章节失败: " + st.error());
}

void UIReadPanel::AnaReadDuration() {
    if (!mCurrChapterInfo) return;
    auto it = mReadingMap.find(mCurrChapterInfo->chapterid);
    // Without a usable start time there is nothing to report, so no event is sent.
    if (it == mReadingMap.end() || it->second <= 0) return;
    // The cast cuts off the fraction: 12.9 seconds are reported as 12.
    const int duration = static_cast<int>(Eng::Time::time() - it->second);
    Ana::OnEvent(EventAna::EVENT_READ_DURATION,
                 {{EventAna::PROPERTY_ISBRANCH, std::string(mCurrChapterInfo->pchapterid > 0 ? "1" : "0")},
                  {EventAna::PROPERTY_CHAPTERID, std::to_string(mCurrChapterInfo->chapterid)},
                  {EventAna::PROPERTY_DURATION, duration}});
    JLog::I("统计章节" + std::to_string(mCurrChapterInfo->chapterid) + "阅读时长：" +
            std::to_string(it->second));
}

// [SECTION] Saving and closing

std::optional<AsyncBean> UIReadPanel::GetAsyncBean() const {
    if (mIsJump || mPanoramaMode || !mCurrChapterInfo || !mCurrCont) return std::nullopt;
    AsyncBean bean;
    bean.chapterid = mCurrChapterInfo->chapterid;
    // An item with a positive pconid is saved under that id: with conid 55 and pconid 20 the
    // position is 20, and the resume rule will search the chapter for 20.
    bean.conid = mCurrCont->pconid > 0 ? mCurrCont->pconid : mCurrCont->conid;
    return bean;
}

int UIReadPanel::GetNextContID() const {
    return mNextConInfo ? mNextConInfo->conid : 0;
}

// Leaves the current position for any chapter and item. AsyncStore false keeps GetAsyncBean from
// giving a position until a later jump or ComeRead lifts the block. Raising the epoch makes an
// outstanding answer about the next chapter harmless, and a ConID of 0 starts the chapter from its
// beginning.
void UIReadPanel::JumpCont(const JumpInfo& jumpInfo) {
    JLog::I("开始跳转，章节" + std::to_string(jumpInfo.ChapterID) + "，内容" +
            std::to_string(jumpInfo.ConID) + "，是否同步存档：" + (jumpInfo.AsyncStore ? "True" : "False"));
    mIsJump = !jumpInfo.AsyncStore;
    ++mJumpEpoch;
    StopWalk();
    auto showinfo = std::make_shared<JShowinfo>();
    showinfo->chapterid = jumpInfo.ChapterID;
    showinfo->conid = jumpInfo.ConID;
    StartRoutine(ShowChapterInfo(jumpInfo.ChapterID, showinfo));
}

void UIReadPanel::OnHoldTest() {
    auto data = std::make_shared<UIJumpReadPanelData>();
    data->ChapterMap = mCurrChapterInfo;
    data->ConInfo = mCurrCont;
    OpenOrSkip(UIJumpReadPanelData::PanelName, data);
}

void UIReadPanel::OnSaveClick() {
    if (mAsyncHelper) mAsyncHelper->StartToAsync(true, true);
}

// Runs once, although both OnClose and OnDestroy call it, so a panel destroyed without being
// closed is cleaned up too. Saving stops first, before the things it describes are taken down.
void UIReadPanel::CloseDuties() {
    if (mDuitiesDone) return;
    mDuitiesDone = true;
    if (mAsyncHelper) mAsyncHelper->StopAsync();
    QelAudioUtils::Instance().StopMusic();
    Eng::Audio::StopVoice();
    Eng::Audio::StopAllSounds();
    CameraEffectManager::Instance().CloseAllEffect(static_cast<int>(eWeatherType::TYPE_NULL));
    if (UIManager::IsOpen("UIEscPanel")) UIManager::Close("UIEscPanel");
    if (UIManager::IsOpen(UIPhonePanelData::PanelName)) UIManager::Close(UIPhonePanelData::PanelName);
    OnDestory();
}

// Gives back the scene, the loader and the cache. No walk may be running any more, since
// ShowChapterInfo and StartReadingIE use mResLoader and mCacheHelper without testing them.
void UIReadPanel::OnDestory() {
    if (mPanoramaRoot) mPanoramaRoot->Destroy();
    mPanoramaRoot = nullptr;
    if (mResLoader) mResLoader->Recycle2Cache();
    mResLoader = nullptr;
    if (mCacheHelper) mCacheHelper->OnDestory();
    mCacheHelper = nullptr;
}

// The walk is stopped before CloseDuties releases the loader and cache it works with.
void UIReadPanel::OnClose() {
    StopWalk();
    CloseDuties();
    UIIOCPanel::OnClose();
}

void UIReadPanel::OnDestroy() {
    *mAlive = false;
    if (Eng::App* app = Eng::App::Current(); app && mPauseHandle) app->RemovePauseListener(mPauseHandle);
    // Removes the answer only if it is still this panel's own; a reading panel created meanwhile
    // may have installed its answer, which must stay.
    if (mPanoramaAnswer && IReadPanoramaMode::Current() == mPanoramaAnswer.get())
        IReadPanoramaMode::Install(nullptr);
    mPanoramaAnswer = nullptr;
    mPauseHandle = 0;
    // Does nothing if OnClose has already run, because mDuitiesDone is set.
    CloseDuties();
    UIIOCPanel::OnDestroy();
}

}  // namespace Qel
