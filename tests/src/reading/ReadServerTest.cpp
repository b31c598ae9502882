// The reading panel against the real game server on 127.0.0.1 (SQLite in the test's
// folder) serving the compiled demo story: start-read and resume, saves, the next
// chapter with its ad, choices committed through the option panel (one by its
// countdown), replies and branches, the death branch, the server's refusals and a stopped
// server, and a read of the main line through its choices to an ending.
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "server/GameServer.h"
#include "src/core/Constant.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/MainContainer.h"
#include "src/core/SPUtils.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/JUserInfo.h"
#include "src/data/PackageReader.h"
#include "src/net/Api.h"
#include "src/net/NetworkService.h"
#include "src/reading/PanelChapterSplash.h"
#include "src/reading/PanelCont.h"
#include "src/reading/PanelReadOption.h"
#include "tests/src/reading/ReadTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;
namespace fs = std::filesystem;

const fs::path DEMO = QEL_DEMO_DIR;  // the demo as the build compiled it

class ReadServerTest : public ReadTestScene {
protected:
    void SetUp() override {
        ReadTestScene::SetUp();
        // The demo's packed files stand in for the packed assets; nothing is downloaded.
        GlobalPath::InitPath(mData.string(), (DEMO / "assets").string());
        const fs::path cache = DEMO / "assets" / "CS" / "FilesCache";
        auto base = PackageReader::ReadBaseData(cache / "base_1.dat");
        auto read = PackageReader::ReadReadData(cache / "read_1.dat");
        ASSERT_TRUE(base.ok() && read.ok());
        GlobalGameData::Instance().GameDataMaps = base.value();
        GlobalGameData::Instance().ReadDataMaps = read.value();
        StartServer();
        MainContainer::Instance().RegisterInstance<INetworkService>(std::make_shared<NetworkService>());
        InstallAds([this](const std::string& codeId, std::shared_ptr<GroMoreInfo> info) {
            mAds.push_back(codeId);
            info->showCallback();
            info->sucCallback();
        });
        PanelCont::TextSpeed = 1;
        ASSERT_TRUE(RegisterAndLogIn());
    }
    void TearDown() override {
        ReadTestScene::TearDown();
        if (mServer) mServer->Stop();
    }

    void StartServer() {
        if (mServer) mServer->Stop();
        mServer = std::make_unique<Server::GameServer>();
        Server::GameServerOptions o;
        o.database = "sqlite:" + (mRoot / "server.sqlite").string();
        o.content = DEMO / "server";
        o.threads = 1;
        auto st = mServer->Start(o);
        ASSERT_TRUE(st.ok()) << st.error();
        Api::ServerAddr = mServer->ApiUrl();
    }

    // Sends one command through the service and steps until it ends.
    template <class T>
    std::shared_ptr<T> Call(int cmd, const MsgNetHttp::Fields& fields = {}) {
        bool done = false;
        std::shared_ptr<T> data;
        auto msg = MsgNetHttp::Create(cmd);
        for (const auto& [k, v] : fields) msg->AddBussionInfo(k, v);
        msg->SetActionSuc<T>([&](std::shared_ptr<T> d) {
            data = std::move(d);
            done = true;
        });
        msg->SetActionFail([&](int code, const std::string& m) {
            ADD_FAILURE() << cmd << " failed: " << code << " " << m;
            done = true;
        });
        msg->Send(*MainContainer::Instance().Get<INetworkService>());
        RunUntil([&] { return done; });
        return data;
    }

    bool RegisterAndLogIn() {
        const std::string pwd = AesEncryptUtil::Encrypt("secret-pass", AesEncryptUtil::LoginKey);
        const std::string name = "reader_" + std::to_string(reinterpret_cast<uintptr_t>(this) % 100000);
        Call<JUserInfo>(Api::UserRegister, {{Constant::USERNAME, name}, {Constant::PWD, pwd}});
        auto user = Call<JUserInfo>(Api::UserLogin, {{Constant::USERNAME, name}, {Constant::PWD, pwd}});
        if (!user) return false;
        GlobalGameData::TempData()->UserInfo = user;
        return true;
    }

