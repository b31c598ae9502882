// The phone screen as the demo story shows it: the chat chapter read through the reading
// panel (lock screen, banner, swipe, bubbles, typing, the other side typing, the mask),
// the phone call of the first chapter with its timer, the renamed role on the phone, and
// the clock and timer texts.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Slider.h"
#include "server/GameServer.h"
#include "src/autoplay/Autoplayer.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/JUserInfo.h"
#include "src/data/PackageReader.h"
#include "src/data/RoleNames.h"
#include "src/games/InstallGames.h"
#include "src/games/phone/ItemWechaCont.h"
#include "src/games/phone/PanelCall.h"
#include "src/games/phone/PanelLock.h"
#include "src/games/phone/PanelNotice.h"
#include "src/games/phone/PanelWechatCont.h"
#include "src/games/phone/UIPhonePanel.h"
#include "src/net/Api.h"
#include "src/net/NetworkService.h"
#include "src/reading/PanelCont.h"
#include "src/reading/PanelReadOption.h"
#include "tests/src/reading/ReadTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;
namespace fs = std::filesystem;

const fs::path DEMO = QEL_DEMO_DIR;            // the demo as the build compiled it
const fs::path GAME_ASSETS = QEL_GAME_ASSETS;  // the built-in assets merged with the demo's packed files
constexpr int CHAT_CHAPTER = 1203;             // the demo's chat chapter
constexpr int XIAO = 13804;                    // the role who writes to the player

class PhoneScreenTest : public ReadTestScene {
protected:
    void SetUp() override {
        ReadTestScene::SetUp();
        InstallGames();
        GlobalPath::InitPath(mData.string(), GAME_ASSETS.string());
        const fs::path cache = GAME_ASSETS / "CS" / "FilesCache";
        auto base = PackageReader::ReadBaseData(cache / "base_1.dat");
        auto read = PackageReader::ReadReadData(cache / "read_1.dat");
        ASSERT_TRUE(base.ok() && read.ok());
        GlobalGameData::Instance().GameDataMaps = base.value();
        GlobalGameData::Instance().ReadDataMaps = read.value();
        mServer = std::make_unique<Server::GameServer>();
        Server::GameServerOptions o;
        o.database = "sqlite:" + (mRoot / "server.sqlite").string();
        o.content = DEMO / "server";
        o.threads = 1;
        auto st = mServer->Start(o);
        ASSERT_TRUE(st.ok()) << st.error();
        Api::ServerAddr = mServer->ApiUrl();
        MainContainer::Instance().RegisterInstance<INetworkService>(std::make_shared<NetworkService>());
        // Every rewarded ad before a main chapter is watched to its end.
        InstallAds([](const std::string&, std::shared_ptr<GroMoreInfo> info) {
            info->showCallback();
            info->sucCallback();
        });
        PanelCont::TextSpeed = 1;
        ASSERT_TRUE(LogIn());
    }
    void TearDown() override {
        ReadTestScene::TearDown();
        if (mServer) mServer->Stop();
    }

    bool LogIn() {
        const std::string pwd = AesEncryptUtil::Encrypt("secret-pass", AesEncryptUtil::LoginKey);
        bool done = false;
        for (int cmd : {Api::UserRegister, Api::UserLogin}) {
            done = false;
            auto msg = MsgNetHttp::Create(cmd);
            msg->AddBussionInfo(Constant::USERNAME, "phone_reader");
            msg->AddBussionInfo(Constant::PWD, pwd);
            msg->SetActionSuc<JUserInfo>([&](std::shared_ptr<JUserInfo> user) {
                if (cmd == Api::UserLogin) GlobalGameData::TempData()->UserInfo = user;
            });
            msg->SetActionFinish([&] { done = true; });
            msg->Send(*MainContainer::Instance().Get<INetworkService>());
            RunUntil([&] { return done; });
        }
        return GlobalGameData::TempData()->UserInfo != nullptr;
    }

