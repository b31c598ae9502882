// The reading panel's walk on a small story written by each test: lines and taps, data
// errors, resuming, split texts, choices and their replies and branches, the reading
// states, the screens an item hands over to (and the rule for a missing one), panorama
// mode, saves, ads and endings. Requests go nowhere here (no network service): they fail
// through their failure callbacks, which is what these tests need of them.
#include <gtest/gtest.h>

#include <fstream>

#include <thread>
#include "engine/core/Time.h"
#include "engine/io/KeyValueStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/UIBasePanel.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/core/panels/IPanoramaGameRoot.h"
#include "src/core/panels/IReadPanoramaMode.h"
#include "src/core/panels/UIReadSubPanelsData.h"
#include "src/reading/PaneReadEffect.h"
#include "src/reading/PanelCont.h"
#include "src/reading/PanelReadOption.h"
#include "src/reading/PanelReadSetting.h"
#include "src/reading/PanelSpine.h"
#include "src/reading/PanelWBEffect.h"
#include "src/reading/TypewriterText.h"
#include "tests/src/reading/ReadTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;

// The reading panel with its background and weather calls recorded.
class RecordingReadPanel : public UIReadPanel {
public:
    // Static because the panel manager creates the panel from its registration, so a test has no
    // instance to ask in advance. Entries keep call order: "bg <conid> <bgfile> bgm <bgmfile>" and
    // "sky <conid> <skyid as a number>", with "-" where the item has no such record.
    static inline std::vector<std::string> sCalls;
    // The entry is written before the base handler runs, so it shows the item as the walk handed
    // it over. The real handler still runs, because tests also check the state it belongs to, such
    // as mPreBGPath.
    void HandlerBackScene(std::shared_ptr<JConInfo> item) override {
        sCalls.push_back("bg " + std::to_string(item->conid) + " " +
                         (item->bginfo ? item->bginfo->bgfile : "-") + " bgm " + item->bgmfile);
        UIReadPanel::HandlerBackScene(item);
    }
    void HandlerWeather(std::shared_ptr<JConInfo> item) override {
        sCalls.push_back("sky " + std::to_string(item->conid) + " " +
                         (item->skyinfo ? std::to_string(static_cast<int>(item->skyinfo->skyid)) : "-"));
        UIReadPanel::HandlerWeather(item);
    }
};

// Portraits: what the walk hands over, and when.
class RecordingSpine : public PanelSpine {
public:
    struct Shown {
        int conid;        // the item
        float time;       // game time of the call
        // True only if the speaker and every role in the `to` list have FuncTargetSpine set at the
        // time of the call; one role without it makes it false.
        bool sourcesSet;  // every role record has its portrait source
    };
    static inline std::vector<Shown> sShown;
    // The base is not called, so no portrait is shown in these tests. Only the hand-over counts:
    // which item, at what game time, and whether its role records were ready by then.
    void ShowSpine(std::shared_ptr<JConInfo> item) override {
        bool set = item->roledata && item->roledata->say && item->roledata->say->FuncTargetSpine;
        for (const auto& to : item->roledata->to) set = set && to->FuncTargetSpine;
        sShown.push_back({item->conid, Eng::Time::time(), set});
    }
};

// Transitions: which ran.
class RecordingEffect : public PaneReadEffect {
public:
    static inline std::vector<int> sShown;
    // Unlike the portrait recorder this one passes the call on, so the transition really runs and
    // the walk meets its usual timing. The list holds eOverType values as ints, in the order they
    // ran.
    void ShowEffect(const MsgUIEffect& msg) override {
        sShown.push_back(static_cast<int>(msg.Type));
        PaneReadEffect::ShowEffect(msg);
    }
};

// Stands in for the door game: reading goes on when it sends UINextCont.
class TestDoorPanel : public UIBasePanel {
public:
    static constexpr const char* Name = UIDoorPanelData::PanelName;
    static inline int sOpened = 0;
    // Keeps the door style it was given as proof that the item's extinfo arrived. Data of another
    // type, or without extinfo, leaves sOpened at the 0 set in SetUp. The panel sends nothing
    // itself, so the test decides when the game ends.
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override {
        auto door = std::dynamic_pointer_cast<UIDoorPanelData>(data);
        if (door && door->ContExtInfo) sOpened = door->ContExtInfo->doorstyle;
    }
};

// Stands in for the panorama scene root.
class TestPanoramaRoot : public Eng::Component, public IPanoramaGameRoot {
public:
    static inline int sScene = 0;
    // Reports the scene as loaded within the call itself, so whatever the panel does after loading
    // happens without a wait. The id is stored first and is already set when the callback runs.
    void ShowPanel(int sceneID, std::function<void()> loadDone) override {
        sScene = sceneID;
        if (loadDone) loadDone();
    }
};

// Counts the messages of one id.
class MsgCounter : public IMsgReceiver {
public:
    // mLife is declared last but has its initializer run before this constructor's body, so the
    // registration receives a live pointer that lasts as long as the counter.
    explicit MsgCounter(int id) { MsgCenter::Instance().RegisterMsg(this, id, mLife); }
    // Every message of the id counts. `last` changes only when a UIMsg carries a string, so after
    // a message without text it still holds the previous one.
    void ProcessMsg(int eventId, MsgBase& msg) override {
        ++count;
        if (auto* ui = dynamic_cast<UIMsg*>(&msg))
            if (const auto* text = ui->DataAs<std::string>()) last = *text;
    }
    int count = 0;
    std::string last;

private:
    std::shared_ptr<const char> mLife = std::make_shared<const char>(0);
};