    std::shared_ptr<JStartRead> StartRead() { return Call<JStartRead>(Api::StartRead); }

    // Opens the reading panel with the server's start-read answer.
    UIReadPanel* OpenRead(std::shared_ptr<JStartRead> info) {
        auto data = std::make_shared<UIReadPanelData>();
        data->ReadInfo = std::move(info);
        return dynamic_cast<UIReadPanel*>(panels->Open(UIReadPanel::Name, data));
    }

    // Taps on (and picks the option whose title contains the first of `picks` not yet used)
    // until `done` holds; false after `maxSteps` steps.
    bool ReadUntil(const std::function<bool()>& done, std::vector<std::string> picks = {},
                   int maxSteps = 600) {
        for (int step = 0; step < maxSteps; ++step) {
            if (done()) return true;
            auto options = Options();
            if (!options.empty() && !picks.empty()) {
                RunFor(0.3f);  // the entry animation
                for (auto& [title, button] : options) {
                    if (title.find(picks.front()) == std::string::npos) continue;
                    mChosen.push_back(title);
                    button->Press();
                    picks.erase(picks.begin());
                    break;
                }
                RunUntil([&] { return Options().empty(); }, 2.0f);
                continue;
            }
            TapNext();
        }
        return done();
    }

    int ChapterId() {
        UIReadPanel* panel = Panel();
        return panel && panel->mCurrChapterInfo ? panel->mCurrChapterInfo->chapterid : 0;
    }

    std::unique_ptr<Server::GameServer> mServer;  // the game server of the test
    std::vector<std::string> mAds;                // ads asked for, by chapter id
    std::vector<std::string> mChosen;             // option titles pressed
};

TEST_F(ReadServerTest, ANewPlayerStartsAtTheFirstChapterAndResumesWhereTheSaveWasMade) {
    auto start = StartRead();
    ASSERT_TRUE(start && start->showinfo);
    EXPECT_EQ(start->showinfo->chapterid, 1101);
    UIReadPanel* panel = OpenRead(start);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(ReadUntil([&] { return ShownText().find("明天就是期末考") != std::string::npos; }));
    const int conid = panel->mCurrCont->conid;
    // The save button: the request, then the toast.
    RunFor(3.1f);
    panel->mBtnSave->Press();
    ASSERT_TRUE(RunUntil([&] { return ToastText() == "存档成功"; }));
    EXPECT_EQ(panel->AsyncHelper()->LastSavedConId(), conid);
    panels->Close(panel);
    Step(2);

    // The server resumes there; the walk restores the first item's music, background
    // and weather from the items before it.
    auto resume = StartRead();
    ASSERT_TRUE(resume && resume->showinfo);
    EXPECT_EQ(resume->showinfo->chapterid, 1101);
    EXPECT_EQ(resume->showinfo->conid, conid);
    panel = OpenRead(resume);
    ASSERT_TRUE(RunUntil([&] { return ShownText().find("明天就是期末考") != std::string::npos; }));
    EXPECT_TRUE(Logged("bgm:music/rain_night.ogg,bg:bg/school_gate_night.png,skyid:TYPE_RAIN"));
    EXPECT_EQ(panel->mOpenWeather, eWeatherType::TYPE_RAIN);
    EXPECT_TRUE(Logged("无须进入广告") || mAds.empty());
}