    UIPhonePanel* Phone() const { return UIManager::GetPanel<UIPhonePanel>(); }
    PanelWechatCont* Cont() const { return Phone() ? Phone()->mPanelWechatCont : nullptr; }
    std::string Title() const { return Cont() ? Cont()->mTvName->GetText() : ""; }
    size_t Bubbles() const { return Cont() ? Cont()->Items().size() : 0; }
    std::string LastBubble() const {
        return Bubbles() ? Cont()->Items().back()->mTvText->GetText() : std::string();
    }
    bool LastBubbleIsMine() const {
        return Bubbles() && Cont()->Items().back()->node()->TemplateName() == PanelWechatCont::RIGHT_ITEM;
    }
    bool MaskOpen() const { return UIManager::IsOpen("UIMaskPanel"); }
    // Presses the phone's next button past its cool-down.
    bool PressNext() {
        RunFor(1.05f);
        return Tap(Cont()->mBtnNext->node());
    }
    // Opens the phone on its own with one message (no lock screen).
    UIPhonePanel* OpenWith(int roleid, const std::string& text, ePhoneMode mode = ePhoneMode::Wechat) {
        auto item = Line(1, text, eConType::Dialogue1);
        item->roleid = roleid;
        item->ShowText = text;
        auto data = std::make_shared<UIPhonePanelData>();
        data->ConInfo = item;
        data->Mode = mode;
        return UIManager::Open<UIPhonePanel>(data);
    }

    // The server's start-read answer opens the reading panel, as the home screen does.
    UIReadPanel* OpenFromServer() {
        bool done = false;
        std::shared_ptr<JStartRead> start;
        auto msg = MsgNetHttp::Create(Api::StartRead);
        msg->SetActionSuc<JStartRead>([&](std::shared_ptr<JStartRead> d) { start = std::move(d); });
        msg->SetActionFinish([&] { done = true; });
        msg->Send(*MainContainer::Instance().Get<INetworkService>());
        RunUntil([&] { return done; });
        auto data = std::make_shared<UIReadPanelData>();
        data->ReadInfo = start;
        return dynamic_cast<UIReadPanel*>(panels->Open(UIReadPanel::Name, data));
    }
    // Reads on, picking the option that contains `pick` when one is offered, until `done`.
    bool ReadUntil(const std::function<bool()>& done, const std::vector<std::string>& picks,
                   int maxSteps = 2000) {
        size_t next = 0;
        for (int step = 0; step < maxSteps; ++step) {
            if (done()) return true;
            auto options = Options();
            if (!options.empty() && next < picks.size()) {
                RunFor(0.3f);
                for (auto& [title, button] : options)
                    if (title.find(picks[next]) != std::string::npos) {
                        button->Press();
                        ++next;
                        break;
                    }
                RunUntil([&] { return Options().empty(); }, 2.0f);
                continue;
            }
            // The door walk and the escape run on the way have tests of their own: left
            // at once, as a won game leaves (reading goes on, the panel closes), with the
            // door walk's first-time guide.
            for (const char* game : {"UIDoorPanel", "UIRunGamePanel"})
                if (UIManager::IsOpen(game)) {
                    MsgCenter::Instance().SendMsg(EventUI::UINextCont);
                    UIManager::Close(game);
                    UIManager::Close("UIGuidePanel");
                }
            // A tap on the story, unless the phone took the screen meanwhile (its backdrop
            // would catch the tap).
            RunFor(0.25f);
            if (done()) return true;
            if (UIReadPanel* panel = Panel(); panel && panel->mBtnNext) panel->mBtnNext->Press();
            Step(1);
        }
        return done();
    }

    // The chat lines of the transcript file `path` so far.
    static std::string ChatLines(const fs::path& path) {
        std::ifstream in(path);
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("chat ", 0) == 0) out += line + "\n";
        return out;
    }

    std::unique_ptr<Server::GameServer> mServer;  // the game server of the test
};

