// The option panel without a server: one button per option with the entry animation, and
// a commit that cannot be sent (no network service yet) showing the error toast while the
// options and the countdown stay. The commit against the server: OptionCommitServerTest.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/EventUI.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/MsgCenter.h"
#include "src/core/ServiceCalls.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/data/JConInfo.h"
#include "src/data/JOptionResult.h"
#include "src/reading/PanelReadOption.h"
#include "tests/src/reading/ReadingTestScene.h"

namespace QelTest {
namespace {

// Keeps the results the option panel sends.
struct ResultReceiver : Qel::IMsgReceiver {
    std::vector<std::shared_ptr<Qel::JOptionResult>> results;
    void ProcessMsg(int eventId, Qel::MsgBase& msg) override {
        auto* ui = dynamic_cast<Qel::UIMsg*>(&msg);
        auto* data = ui ? ui->DataAs<std::shared_ptr<Qel::JOptionResult>>() : nullptr;
        results.push_back(data ? *data : nullptr);
    }
};

class PanelReadOptionTest : public ReadingTestScene {
protected:
    void SetUp() override {
        ReadingTestScene::SetUp();
        ASSERT_NE(ReadPanel(), nullptr);
        option = ReadPanel()->Find<Qel::PanelReadOption>("PanelReadOption");
        ASSERT_NE(option, nullptr);
        Qel::MsgCenter::Instance().RegisterMsg(&receiver, Qel::EventUI::CommitOptionResult);
    }
    void TearDown() override {
        Qel::MsgCenter::Instance().UnRegisterAll(&receiver);
        ReadingTestScene::TearDown();
    }
    std::shared_ptr<Qel::MsgUIOption> Choice(int optime) {
        auto con = Make<Qel::JConInfo>(
            R"({"conid": 1003, "type": 1, "optype": 1, "optime": )" + std::to_string(optime) +
            R"(, "optionlist": [{"opid": 11, "title": "开门"}, {"opid": 12, "title": "躲起来"}]})");
        return std::make_shared<Qel::MsgUIOption>(con, 101);
    }
    std::vector<Eng::Node*> Buttons() {
        std::vector<Eng::Node*> out;
        for (Eng::Node* n : option->PanelOption->Children())
            if (!n->IsDestroyPending()) out.push_back(n);
        return out;
    }
    std::string ToastText() {
        Eng::UIPanel* toast = Qel::UIManager::GetPanel("UIToast");
        return toast ? TextOf(toast->node(), "TvContent") : "";
    }
    Qel::PanelReadOption* option = nullptr;
    ResultReceiver receiver;
};

TEST_F(PanelReadOptionTest, ButtonsRiseAndFadeInWithTheOptionTitles) {
    option->ShowOption(Choice(0), nullptr);
    EXPECT_TRUE(option->node()->ActiveInHierarchy());
    EXPECT_FALSE(option->PanelCountDown->ActiveSelf());
    auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(TextOf(buttons[0], "Label"), "开门");
    EXPECT_EQ(TextOf(buttons[1], "Label"), "躲起来");
    EXPECT_FLOAT_EQ(option->PanelOption->Transform().AnchoredPosition().y, -50.0f);
    EXPECT_FLOAT_EQ(option->mCgOption->alpha, 0.0f);
    RunFor(0.1f);
    EXPECT_GT(option->PanelOption->Transform().AnchoredPosition().y, -50.0f);
    EXPECT_LT(option->PanelOption->Transform().AnchoredPosition().y, 0.0f);
    RunFor(0.2f);
    EXPECT_FLOAT_EQ(option->PanelOption->Transform().AnchoredPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(option->mCgOption->alpha, 1.0f);

    // Shown again: the old buttons are replaced, not added to.
    option->ShowOption(Choice(0), nullptr);
    Step(1);
    EXPECT_EQ(Buttons().size(), 2u);
    EXPECT_EQ(option->PanelOption->ChildCount(), 2);
}

TEST_F(PanelReadOptionTest, AFailedCommitShowsTheErrorToastAndKeepsTheOptions) {
    // No transport is installed yet: the request fails through its failure path.
    RunFor(1.0f);
    option->ShowOption(Choice(2), nullptr);
    RunFor(0.3f);
    ASSERT_TRUE(Tap(Buttons()[0]));
    Step(2);
    EXPECT_EQ(ToastText(), std::string(Qel::ServiceCalls::NO_NETWORK) + "(0)");
    EXPECT_TRUE(option->node()->ActiveSelf());
    EXPECT_EQ(Buttons().size(), 2u);
    EXPECT_TRUE(receiver.results.empty());
    // The countdown keeps running and commits the first option when it ends.
    RunFor(2.0f);
    EXPECT_TRUE(Logged(Qel::PanelReadOption::COUNTDOWN_LOG));
    EXPECT_TRUE(option->node()->ActiveSelf());
}

}  // namespace
}  // namespace QelTest