class ReadWalkTest : public ReadTestScene {
protected:
    // The base comes first since it registers the ordinary panels; registering the recorders
    // afterwards under the same names makes them take their place. The records are static and
    // outlive a test, so they are emptied here or one test would see the calls of another.
    void SetUp() override {
        ReadTestScene::SetUp();
        RecordingReadPanel::sCalls.clear();
        RecordingSpine::sShown.clear();
        RecordingEffect::sShown.clear();
        TestDoorPanel::sOpened = 0;
        TestPanoramaRoot::sScene = 0;
        Eng::PanelManager::RegisterPanel<RecordingReadPanel>(UIReadPanel::Name);
        Eng::ComponentRegistry::Register<RecordingSpine>(PanelSpine::Name);
        Eng::ComponentRegistry::Register<RecordingEffect>(PaneReadEffect::Name);
    }
    // The panel registration is static too, so the plain reading panel is put back before the base
    // tears the scene down; otherwise later tests in the process could open the recorder.
    void TearDown() override {
        Eng::PanelManager::RegisterPanel<UIReadPanel>(UIReadPanel::Name);
        ReadTestScene::TearDown();
    }

    // Sends the committed choice as the option panel does.
    void Commit(std::shared_ptr<JOptionResult> result) {
        // The panel hears of a choice through this message alone, so a test can commit any result,
        // even one that no shown button leads to. The single step gives the panel a frame before
        // the test looks.
        UIMsg msg(EventUI::CommitOptionResult, result);
        MsgCenter::Instance().SendMsg(msg);
        Step(1);
    }
};

constexpr int BRANCH_PARENT = 1;  // pchapterid of the test chapters: no title card

// Shows that time alone does not move the walk in the normal state, and that the end of a chapter
// is asked about again on later taps, since a failed request must not leave the player stuck.
TEST_F(ReadWalkTest, LinesWaitForATapAndEveryTapAfterTheLastAsksForTheNextChapter) {
    AddChapter(201, {Line(1, "第一行"), Line(2, "第二行"), Line(3, "第三行")}, BRANCH_PARENT);
    RunFor(0.5f);  // the chapter's start time is then after the game's
    Open(201);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "第一行"; }));
    RunFor(3.0f);
    EXPECT_EQ(ShownText(), "第一行") << "reading waits for the player";
    ASSERT_TRUE(TapUntilShown("第二行"));
    ASSERT_TRUE(TapUntilShown("第三行"));
    EXPECT_EQ(CountLogged("请求下一章接口"), 0);
    // Two taps give one request. ShownText can already return the whole line while it is still
    // being typed, so the first tap completes the third line and the second goes past the end.
    TapNext();
    TapNext();
    EXPECT_EQ(CountLogged("请求下一章接口：201,0"), 1);
    EXPECT_TRUE(AnaSent("#nextChapterError #chapterid=201"));
    // The text stops after "#duration=" because the measured time differs from run to run; AnaSent
    // accepts the start of an event.
    EXPECT_TRUE(AnaSent("#readReadDuration #chapterid=201 #duration="));
    // The request failed: the next tap asks again.
    TapNext();
    EXPECT_EQ(CountLogged("请求下一章接口：201,0"), 2);
}

// Each case fails one stage later in loading a chapter: finding its record, reading its file,
// decoding the file, and finding items in it. All four end in the same popup with a different
// title word, and the only way on is its button.
TEST_F(ReadWalkTest, DataErrorsShowThePopupAndItsButtonLeavesForTheHomeScreen) {
    struct Case {
        const char* name;   // what is wrong
        int chapter;        // chapter to open
        const char* title;  // the popup's title word
        const char* log;    // the line logged
    };
    AddChapterRecord(301, BRANCH_PARENT);  // no file
    AddChapterRecord(302, BRANCH_PARENT);
    // Written as plain text instead of the encrypted format, so the file is found and read but
    // decoding fails. That is a different error from the missing file of 301.
    WriteContentFile("chapters/302.json", "not an encrypted chapter");
    AddChapter(303, {}, BRANCH_PARENT);
    const Case cases[] = {
        {"no chapter record", 399, "章节信息", "章节信息为空"},
        {"no content file", 301, "章节内容", "获取内容为空"},
        {"unreadable content file", 302, "解析章节内容", "解析章节内容失败 chapters/302.json"},
        {"empty item list", 303, "内容数据", "内容列表为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened afresh in every round, because the popup's button closed the panel at the end of
        // the round before.
        Open(c.chapter);
        ASSERT_TRUE(RunUntil([&] { return !PopupText().empty(); }));
        EXPECT_EQ(PopupText(),
                  std::string("获取") + c.title + "失败，请联系工作人员进行数据更新，按确定回到主界面");
        EXPECT_TRUE(Logged(c.log));
        ASSERT_TRUE(PressPopupRight());
        EXPECT_EQ(Panel(), nullptr) << "the reading panel closes";
        EXPECT_TRUE(Logged("UIHomePanel")) << "the home screen is asked for";
    }
    EXPECT_TRUE(AnaSent("#chapterInfoEmpty #chapterid=399"));
}

// Resuming has to work out what would be on screen had the player read from the start. Music,
// background and weather are gathered over the items up to the resume point and given to the item
// reading starts with.
TEST_F(ReadWalkTest, ResumeInTheMiddleRestoresMusicBackgroundAndWeatherOfThatPoint) {
    auto first = Line(1, "雨夜");
    first->bgmfile = "music/night.ogg";
    first->bginfo = std::make_shared<JBginfo>();
    first->bginfo->bgfile = "bg/street.png";
    first->skyinfo = std::make_shared<JSkyinfo>();
    first->skyinfo->skyid = eWeatherType::TYPE_RAIN;
    auto second = Line(2, "走");
    // "follow" means the music goes on, so it must not replace the file remembered from the first
    // item: the gathered music stays music/night.ogg.
    second->bgmfile = "follow";
    auto third = Line(3, "停");
    AddChapter(202, {first, second, third}, BRANCH_PARENT);

    // Conid 3 is the third item, which the log below calls index 2 because indexes count from 0.
    Open(202, 3);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "停"; }));
    EXPECT_TRUE(Logged("读档从第2个索引开始。bgm:music/night.ogg,bg:bg/street.png,skyid:TYPE_RAIN"));
    ASSERT_FALSE(RecordingReadPanel::sCalls.empty());
    // The third item was written with neither background nor music. Both values here come from
    // item 1, so the entry proves that the gathered state was filled in before the hand-over.
    EXPECT_EQ(RecordingReadPanel::sCalls[0], "bg 3 bg/street.png bgm music/night.ogg");
    // The weather is recorded as the enum's number, and 4 is TYPE_RAIN, taken over from item 1 in
    // the same way.
    EXPECT_EQ(RecordingReadPanel::sCalls[1], "sky 3 4");
    EXPECT_EQ(Panel()->mOpenWeather, eWeatherType::TYPE_RAIN);
    EXPECT_EQ(Panel()->mPreBGPath, "bg/street.png");
}