TEST_F(PhoneScreenTest, TheChatChapterOpensOnTheLockScreenAndAFullSwipeStartsTheConversation) {
    Open(CHAT_CHAPTER);
    ASSERT_TRUE(RunUntil([&] { return Phone() != nullptr; }));
    UIPhonePanel* phone = Phone();
    EXPECT_EQ(phone->mData().Mode, ePhoneMode::Wechat);
    EXPECT_NE(phone->mSoundWechat, nullptr) << "the message sound played";
    EXPECT_FALSE(Logged(UIPhonePanel::NO_SOUND));
    EXPECT_FALSE(phone->mPanelCall->node()->ActiveSelf());
    PanelLock* lock = phone->mPanelLock;
    ASSERT_TRUE(lock->node()->ActiveInHierarchy());
    EXPECT_FALSE(Cont()->node()->ActiveSelf());
    EXPECT_TRUE(phone->mIvBack->raycastTarget) << "the backdrop catches touches in chat mode";
    // The banner: sender, message, and it slides down to y 0 after 0.1 s + 0.1 s.
    EXPECT_EQ(lock->mPanelNotice->mTvName->GetText(), "小雨");
    EXPECT_EQ(lock->mPanelNotice->mTvDesc->GetText(), "你明天复习笔记借我抄一下！！");
    RunFor(0.3f);
    EXPECT_FLOAT_EQ(lock->mPanelNotice->node()->Transform().AnchoredPosition().y, 0.0f);
    EXPECT_EQ(lock->mTvDate->GetText(), PanelLock::WeekdayName(PanelLock::Now().tm_wday));

    // Short of the end nothing happens; at the end the conversation starts with the
    // message at once (the first bubble of an empty conversation does not wait).
    lock->mSlUnlock->SetValue(0.99f);
    Step(2);
    EXPECT_TRUE(lock->node()->ActiveSelf());
    EXPECT_EQ(Bubbles(), 0u);
    lock->mSlUnlock->SetValue(1.0f);
    EXPECT_FALSE(lock->node()->ActiveSelf());
    EXPECT_FALSE(phone->mIvBack->raycastTarget);
    ASSERT_EQ(Bubbles(), 1u);
    EXPECT_EQ(LastBubble(), "你明天复习笔记借我抄一下！！");
    EXPECT_FALSE(LastBubbleIsMine());
    EXPECT_EQ(Title(), "小雨");
    EXPECT_FALSE(MaskOpen());

    // The next left-hand message: "对方输入中..." for 0.1 s a character (4 here).
    ASSERT_TRUE(PressNext());
    Step(2);
    EXPECT_EQ(Title(), PanelWechatCont::TYPING);
    EXPECT_TRUE(MaskOpen());
    EXPECT_FALSE(Tap(Cont()->mBtnNext->node())) << "the mask keeps next from being pressed";
    RunFor(0.3f);
    EXPECT_EQ(Bubbles(), 1u);
    RunFor(0.2f);
    ASSERT_EQ(Bubbles(), 2u);
    EXPECT_EQ(LastBubble(), "在吗？？");
    EXPECT_EQ(Title(), "小雨");
    EXPECT_FALSE(MaskOpen());

    // The player's own message is typed into the input box, then sent on the right.
    ASSERT_TRUE(PressNext());
    RunFor(0.27f);
    EXPECT_EQ(Cont()->mTvInput->GetText(), "我在");
    RunFor(0.3f);
    EXPECT_EQ(Cont()->mTvInput->GetText(), "我在学校。");
    EXPECT_EQ(Bubbles(), 2u);
    RunFor(0.15f);
    ASSERT_EQ(Bubbles(), 3u);
    EXPECT_TRUE(LastBubbleIsMine());
    EXPECT_EQ(LastBubble(), "我在学校。");
    EXPECT_EQ(Cont()->mTvInput->GetText(), "");
    // The avatars arrived from the story's files.
    EXPECT_NE(Cont()->Items().front()->mIvHeader->texture, nullptr);
    EXPECT_NE(Cont()->Items().back()->mIvHeader->texture, nullptr);
    EXPECT_TRUE(Logged("下一条微信："));
}