TEST_F(ReadServerTest, ATimedChoiceCommitsTheFirstOptionAndItsBranchFollows) {
    UIReadPanel* panel = OpenRead(StartRead());
    ASSERT_TRUE(ReadUntil([&] { return !Options().empty(); }));
    ASSERT_EQ(Options().front().first, "上楼看看");
    // Nobody chooses: the 12 s countdown commits the first option; its reply, then the
    // branch to 1201.
    ASSERT_TRUE(RunUntil([&] { return Logged("倒计时到了，自动选择第一个选项"); }, 13.0f));
    ASSERT_TRUE(ReadUntil([&] { return ChapterId() == 1201; }, {}, 10));
    ASSERT_TRUE(RunUntil([&] { return ShownText().find("十一、十二、十三") != std::string::npos; }, 3.0f));
    EXPECT_EQ(panel->mCurrChapterInfo->pchapterid > 0, true);
    EXPECT_TRUE(mAds.empty()) << "a branch chapter has no ad";
}

TEST_F(ReadServerTest, RepliesOfAChoiceAreSavedUnderTheAskingItemAndTheNextMainChapterComesAfterAnAd) {
    UIReadPanel* panel = OpenRead(StartRead());
    ASSERT_TRUE(ReadUntil([&] { return ChapterId() == 1101 && !Options().empty(); }));
    const int asking = panel->mCurrCont->conid;
    ASSERT_TRUE(
        ReadUntil([&] { return ShownText().find("我什么也没听见") != std::string::npos; }, {"回教室"}));
    // The reply is saved as the item that asked.
    ASSERT_TRUE(panel->GetAsyncBean().has_value());
    EXPECT_EQ(panel->GetAsyncBean()->conid, asking);
    RunFor(1.2f);  // the save one second after the commit
    EXPECT_EQ(panel->AsyncHelper()->LastSavedConId(), asking);

    // The rest of the chapter, then the next main chapter behind its ad.
    ASSERT_TRUE(ReadUntil([&] { return ChapterId() == 1102; }));
    EXPECT_EQ(mAds, std::vector<std::string>{"1102"});
    EXPECT_EQ(SPUtils::GetString(UIReadPanel::SP_AD_CHAPTER), "1102");
    EXPECT_TRUE(AnaSent("#readReadDuration #chapterid=1101"));
}

TEST_F(ReadServerTest, TheDeathBranchReturnsToTheChoiceWithoutTitleCardOrAd) {
    UIReadPanel* panel = OpenRead(StartRead());
    ASSERT_TRUE(ReadUntil([&] { return ChapterId() == 1103 && !Options().empty(); },
                          {"回教室", "我帮你", "先不管了"}, 1500));
    const int branchPoint = panel->mCurrCont->conid;
    const size_t adsBefore = mAds.size();
    RunFor(6.0f);  // the chapter's own title-card item has faded out
    ASSERT_FALSE(panel->mPanelChapterSplash->node()->ActiveInHierarchy());
    ASSERT_TRUE(ReadUntil([&] { return ChapterId() == 1301; }, {"逃下去"}));
    ASSERT_TRUE(ReadUntil([&] { return ChapterId() == 1103; }));
    EXPECT_TRUE(Logged("跳出支线"));
    EXPECT_EQ(mAds.size(), adsBefore) << "no ad on the way back";
    for (int frame = 0; frame < 30; ++frame, Step(1))
        ASSERT_FALSE(panel->mPanelChapterSplash->node()->ActiveInHierarchy()) << "no title card";
    ASSERT_TRUE(ReadUntil([&] { return !Options().empty(); }, {}, 20));
    EXPECT_EQ(panel->mCurrCont->conid, branchPoint) << "the same choice is offered again";
}

TEST_F(ReadServerTest, TheMainLineReadsThroughItsChoicesToAnEnding) {
    OpenRead(StartRead());
    bool ended = false;
    ASSERT_TRUE(ReadUntil(
        [&] {
            ended = ended || Panel() == nullptr;
            return ended;
        },
        {"回教室", "我帮你", "先不管了", "红绳"}, 3000));
    EXPECT_EQ(mChosen.size(), 4u) << ::testing::PrintToString(mChosen);
    EXPECT_TRUE(AnaSent("#ending #chapterid=1401 #msg=大结局"));
    EXPECT_TRUE(Logged("成就启动"));
    EXPECT_TRUE(Logged("完结：FINISH_TYPE_ALL"));
    EXPECT_EQ(mAds, (std::vector<std::string>{"1102", "1103"}));
}