TEST_F(ReadWalkTest, AResumeIdNotInTheChapterReadsFromTheStartWithTheWholeChaptersState) {
    auto first = Line(1, "开头");
    first->skyinfo = std::make_shared<JSkyinfo>();
    first->skyinfo->skyid = eWeatherType::TYPE_FOLLOW;
    auto last = Line(2, "结尾");
    last->bginfo = std::make_shared<JBginfo>();
    last->bginfo->bgfile = "bg/end.png";
    AddChapter(203, {first, last}, BRANCH_PARENT);
    // No item has this id, so the search for it runs through the whole chapter and gathers state
    // from every item, the last one included.
    Open(203, 777);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "开头"; }));
    EXPECT_TRUE(Logged("找不到con=777的节点,将返回原内容"));
    // The first item carries what the whole chapter accumulated.
    EXPECT_EQ(RecordingReadPanel::sCalls[0], "bg 1 bg/end.png bgm ");
}

TEST_F(ReadWalkTest, SplitTextShowsEachPieceWithItsOwnVoiceAndTheEffectOnlyWithTheFirst) {
    // The marker cuts the text into two pieces shown one after the other, each needing its own
    // tap. The voices are matched by position: piece 0 plays a.ogg and piece 1 plays b.ogg.
    auto split = Line(2, "上半句{SPLIT}下半句");
    split->voices = {"voice/a.ogg", "voice/b.ogg"};
    split->effect = std::make_shared<JEffect>();
    split->effect->over = eOverType::TYPE_BLACK_FAST;
    AddChapter(204, {Line(1, "前"), split, Line(3, "后")}, BRANCH_PARENT);
    Open(204);
    ASSERT_TRUE(TapUntilShown("上半句"));
    EXPECT_EQ(Panel()->mSplitIndex, 0);
    EXPECT_TRUE(Logged("播放语音:voice/a.ogg"));
    EXPECT_EQ(RecordingEffect::sShown, std::vector<int>{static_cast<int>(eOverType::TYPE_BLACK_FAST)});
    ASSERT_TRUE(TapUntilShown("下半句"));
    EXPECT_EQ(Panel()->mSplitIndex, 1);
    EXPECT_TRUE(Logged("播放语音:voice/b.ogg"));
    EXPECT_EQ(RecordingEffect::sShown.size(), 1u) << "the transition runs with the first piece only";
    ASSERT_TRUE(TapUntilShown("后"));
    // The index must return to 0 with the next item; left at 1 it would point past the only piece
    // of an unsplit line.
    EXPECT_EQ(Panel()->mSplitIndex, 0);
}

// A choice must not be passed by auto or fast reading, so reaching one puts the state back to
// normal and locks both toggles until the commit. Replies are then read before the chapter goes on
// with the item after the choice.
TEST_F(ReadWalkTest, AChoiceTurnsAutoAndFastOffLocksTheTogglesAndRepliesFollowTheCommit) {
    auto ask = Line(2, "选哪个？");
    ask->bginfo = std::make_shared<JBginfo>();
    ask->bginfo->bgid = 77;
    ask->bginfo->bgfile = "bg/hall.png";
    AddChoice(*ask, {"左", "右"});
    auto reply = Line(900, "你选了左。", eConType::Answer200);
    // Replies live in the reading data package, not in the chapter, and are looked up there by
    // conid when a choice names them.
    mMaps->replies.push_back(reply);
    AddChapter(205, {Line(1, "前"), ask, Line(3, "之后")}, BRANCH_PARENT);
    UIReadPanel* panel = Open(205);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "前"; }));
    // Set through the toggle rather than through mReadState, so the toggle's own handler is what
    // changes the state. Auto reading then reaches the choice without a tap.
    panel->mTgAuto->SetIsOn(true);
    EXPECT_EQ(UIReadPanel::mReadState, eReadingState::Auto);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "选哪个？"; }, 6.0f));
    EXPECT_FALSE(panel->mTgAuto->IsOn());
    EXPECT_FALSE(panel->mTgFast->IsOn());
    EXPECT_FALSE(panel->mTgAuto->interactable);
    EXPECT_FALSE(panel->mTgFast->interactable);
    EXPECT_EQ(UIReadPanel::mReadState, eReadingState::Normal);
    // The options may appear later than the question's text, so the test waits for their panel
    // before it tries to tap past the choice.
    ASSERT_TRUE(RunUntil([&] { return panel->mPanelReadOption->node()->ActiveInHierarchy(); }));
    // Two taps, since one could be used up by completing the question's typing; only a second one
    // would show that the choice can be skipped.
    TapNext();
    TapNext();
    EXPECT_EQ(ShownText(), "选哪个？") << "taps do not go past a choice";

    auto result = std::make_shared<JOptionResult>();
    result->replyconids = {900, 12345};  // an unknown id is skipped
    Commit(result);
    EXPECT_TRUE(panel->mTgAuto->interactable);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "你选了左。"; }));
    // The reply borrowed the asking item's background; the package's record is untouched.
    EXPECT_EQ(panel->mCurrCont->bginfo->bgid, 77);
    EXPECT_EQ(panel->mCurrCont->type, eConType::Aside0);
    // Borrowing the background and turning the reply into narration must happen on a copy. The
    // package's record is shared, and a changed one would carry hall.png and the wrong type into
    // its next use.
    EXPECT_EQ(reply->bginfo, nullptr);
    EXPECT_EQ(reply->type, eConType::Answer200);
    ASSERT_TRUE(TapUntilShown("之后"));
}