TEST_F(PhoneScreenTest, TheStoryReachesTheChatWhoseMessagesPlayOnThePhoneAndReadingGoesOnAfterIt) {
    ASSERT_NE(OpenFromServer(), nullptr);
    // The main line (past the first chapter's call) to the third chapter's message, which
    // the player answers.
    ASSERT_TRUE(ReadUntil([&] { return Phone() && Phone()->mData().Mode == ePhoneMode::Wechat; },
                          {"回教室", "我帮你", "回小雨的消息"}));
    EXPECT_EQ(Panel()->mCurrChapterInfo->chapterid, CHAT_CHAPTER);
    EXPECT_TRUE(Phone()->mPanelLock->node()->ActiveInHierarchy());
    RunFor(0.3f);
    Phone()->mPanelLock->mSlUnlock->SetValue(1.0f);
    std::vector<std::string> seen;
    for (int i = 0; i < 40 && Phone(); ++i) {
        RunFor(3.0f);  // the longest message types or waits for less
        if (!Phone()) break;
        if (seen.size() < Bubbles()) seen.push_back(LastBubble());
        Tap(Cont()->mBtnNext->node());
    }
    ASSERT_GE(seen.size(), 11u);
    EXPECT_EQ(seen.front(), "你明天复习笔记借我抄一下！！");
    EXPECT_EQ(seen.back(), "林默，你回头看看。");
    // The chapter after the chat reads in the reading panel again.
    EXPECT_EQ(Phone(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return !ShownText().empty(); }, 5.0f) || (TapNext(), !ShownText().empty()));
    EXPECT_NE(Panel()->mCurrChapterInfo->chapterid, CHAT_CHAPTER);
}

TEST_F(PhoneScreenTest, TheAutoplaySwipesTheLockOpenAndTapsThroughTheChatWithInputEventsOnly) {
    Open(CHAT_CHAPTER);
    Transcript transcript;
    ASSERT_TRUE(transcript.Open((mRoot / "t.txt").string()).ok());
    Autoplayer player(*app, AutoplayOptions{}, transcript);
    ASSERT_TRUE(RunUntil([&] { return Phone() && !Phone()->mPanelLock->node()->ActiveSelf(); }, 10.0f))
        << "the lock screen is swiped open";
    EXPECT_EQ(Bubbles(), 1u);
    ASSERT_TRUE(RunUntil([&] { return Bubbles() >= 11; }, 90.0f)) << Bubbles();
    EXPECT_EQ(LastBubble(), "林默，你回头看看。");
    EXPECT_EQ(player.State(), Autoplayer::eState::Playing);
    // Every message is a chat line, in order, with its sender (the player's own: "me").
    const std::string xiao = "chat " + RoleNames::DisplayName(XIAO) + " | ";
    const std::string expected =
        xiao + "你明天复习笔记借我抄一下！！\n" + xiao + "在吗？？\nchat me | 我在学校。\n" + xiao +
        "这么晚你去学校干嘛？？\n" + xiao + "等等，你是不是在三楼？\nchat me | 你怎么知道？\n" + xiao +
        "学校群里有人发了张照片，三楼最里面那间教室亮着灯。\n" + xiao +
        "可那间是堆杂物的啊，根本没有十三班。\n" + xiao + "照片里你旁边还站着一个人。\n" +
        "chat me | 没有人。\n" + xiao + "林默，你回头看看。\n";
    ASSERT_TRUE(RunUntil([&] { return ChatLines(mRoot / "t.txt").size() >= expected.size(); }, 5.0f))
        << ChatLines(mRoot / "t.txt");
    EXPECT_EQ(ChatLines(mRoot / "t.txt"), expected);
}

TEST_F(PhoneScreenTest, AChatLineOfTheAutoplayHasTheMessageWithoutItsMarkup) {
    OpenWith(XIAO, "<color=#FF4040>快跑</color>，<b>别回头</b>！");
    Transcript transcript;
    ASSERT_TRUE(transcript.Open((mRoot / "t.txt").string()).ok());
    Autoplayer player(*app, AutoplayOptions{}, transcript);
    ASSERT_TRUE(RunUntil([&] { return !ChatLines(mRoot / "t.txt").empty(); }, 5.0f));
    EXPECT_EQ(ChatLines(mRoot / "t.txt"), "chat " + RoleNames::DisplayName(XIAO) + " | 快跑，别回头！\n");
}