TEST_F(ReadServerTest, ANextChapterRequestThatFailsIsSentAgainByTheNextTap) {
    UIReadPanel* panel = OpenRead(StartRead());
    ASSERT_TRUE(ReadUntil([&] { return ChapterId() == 1101 && !Options().empty(); }));
    ASSERT_TRUE(ReadUntil(
        [&] {
            return panel->GetNextContID() == 0 && panel->mCurrCont &&
                   panel->mCurrCont->type == eConType::Aside0;
        },
        {"回教室"}));
    // The session the server no longer knows: refused with code 2.
    auto user = GlobalGameData::TempData()->UserInfo;
    const std::string token = user->token;
    user->token = std::string(64, '0');
    ASSERT_TRUE(ReadUntil([&] { return AnaSent("#nextChapterError #chapterid=1101"); }, {}, 10));
    EXPECT_EQ(ChapterId(), 1101);

    // The server stops: the request fails again, and the tap after its restart goes on.
    auto again = std::make_shared<JUserInfo>(*user);
    again->token = token;
    GlobalGameData::TempData()->UserInfo = again;
    mServer->Stop();
    const int before = CountLogged("请求下一章接口：1101");
    TapNext();
    ASSERT_TRUE(RunUntil([&] { return CountLogged("请求下一章接口：1101") > before; }));
    RunFor(1.0f);
    EXPECT_EQ(ChapterId(), 1101);
    StartServer();
    ASSERT_TRUE(ReadUntil([&] { return ChapterId() == 1102; }, {}, 10));
}

TEST_F(ReadServerTest, AChapterThePlayerHasNotOpenedIsRefusedAtItsEndAndTheSavedPositionStays) {
    // A new player has opened 1101 only; the side chapter 1202 is reached through a
    // choice of the story. Read without it, its end is refused with code 0.
    auto info = std::make_shared<JStartRead>();
    info->showinfo = std::make_shared<JShowinfo>();
    info->showinfo->chapterid = 1202;
    UIReadPanel* panel = OpenRead(info);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(ReadUntil([&] { return AnaSent("#nextChapterError"); }, {}, 40));
    EXPECT_TRUE(AnaSent("#nextChapterError #chapterid=1202 #msg=chapter not opened"))
        << ::testing::PrintToString(*mAnaEvents);
    EXPECT_EQ(ToastText(), "0:chapter not opened");
    EXPECT_TRUE(Logged("同步存档失败：chapter not opened")) << "its saves are refused too";
    EXPECT_EQ(Panel(), panel) << "the reading panel stays open on the refused chapter";
    EXPECT_EQ(ChapterId(), 1202);
    // The next tap asks again and is refused again; the server's position did not move.
    const int asked = CountLogged("请求下一章接口：1202");
    TapNext();
    ASSERT_TRUE(RunUntil([&] { return CountLogged("请求下一章接口：1202") > asked; }));
    RunFor(0.5f);
    EXPECT_EQ(ChapterId(), 1202);
    auto start = StartRead();
    ASSERT_TRUE(start && start->showinfo);
    EXPECT_EQ(start->showinfo->chapterid, 1101);
}

TEST_F(ReadServerTest, AStartReadWithoutAPositionIsTheMissingChapterError) {
    // What a start-read answer without "showinfo" parses to.
    auto parsed = RecordJson::FromJson<JStartRead>(R"({"unlockrole":[13783]})");
    ASSERT_TRUE(parsed.ok());
    OpenRead(std::make_shared<JStartRead>(parsed.value()));
    ASSERT_TRUE(RunUntil([&] { return !PopupText().empty(); }));
    EXPECT_EQ(PopupText(), "获取章节信息失败，请联系工作人员进行数据更新，按确定回到主界面");
    EXPECT_TRUE(AnaSent("#chapterInfoEmpty #chapterid="));
}

}  // namespace
}  // namespace QelTest