// A result whose showinfo names a chapter leaves the current one at once. Here 206 is left at its
// second item, its third is not read, and 207 starts at its own first item.
TEST_F(ReadWalkTest, AChoiceThatLeadsElsewhereStartsThatChapter) {
    auto ask = Line(2, "去哪？");
    AddChoice(*ask, {"走廊"});
    AddChapter(206, {Line(1, "前"), ask, Line(3, "不会读到")}, BRANCH_PARENT);
    AddChapter(207, {Line(10, "走廊尽头")}, BRANCH_PARENT);
    Open(206);
    ASSERT_TRUE(TapUntilShown("去哪？"));
    auto result = std::make_shared<JOptionResult>();
    result->showinfo = std::make_shared<JShowinfo>();
    result->showinfo->chapterid = 207;
    Commit(result);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "走廊尽头"; }));
    EXPECT_EQ(Panel()->mCurrChapterInfo->chapterid, 207);
}

TEST_F(ReadWalkTest, TheTwentiethChoiceSendsTheAchievementOnce) {
    auto ask = Line(1, "选");
    AddChoice(*ask, {"一"});
    AddChapter(208, {ask, Line(2, "二")}, BRANCH_PARENT);
    MsgCounter ach(EventUI::SteamUnlockAch);
    // Eighteen choices are stored before the panel opens, so the three commits below make 19, 20
    // and 21, one on each side of the limit and one on it.
    Eng::KeyValueStore::Instance().SetInt(UIReadPanel::SP_OPTION, 18);
    UIReadPanel* panel = Open(208);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "选"; }));
    const int counts[] = {0, 1, 1};  // after the 19th, 20th and 21st choice
    for (int expected : counts) {
        // Called directly with no result: the choice is counted even when there is nothing to
        // follow from it. `expected` is the total sent so far, so the last 1 means that the 21st
        // choice sent nothing new.
        panel->DOShowCommitOption(nullptr);
        EXPECT_EQ(ach.count, expected);
    }
    // Also shows that the message carries the achievement's key as its text, since `last` is
    // filled only from string data.
    EXPECT_EQ(ach.last, UIReadPanel::OPTION_ACH_KEY);
    EXPECT_EQ(SPUtils::GetInt(UIReadPanel::SP_OPTION), 21);
}

TEST_F(ReadWalkTest, FastReadingSkipsTransitionsAndGoesOnByItself) {
    auto effected = Line(2, "一闪");
    effected->effect = std::make_shared<JEffect>();
    effected->effect->over = eOverType::TYPE_WHITE_SLOW;
    AddChapter(209, {Line(1, "开始"), effected, Line(3, "完")}, BRANCH_PARENT);
    UIReadPanel* panel = Open(209);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "开始"; }));
    panel->mTgFast->SetIsOn(true);
    // The request for the next chapter can only come after the last item, so this one log line
    // proves that the walk passed all three items by itself within 3 s.
    ASSERT_TRUE(RunUntil([&] { return Logged("请求下一章接口：209"); }, 3.0f)) << "no tap was needed";
    EXPECT_TRUE(RecordingEffect::sShown.empty());
}

TEST_F(ReadWalkTest, AutoReadingGoesOnAfterTheLinesReadingTime) {
    AddChapter(210, {Line(1, "一二三四五六七八九十"), Line(2, "下一句")}, BRANCH_PARENT);
    UIReadPanel* panel = Open(210);
    // Typing has to be over before auto is switched on. Only then does the switch go on at once,
    // which the 0.1 s limit below relies on.
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "一二三四五六七八九十" && !panel->IsTyping(); }));
    panel->mTgAuto->SetIsOn(true);
    // Switching to auto goes on at once; the next line, once typed, waits (3 / 10 + 1) x 0.7 s.
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "下一句"; }, 0.1f));
    ASSERT_TRUE(RunUntil([&] { return !panel->IsTyping(); }));
    // The wait for three characters is (0.3 + 1) x 0.7 = 0.91 s. At 0.8 s nothing may have been
    // asked, and 0.2 s later, at 1.0 s, the request must be there. A whole-number division would
    // give 0.7 s and fail the first check.
    RunFor(0.8f);
    EXPECT_FALSE(Logged("请求下一章接口")) << "not before the reading time";
    RunFor(0.2f);
    EXPECT_TRUE(Logged("请求下一章接口：210"));
}

TEST_F(ReadWalkTest, TapsWithinTheDebounceAreIgnoredWhileNothingTypes) {
    PanelCont::TextSpeed = 1;  // lines are typed out within a frame or two
    AddChapter(211, {Line(1, "甲"), Line(2, "乙"), Line(3, "丙")}, BRANCH_PARENT);
    UIReadPanel* panel = Open(211);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "甲" && !panel->IsTyping(); }));
    // Longer than the 0.2 s debounce, so the first press below is certain to be accepted and
    // starts the time that the next two are measured against.
    RunFor(0.3f);
    panel->mBtnNext->Press();
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "乙" && !panel->IsTyping(); }, 0.1f));
    RunFor(0.05f);  // past the button's own 0.05 s cool-down, within 0.2 s of the tap
    panel->mBtnNext->Press();
    Step(2);
    EXPECT_EQ(ShownText(), "乙") << "a tap within 0.2 s is ignored";
    RunFor(0.15f);
    // At least 0.05 + 0.15 s and the frames between have passed since the accepted tap, so this
    // press counts. The ignored press must not have started the 0.2 s anew.
    panel->mBtnNext->Press();
    EXPECT_TRUE(RunUntil([&] { return ShownText() == "丙"; }, 0.1f));
}