TEST_F(PhoneScreenTest, ARenamedRoleShowsItsNewNameOnTheBannerAndTheChatTitle) {
    auto user = std::make_shared<JUserData>();
    auto renamed = std::make_shared<JRoleName>();
    renamed->roleid = XIAO;
    renamed->rolename = "雨";
    user->openroles.push_back(renamed);
    GlobalGameData::SetUserData(user);
    Open(CHAT_CHAPTER);
    ASSERT_TRUE(RunUntil([&] { return Phone() != nullptr; }));
    EXPECT_EQ(Phone()->mPanelLock->mPanelNotice->mTvName->GetText(), "雨");
    Phone()->mPanelLock->mSlUnlock->SetValue(1.0f);
    EXPECT_EQ(Title(), "雨");
}

TEST_F(PhoneScreenTest, APlayerMessageOfTwentyCharactersTypesForTwoSecondsThenWaitsATenth) {
    const std::string twenty = "一二三四五六七八九十一二三四五六七八九十";
    OpenWith(Constant::MainROLEID, twenty);
    ASSERT_NE(Phone(), nullptr);
    EXPECT_FALSE(Phone()->mPanelLock->node()->ActiveSelf()) << "not the first item: no lock screen";
    RunFor(1.9f);
    EXPECT_LT(Cont()->mTvInput->GetText().size(), twenty.size());
    EXPECT_TRUE(MaskOpen());
    RunFor(0.15f);
    EXPECT_EQ(Cont()->mTvInput->GetText(), twenty);
    EXPECT_EQ(Bubbles(), 0u);
    RunFor(0.1f);
    EXPECT_EQ(Bubbles(), 1u);
    EXPECT_FALSE(MaskOpen());
}

TEST_F(PhoneScreenTest, BubblesAreSizedToTheirWrappedTextAndTheListGrowsAndScrollsToTheNewest) {
    OpenWith(XIAO, "在吗？？");
    ASSERT_EQ(Bubbles(), 1u);
    // Three long messages: each wraps over several lines and together they overflow the list.
    std::string longText;
    for (int i = 0; i < 9; ++i) longText += "照片里你旁边还站着一个人。";
    for (int i = 2; i <= 4; ++i) {
        auto item = Line(i, longText, eConType::Dialogue1);
        item->roleid = XIAO;
        item->ShowText = longText;
        Cont()->ShowData(item);
        ASSERT_TRUE(RunUntil([&] { return Bubbles() == static_cast<size_t>(i); }, 20.0f)) << i;
    }
    RunFor(0.5f);  // the layout and the scroll to the newest
    Eng::Node* content = Cont()->Content;
    const float rowWidth = content->Transform().GetRect().width - 24;  // the list's margins
    const float maxBubble = rowWidth - ItemWechaCont::AVATAR_ROOM;
    ItemWechaCont* shortItem = Cont()->Items().front();
    EXPECT_LT(shortItem->Bubble->Transform().GetRect().width, maxBubble / 2)
        << "a short message, a narrow bubble";
    float rows = 0;
    for (ItemWechaCont* item : Cont()->Items()) {
        Eng::Text* text = item->mTvText;
        const Eng::Rect shown = text->node()->Transform().GetRect();
        // Every wrapped line fits the text's rect: nothing is cut off.
        EXPECT_LE(text->PreferredHeight(), shown.height + 0.5f) << text->GetText();
        EXPECT_LE(item->Bubble->Transform().GetRect().width, maxBubble + 0.5f);
        rows += item->node()->Transform().GetRect().height;
    }
    ItemWechaCont* last = Cont()->Items().back();
    EXPECT_NEAR(last->Bubble->Transform().GetRect().width, maxBubble, 0.5f)
        << "a long message wraps at the maximum";
    EXPECT_GT(last->mTvText->PreferredHeight(), 3 * last->mTvText->FontSize()) << "several lines";
    EXPECT_GT(last->node()->Transform().GetRect().height, last->Bubble->Transform().GetRect().height);
    // The list is as high as its rows, and its end, the newest bubble, is in view.
    EXPECT_GE(content->Transform().GetRect().height, rows);
    const Eng::Rect view = content->Parent()->Transform().WorldRect();
    const Eng::Rect newest = last->node()->Transform().WorldRect();
    EXPECT_GT(rows, view.height) << "the messages overflow the list";
    EXPECT_GE(newest.y, view.y - 1.0f) << "the newest bubble's bottom is in view";
    EXPECT_LE(newest.yMax(), view.yMax() + 1.0f);
}