TEST_F(ReadWalkTest, ATapOnTheScreenReachesTheNextButtonThroughTheBlackTextScreen) {
    // Taps go through the event system onto the next button's centre, as a player's
    // finger would, not by pressing the button from code.
    auto black = Line(2, "走廊一片漆黑");
    black->bginfo = std::make_shared<JBginfo>();
    // With this background file the line is shown on the black screen of mPanelWBEffect instead of
    // in the text box, which is why the test reads it through blackText and not through ShownText.
    black->bginfo->bgfile = "black";
    // An item without text whose background file "clear" takes the black screen away again, so
    // that the line after it is back in the text box.
    auto clear = Item(3, eConType::Aside0);
    clear->bginfo = std::make_shared<JBginfo>();
    clear->bginfo->bgfile = "clear";
    AddChapter(209, {Line(1, "琴声停了"), black, clear, Line(4, "回过神来")}, BRANCH_PARENT);
    UIReadPanel* panel = Open(209);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "琴声停了"; }));
    Eng::Node* next = panel->mBtnNext->node();
    // Gives an empty string while the black screen is absent, hidden or without its text, so the
    // loop below can compare it at any time.
    auto blackText = [&] {
        PanelWBEffect* wb = panel->mPanelWBEffect;
        return wb && wb->IsDisplay() && wb->mTvEffect ? wb->mTvEffect->GetText() : std::string();
    };
    // Each round waits 0.25 s, more than the 0.2 s debounce, so no tap is lost to it. Six rounds
    // leave room for taps that only complete a line's typing, and keep a stuck walk from looping
    // for ever.
    for (int i = 0; i < 6 && blackText() != "走廊一片漆黑"; ++i) {
        RunFor(0.25f);
        ASSERT_TRUE(Tap(next)) << "the text box's line";
    }
    ASSERT_EQ(blackText(), "走廊一片漆黑");
    for (int i = 0; i < 6 && ShownText() != "回过神来"; ++i) {
        RunFor(0.25f);
        ASSERT_TRUE(Tap(next)) << "the black screen takes the tap meant for the next button";
    }
    EXPECT_EQ(ShownText(), "回过神来");
    EXPECT_FALSE(panel->mPanelWBEffect->IsDisplay());
}

// A missing screen must not end the story. For each item type that hands over to a panel, the
// failed opening is logged and the walk reaches the following line without another tap.
TEST_F(ReadWalkTest, AnItemWhosePanelCannotBeOpenedIsLoggedAndReadingGoesOn) {
    struct Case {
        eConType type;      // the item
        const char* panel;  // the panel it needs
    };
    const Case cases[] = {
        {eConType::Door, "UIDoorPanel"},       {eConType::WoodGame, "UIWood123Panel"},
        {eConType::RunGame, "UIRunGamePanel"}, {eConType::Image2, "UIPicturePanel"},
        {eConType::Video3, "UIVideoPanel"},
    };
    int chapter = 220;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        auto item = Item(2, c.type, "media/x.png");
        item->extinfo = std::make_shared<JContExtInfo>();
        AddChapter(chapter, {Line(1, "前"), item, Line(3, "后")}, BRANCH_PARENT);
        // Each case gets a chapter id of its own, 220 to 224, so that no round reads a chapter
        // file written by an earlier one.
        Open(chapter++);
        ASSERT_TRUE(RunUntil([&] { return ShownText() == "前"; }));
        TapNext();
        TapNext();
        // The run game first waits for the black curtain.
        EXPECT_TRUE(RunUntil([&] { return Logged(std::string("无法打开面板 ") + c.panel); }, 3.0f));
        EXPECT_TRUE(RunUntil([&] { return ShownText() == "后"; }));
    }
}

// The run game's panel is opened only when the curtain has closed, and by then the walk may stand
// at another item. The failure may move the walk on only if it still stands at the game's item;
// otherwise it would jump over the choice.
TEST_F(ReadWalkTest, ALateCurtainOfAMissingGameDoesNotSkipAChoiceReachedMeanwhile) {
    auto ask = Line(3, "选吧");
    AddChoice(*ask, {"甲", "乙"});
    AddChapter(233, {Line(1, "前"), Item(2, eConType::RunGame), ask, Line(4, "不该读到")}, BRANCH_PARENT);
    UIReadPanel* panel = Open(233);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "前"; }));
    // Taps go on while the curtain still darkens: the choice comes first.
    ASSERT_TRUE(TapUntilShown("选吧", 6));
    // Guards the scenario itself: if the opening had failed before the choice was reached, the
    // checks below would pass without testing the late case.
    ASSERT_FALSE(Logged("无法打开面板 UIRunGamePanel"));
    ASSERT_TRUE(RunUntil([&] { return Logged("无法打开面板 UIRunGamePanel"); }, 3.0f));
    RunFor(1.0f);
    EXPECT_EQ(ShownText(), "选吧");
    EXPECT_EQ(panel->mCurrCont->conid, 3);
    // The state must still be waiting, because only a committed choice may move the walk on from
    // here.
    EXPECT_EQ(panel->mNextState, eNextState::STATE_WAIT);
}

TEST_F(ReadWalkTest, ADoorItemHandsOverAndWaitsForTheGamesSignal) {
    // Must come before the door item is reached. Without a registered door panel the walk would
    // log the failure and go straight on to the third line.
    UIManager::Register<TestDoorPanel>();
    auto door = Item(2, eConType::Door);
    door->extinfo = std::make_shared<JContExtInfo>();
    door->extinfo->doorstyle = 7;
    AddChapter(212, {Line(1, "门前"), door, Line(3, "门后")}, BRANCH_PARENT);
    Open(212);
    ASSERT_TRUE(TapUntilShown("门前"));
    TapNext();
    ASSERT_TRUE(RunUntil([&] { return TestDoorPanel::sOpened == 7; }));
    // Long enough for a walk that did not wait to show the third line; only the message below may
    // bring it.
    RunFor(2.0f);
    EXPECT_NE(ShownText(), "门后") << "the walk waits for the door game";
    MsgCenter::Instance().SendMsg(EventUI::UINextCont);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "门后"; }));
}