TEST_F(PhoneScreenTest, WithoutTheMessageSoundTheChatStillOpensAndTheMissingClipIsLogged) {
    GlobalPath::InitPath(mData.string(), mAssets.string());  // assets without the built-in sounds
    OpenWith(XIAO, "在吗？？");
    ASSERT_NE(Phone(), nullptr);
    EXPECT_EQ(Phone()->mSoundWechat, nullptr);
    EXPECT_TRUE(Logged(UIPhonePanel::NO_SOUND));
    EXPECT_EQ(Bubbles(), 1u);
}

TEST_F(PhoneScreenTest, ClosingThePhoneWhileAMessageTypesTakesTheMaskAway) {
    OpenWith(Constant::MainROLEID, "我在学校门口等你。");
    RunFor(0.3f);
    ASSERT_TRUE(MaskOpen());
    UIManager::Close(UIPhonePanel::Name);
    Step(2);
    EXPECT_FALSE(MaskOpen());
}

TEST_F(PhoneScreenTest, TheFirstChapterCallShowsTheCallerAndItsTimerUntilTheCallEnds) {
    Open(1101);
    ASSERT_TRUE(RunUntil([&] { return Panel() && Panel()->mCurrCont; }, 10.0f));
    for (int i = 0; i < 80 && !Phone(); ++i) TapNext();
    ASSERT_NE(Phone(), nullptr);
    UIPhonePanel* phone = Phone();
    EXPECT_EQ(phone->mData().Mode, ePhoneMode::Call);
    EXPECT_FALSE(phone->PanelWechat->ActiveSelf());
    EXPECT_EQ(phone->mPanelCall->mTvName->GetText(), "陈老师");
    EXPECT_EQ(phone->mPanelCall->mTvTime->GetText(), "00:00") << "the layout text until the first second";
    RunFor(1.02f);
    EXPECT_EQ(phone->mPanelCall->mTvTime->GetText(), "00:01");
    RunFor(74.0f);
    EXPECT_EQ(phone->mPanelCall->mTvTime->GetText(), "01:15");
    EXPECT_NE(ShownText(), "") << "the dialogue goes on in the reading panel";
    // The call lines tap on through the phone (it does not catch touches); the first
    // line after the call closes it.
    for (int i = 0; i < 10 && Phone(); ++i) TapNext();
    EXPECT_EQ(Phone(), nullptr);
}

TEST_F(PhoneScreenTest, ClockAndCallTimerTexts) {
    struct Clock {
        int hour, minute;
        const char* shown;
    } clocks[] = {{21, 0, "09:00"}, {0, 30, "12:30"}, {12, 5, "12:05"}, {9, 59, "09:59"}, {23, 59, "11:59"}};
    for (const Clock& c : clocks) {
        std::tm t{};
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        EXPECT_EQ(PanelLock::FormatClock(t), c.shown) << c.hour << ":" << c.minute;
    }
    struct Call {
        float seconds;
        const char* shown;
    } calls[] = {{0, "00:00"}, {75, "01:15"}, {3725, "02:05"}, {3599, "59:59"}, {59.9f, "00:59"}};
    for (const Call& c : calls) EXPECT_EQ(PanelCall::FormatCallTime(c.seconds), c.shown) << c.seconds;
    const char* days[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    for (int d = 0; d < 7; ++d) EXPECT_EQ(PanelLock::WeekdayName(d), days[d]);
}

}  // namespace
}  // namespace QelTest