TEST_F(ReadWalkTest, APanoramaWithoutItsSceneRootLeavesPanoramaModeAndLiftsTheCurtain) {
    // Created before the panel opens so that it misses no message. The check below asks for at
    // least one, as other steps may lift the curtain too.
    MsgCounter hide(EventUI::HideTransition);
    auto pano = Item(2, eConType::Panorama);
    pano->extinfo = std::make_shared<JContExtInfo>();
    pano->extinfo->sceneid = 5;
    AddChapter(213, {Line(1, "教室"), pano, Line(3, "回来")}, BRANCH_PARENT);
    Open(213);
    ASSERT_TRUE(TapUntilShown("教室"));
    TapNext();
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "回来"; }, 5.0f));
    EXPECT_TRUE(Logged("无法打开全景场景 panoramagameroot"));
    EXPECT_GE(hide.count, 1);
    // A failed panorama has to undo what entering it began. If the mode stayed on, the next button
    // would stay hidden and the player could not tap any further.
    EXPECT_FALSE(Panel()->IsPanoramaMode());
    EXPECT_TRUE(Panel()->mBtnNext->node()->ActiveInHierarchy());
}

TEST_F(ReadWalkTest, APanoramaHidesTheReadingViewsAndFinishExploreResumesAfterTheItem) {
    // A scene root template of our own under the background layer.
    Eng::ComponentRegistry::Register<TestPanoramaRoot>("TestPanoramaRoot");
    const auto folder = mRoot / "templates";
    std::filesystem::create_directories(folder);
    // The component type in the template must match the name registered above, as that is how the
    // scene root gets a TestPanoramaRoot to call.
    std::ofstream(folder / "panoramagameroot.json")
        << R"({"name":"panoramagameroot","components":[{"type":"TestPanoramaRoot"}]})";
    Eng::TemplateLibrary::Instance().AddFolder(folder);
    MsgCounter hide(EventUI::HideTransition);

    auto pano = Item(2, eConType::Panorama);
    pano->extinfo = std::make_shared<JContExtInfo>();
    pano->extinfo->sceneid = 9;
    auto after = Line(3, "出来了");
    AddChapter(214, {Line(1, "进去"), pano, after, Line(4, "再后")}, BRANCH_PARENT);
    UIReadPanel* panel = Open(214);
    ASSERT_TRUE(TapUntilShown("进去"));
    TapNext();
    ASSERT_TRUE(RunUntil([&] { return TestPanoramaRoot::sScene == 9; }, 3.0f));
    EXPECT_TRUE(panel->IsPanoramaMode());
    EXPECT_TRUE(IReadPanoramaMode::InPanorama()) << "the Escape key's question";
    // The place to resume is fixed on entering: the conid of the item after the panorama, here 3,
    // since item 2 is the panorama itself.
    EXPECT_EQ(panel->mPanoramaConId, 3);
    EXPECT_FALSE(panel->mBtnNext->node()->ActiveInHierarchy());
    EXPECT_FALSE(panel->PanelTopControl->ActiveInHierarchy());
    EXPECT_FALSE(panel->GetAsyncBean().has_value()) << "no saves inside a panorama";
    EXPECT_GE(hide.count, 1);
    Eng::Node* layer = panels->Root().Layer(Eng::UILayer::Background);
    EXPECT_NE(layer->Find("panoramagameroot"), nullptr);

    // The end of the panorama arrives over the event bus, unlike the door game's signal, which
    // goes through MsgCenter. It makes the panel jump to the remembered conid and allows saves
    // again.
    EventBus::Instance().Send(EventUI::FinishExplore);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "出来了"; }));
    EXPECT_FALSE(panel->IsPanoramaMode());
    EXPECT_FALSE(IReadPanoramaMode::InPanorama());
    EXPECT_TRUE(panel->mBtnNext->node()->ActiveInHierarchy());
    EXPECT_TRUE(Logged("开始跳转，章节214，内容3，是否同步存档：True"));
    // Asserted before it is read in the next line, because the optional is empty whenever saving
    // is not allowed.
    ASSERT_TRUE(panel->GetAsyncBean().has_value());
    EXPECT_EQ(panel->GetAsyncBean()->conid, 3);
}

TEST_F(ReadWalkTest, APanoramaEndingItsChapterAsksForTheNextChapterInsteadOfReplayingIt) {
    Eng::ComponentRegistry::Register<TestPanoramaRoot>("TestPanoramaRoot");
    const auto folder = mRoot / "templates";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "panoramagameroot.json")
        << R"({"name":"panoramagameroot","components":[{"type":"TestPanoramaRoot"}]})";
    Eng::TemplateLibrary::Instance().AddFolder(folder);
    auto pano = Item(2, eConType::Panorama);
    pano->extinfo = std::make_shared<JContExtInfo>();
    pano->extinfo->sceneid = 9;
    AddChapter(216, {Line(1, "进去"), pano}, BRANCH_PARENT);
    UIReadPanel* panel = Open(216);
    ASSERT_TRUE(TapUntilShown("进去"));
    TapNext();
    ASSERT_TRUE(RunUntil([&] { return TestPanoramaRoot::sScene == 9; }, 3.0f));
    // 0 stands for "no item follows". Jumping to conid 0 would start the chapter from its first
    // line, so the panel must treat it as the chapter's end when the panorama finishes.
    EXPECT_EQ(panel->mPanoramaConId, 0) << "nothing follows the panorama";
    EventBus::Instance().Send(EventUI::FinishExplore);
    ASSERT_TRUE(RunUntil([&] { return Logged("请求下一章接口：216"); }, 3.0f));
    // Gives a wrongly started replay the time to show itself before the checks that it did not
    // happen.
    RunFor(1.0f);
    EXPECT_FALSE(panel->IsPanoramaMode());
    EXPECT_FALSE(Logged("开始跳转，章节216，内容0")) << "the chapter is not read again from its start";
    EXPECT_NE(ShownText(), "进去");
}

TEST_F(ReadWalkTest, SavesHappenAtTheirMomentsAndNeverAfterAJump) {
    AddChapter(215, {Line(1, "存"), Line(2, "档")}, BRANCH_PARENT);
    UIReadPanel* panel = Open(215);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "存"; }));
    // The first item was handed over: saved at once (and failing here, without a service).
    EXPECT_EQ(CountLogged("开始同步存档, conid:1"), 1);
    EXPECT_TRUE(Logged("同步存档失败："));

    // Two presses of the save button within 3 s: the second only warns.
    RunFor(3.1f);
    panel->mBtnSave->Press();
    RunFor(2.1f);  // past the button's cool-down, within the guard
    panel->mBtnSave->Press();
    EXPECT_EQ(CountLogged("开始同步存档, conid:1"), 2);
    EXPECT_EQ(CountLogged("同步时间不得连续超过3s，返回"), 1);

    // The application pauses: saved without the guard.
    Eng::App::Current()->SetPaused(true);
    Eng::App::Current()->SetPaused(false);
    EXPECT_EQ(CountLogged("阅读暂停，开始同步存档"), 1);
    EXPECT_EQ(CountLogged("开始同步存档, conid:1"), 3);

    // After a jump that must not touch the position: nothing is sent.
    panel->JumpCont(JumpInfo{215, 2, false});
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "档"; }));
    EXPECT_FALSE(panel->GetAsyncBean().has_value());
    EXPECT_EQ(CountLogged("开始同步存档, conid:2"), 0);
}

TEST_F(ReadWalkTest, PortraitsGetTheirSourcesAndTheFirstItemsWaitsATenthOfASecond) {
    // The speaker's record is also the first entry of `to`, one shared object in two places, and a
    // second role follows it. The recorder therefore checks both a speaking and a silent role.
    auto speak = [](int conid, const std::string& text) {
        auto item = Line(conid, text, eConType::Dialogue1);
        item->roledata = std::make_shared<JRoledata>();
        item->roledata->say = std::make_shared<JRoleDataInfo>();
        item->roledata->say->roleid = 13783;
        item->roledata->to.push_back(item->roledata->say);
        auto other = std::make_shared<JRoleDataInfo>();
        other->roleid = 20001;
        item->roledata->to.push_back(other);
        return item;
    };
    AddChapter(216, {speak(1, "你好"), speak(2, "再见")}, BRANCH_PARENT);
    const float opened = Eng::Time::time();
    Open(216);
    ASSERT_TRUE(RunUntil([&] { return RecordingSpine::sShown.size() == 1; }));
    // The small tolerance allows for rounding in the float times. Only a lower limit is checked,
    // since opening the panel takes frames of its own.
    EXPECT_GE(RecordingSpine::sShown[0].time - opened, 0.1f - 1e-3f);
    EXPECT_TRUE(RecordingSpine::sShown[0].sourcesSet);
    ASSERT_TRUE(TapUntilShown("再见"));
    ASSERT_EQ(RecordingSpine::sShown.size(), 2u);
    EXPECT_EQ(RecordingSpine::sShown[1].conid, 2);
    // The roles were asked to be unlocked (the request fails here; they stay out).
    EXPECT_TRUE(Panel()->mUnlockRoleIDList.empty());
}

TEST_F(ReadWalkTest, AdsComeBeforeANewMainChapterOnlyOnceAndNeverForABranchReturn) {
    AddChapter(217, {Line(1, "旧章")}, BRANCH_PARENT);
    AddChapter(218, {Line(1, "新章")}, BRANCH_PARENT);
    int loads = 0;
    bool succeed = false;
    // The callbacks run on another thread, but the join makes them finish before the request
    // returns. The empty popup after the call therefore shows that the panel passes the answer on
    // to the main thread instead of acting on it where it arrives.
    InstallAds([&](const std::string& codeId, std::shared_ptr<GroMoreInfo> info) {
        ++loads;
        EXPECT_EQ(codeId, "218");
        // The SDK answers from a thread of its own.
        std::thread sdk([info, succeed] {
            info->showCallback();
            if (succeed)
                info->sucCallback();
            else
                info->failCallback(-3, "boom");
        });
        sdk.join();
    });
    UIReadPanel* panel = Open(217);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "旧章"; }));
    // Chapter 218 has not been saved as unlocked yet, which is what makes the panel ask for an ad
    // first.
    auto next = std::make_shared<JStartRead>();
    next->showinfo = std::make_shared<JShowinfo>();
    next->showinfo->chapterid = 218;

    panel->DOShowNextChapterInfo(next);
    EXPECT_EQ(ToastText(), "即将进入广告，结束后解锁下一章~");
    EXPECT_TRUE(Logged("需要进入广告：218"));
    EXPECT_TRUE(PopupText().empty()) << "nothing is shown before the main thread runs the answer";
    Step(2);
    EXPECT_EQ(loads, 1);
    // The message joins the error code and the text without a space: -3 and "boom" give "-3boom".
    EXPECT_EQ(PopupText(), "播放广告失败:-3boom");
    RunFor(2.0f);
    EXPECT_NE(ShownText(), "新章") << "no chapter without a watched ad";
    succeed = true;
    ASSERT_TRUE(PressPopupRight());  // 重试
    Step(2);
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "新章"; }));
    // The chapter is noted only after a successful ad; this entry is what lets the second visit
    // below go without one.
    EXPECT_EQ(SPUtils::GetString(UIReadPanel::SP_AD_CHAPTER), "218");

    // Entering it again: no ad. A return from a side branch: no ad either.
    panel->DOShowNextChapterInfo(next);
    EXPECT_TRUE(Logged("无须进入广告：218"));
    AddChapter(219, {Line(1, "主线")}, BRANCH_PARENT);
    auto back = std::make_shared<JStartRead>();
    back->showinfo = std::make_shared<JShowinfo>();
    back->showinfo->chapterid = 219;
    // This marks the return from a side branch. Chapter 219 has never been noted as unlocked, so
    // without the mark it would ask for an ad and `loads` would become 3.
    back->resulttype = 1;
    panel->DOShowNextChapterInfo(back);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "主线"; }));
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(Logged("跳出支线"));
}

TEST_F(ReadWalkTest, AdChaptersAreSavedOnceEachInOrder) {
    UIReadPanel::SaveAdChapter(1203);
    UIReadPanel::SaveAdChapter(1310);
    // A chapter already in the list leaves it as it is, so the text stays "1203,1310" and does not
    // grow with every visit.
    UIReadPanel::SaveAdChapter(1203);
    EXPECT_EQ(SPUtils::GetString(UIReadPanel::SP_AD_CHAPTER), "1203,1310");
    EXPECT_FALSE(UIReadPanel::CheckShowAd(1203));
    EXPECT_FALSE(UIReadPanel::CheckShowAd(1310));
    // 131 is the beginning of the stored 1310. The list has to be compared entry by entry; a plain
    // text search would find "131" in "1203,1310" and wrongly skip the ad.
    EXPECT_TRUE(UIReadPanel::CheckShowAd(131));
    EXPECT_TRUE(Logged("首次保存章节1203"));
    EXPECT_TRUE(Logged("再次保存章节：1203,1310"));
}

TEST_F(ReadWalkTest, AnEndingReportsItselfUnlocksItsExtrasAndGoesHome) {
    struct Case {
        eFinishType finish;  // the answer's finish type
        const char* name;    // the ending's name in the event
    };
    const Case cases[] = {{eFinishType::FINISH_TYPE_ALL, "大结局"},
                          {eFinishType::FINISH_TYPE_PAUSE, "暂时结局"},
                          {static_cast<eFinishType>(5), ""}};
    MsgCounter ach(EventUI::SteamUnlockAch);
    auto chapter = AddChapter(230, {Line(1, "终")}, BRANCH_PARENT);
    // AddChapter returns the very record the reading data uses, so extras set after it still reach
    // the panel.
    chapter->extdata = std::make_shared<JChapterMapExt>();
    chapter->extdata->achKey = "EndNice";
    chapter->extdata->quick = 1;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIReadPanel* panel = Open(230);
        ASSERT_TRUE(RunUntil([&] { return ShownText() == "终"; }));
        auto ending = std::make_shared<JStartRead>();
        ending->finishtype = c.finish;
        ending->finishintro = "故事结束了。";
        panel->DOShowNextChapterInfo(ending);
        Step(2);
        EXPECT_TRUE(AnaSent(std::string("#ending #chapterid=230 #msg=") + c.name));
        // One achievement message for each ending, so the total is 1, 2 and 3 after the three
        // rounds, even though the key is the same each time.
        EXPECT_EQ(ach.count, ++n);
        EXPECT_EQ(ach.last, "EndNice");
        EXPECT_EQ(ToastText(), "故事结束了。");
        EXPECT_EQ(Panel(), nullptr);
        EXPECT_TRUE(Logged("UIHomePanel"));
    }
    // Drops the cached settings so that the next call reads them from the store; otherwise the
    // check could pass on a value that was changed in memory but not saved.
    SPUtils::ResetCache();
    EXPECT_TRUE(SPUtils::GetSettingInfo()->OpenQuick) << "fast reading stays unlocked";
}

TEST_F(ReadWalkTest, ClosingStopsTheSoundsAndEveryCameraEffectAndLogoutCloses) {
    AddChapter(231, {Line(1, "关")}, BRANCH_PARENT);
    Open(231);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "关"; }));
    // Checked while the panel is open, so that the null after the logout shows a change and not a
    // value that was never set.
    EXPECT_NE(IReadPanoramaMode::Current(), nullptr);
    MsgCenter::Instance().SendMsg(EventUI::UILogout);
    Step(2);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(IReadPanoramaMode::Current(), nullptr) << "a closed panel answers nothing";
    EXPECT_TRUE(Logged("关闭相机特效,保留:-2"));
}

TEST_F(ReadWalkTest, BusEventsShowAndHideTheJumpButtonAndTheFastToggle) {
    AddChapter(232, {Line(1, "键")}, BRANCH_PARENT);
    UIReadPanel* panel = Open(232);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "键"; }));
    EXPECT_FALSE(panel->mTgFast->node()->ActiveSelf()) << "fast reading is off by default";
    // The checks follow without a frame step, so the bus has to deliver within Send and the panel
    // has to switch the node in its handler.
    EventBus::Instance().Send(EventUI::OpenQuick, {true});
    EXPECT_TRUE(panel->mTgFast->node()->ActiveSelf());
    EventBus::Instance().Send(EventUI::OpenJumpCont, {true});
    // ActiveSelf asks for the button's own flag, so the check does not depend on whether the
    // settings panel around it is open.
    EXPECT_TRUE(panel->mPanelReadSetting->mBtnTest->node()->ActiveSelf());
    EventBus::Instance().Send(EventUI::OpenJumpCont, {false});
    EXPECT_FALSE(panel->mPanelReadSetting->mBtnTest->node()->ActiveSelf());
    EventBus::Instance().Send(EventUI::OpenQuick, {false});
    EXPECT_FALSE(panel->mTgFast->node()->ActiveSelf());
}

}  // namespace
}  // namespace QelTest
