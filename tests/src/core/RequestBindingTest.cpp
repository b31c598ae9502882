// Requests through the panel, element and view-controller bases: keys, binding, the
// cancel on hide and clear on close, the success/failure dispatch, and a bound request
// whose panel is gone calling nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "src/core/IOCViewController.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgNetHttp.h"
#include "src/core/ServiceCalls.h"
#include "src/core/UIElementExt.h"
#include "src/core/UIIOCPanel.h"
#include "src/core/UIManager.h"
#include "tests/src/core/CoreTestScene.h"
#include "tests/src/core/FakeNetworkService.h"

namespace {

using namespace Qel;

// Adds only its name to UIIOCPanel, so the requests, their keys and the cancel and clear calls
// seen in these tests come from the base classes.
class UINetPanel : public UIIOCPanel {
public:
    static constexpr const char* Name = "UINetPanel";
};

// What the callbacks of one request did.
struct Calls {
    // Stays empty both when no success ran and when the success came without data; succeeded tells
    // the two apart.
    std::vector<int> data;   // success data (list of ints)
    bool succeeded = false;  // success callback ran
    // The default has to be -1 because 0 is a real failure code here, used for empty or unreadable
    // answers and for a missing network service.
    int failCode = -1;       // failure code, -1 when no failure
    std::string failMsg;     // failure message
    int finishes = 0;        // finish callbacks
};

// Hooks all three callbacks of a request to one Calls record. The record is captured by reference,
// so it must outlive each message that can still call back.
void Wire(MsgNetHttp& m, Calls& calls, bool dataNotNull = true) {
    m.SetActionSuc<std::vector<int>>(
         [&calls](std::shared_ptr<std::vector<int>> d) {
             // Set before the null check, so a success that brings a null pointer still counts as
             // a success.
             calls.succeeded = true;
             if (d) calls.data = *d;
         },
         dataNotNull)
        .SetActionFail([&calls](int code, const std::string& msg) {
            calls.failCode = code;
            calls.failMsg = msg;
        })
        .SetActionFinish([&calls] { ++calls.finishes; });
}

class RequestBindingTest : public QelTest::CoreTestScene {
protected:
    // The base scene is set up first, and the service is registered before a test opens a panel,
    // because a panel is expected to have its NetworkService as soon as Open returns.
    void SetUp() override {
        CoreTestScene::SetUp();
        // The fixture keeps its own pointer to the fake, so tests can read the requests, cancelled
        // and cleared keys it recorded.
        net = std::make_shared<QelTest::FakeNetworkService>();
        MainContainer::Instance().RegisterInstance<INetworkService>(net);
        UIManager::Register<UINetPanel>();
    }
    std::shared_ptr<QelTest::FakeNetworkService> net;
};

TEST_F(RequestBindingTest, PanelRequestIsBoundUnderThePanelsNameWithFieldsInOrder) {
    auto* p = UIManager::Open<UINetPanel>();
    ASSERT_NE(p->NetworkService, nullptr);
    // An int, a string and a double are passed on purpose: the body stores text, so 3 becomes "3"
    // and 0.5 becomes "0.5", in the order of the calls.
    p->Request(2205, [](MsgNetHttp& m) {
        m.AddBussionInfo("chapterid", 3).AddBussionInfo("conid", "12").AddBussionInfo("opid", 0.5);
    });
    ASSERT_EQ(net->requests.size(), 1u);
    const auto& m = *net->requests[0];
    EXPECT_EQ(m.Cmd, 2205);
    EXPECT_EQ(m.EventId, NetEvent::RequestHttp);
    EXPECT_TRUE(m.IsBindMono);
    EXPECT_EQ(m.ReqKey, p->node()->Name());
    ASSERT_TRUE(m.BusinessInfo.has_value());
    const MsgNetHttp::Fields want{{"chapterid", "3"}, {"conid", "12"}, {"opid", "0.5"}};
    EXPECT_EQ(*m.BusinessInfo, want);
    EXPECT_EQ(*m.GetBussionInfo("conid"), "12");
    // A missing field gives a null pointer, not an empty string, so callers must test the result
    // before reading through it.
    EXPECT_EQ(m.GetBussionInfo("missing"), nullptr);
}

TEST_F(RequestBindingTest, HideCancelsAndCloseClearsThePanelsRequests) {
    auto* p = UIManager::Open<UINetPanel>();
    // Copied while the panel is open, so the check after Close does not have to read the name
    // through p.
    const std::string name = p->node()->Name();
    UIManager::Hide(p);
    EXPECT_EQ(net->cancelled, std::vector<std::string>{name});
    UIManager::Show(p);
    UIManager::Close(p);
    EXPECT_EQ(net->cleared, std::vector<std::string>{name});
}

TEST_F(RequestBindingTest, BoundRequestWhosePanelClosedRunsNoCallback) {
    auto* p = UIManager::Open<UINetPanel>();
    Calls calls;
    // Wire gets the message before it is sent, so the callbacks are in place by the time the
    // service sees it.
    p->Request(2000, [&](MsgNetHttp& m) { Wire(m, calls); });
    ASSERT_EQ(net->requests.size(), 1u);
    // Taken before the close, so the test can still deliver an answer after the service was told
    // to clear this panel's requests.
    auto msg = net->requests[0];
    UIManager::Close(p);
    // The answer arrives in the same frame, after the close...
    msg->ActionSuc(R"({"code":1,"msg":"","data":[1,2]})");
    msg->ActionFail(0, "timeout");
    // ...and after the panel was really deleted.
    Step();
    msg->ActionSuc(R"({"code":1,"msg":"","data":[1,2]})");
    msg->ActionFail(0, "timeout");
    // The record must still hold its starting values: two successes and two failures were
    // delivered, and none of them may reach a callback, finish included.
    EXPECT_FALSE(calls.succeeded);
    EXPECT_EQ(calls.failCode, -1);
    EXPECT_EQ(calls.finishes, 0);
}

// Feeds raw answers to ActionSuc and checks which callback runs. Code 1 with data succeeds, and
// another code fails with its own code and message. Code 1 without data depends on dataNotNull:
// true turns it into a failure that keeps code 1, false lets it succeed with null. Empty, "null"
// and unparsable answers fail with code 0.
TEST_F(RequestBindingTest, SuccessDispatchByAnswer) {
    struct Case {
        const char* answer;
        bool dataNotNull;
        bool succeeded;
        int failCode;
        std::string failMsg;    // checked when not empty
        std::vector<int> data;  // success data
    };
    const Case cases[] = {
        {R"({"code":1,"msg":"ok","data":[4,5]})", true, true, -1, "", {4, 5}},
        {R"({"code":2,"msg":"busy","data":null})", true, false, 2, "busy", {}},
        {R"({"code":1,"msg":"no data","data":null})", true, false, 1, "no data", {}},
        {R"({"code":1,"msg":"no data"})", false, true, -1, "", {}},
        {"", true, false, 0, MsgNetHttp::EMPTY_RESPONSE, {}},
        {"null", true, false, 0, MsgNetHttp::EMPTY_RESPONSE, {}},
        {"<html>bad gateway</html>", true, false, 0, "", {}},
    };
    auto* p = UIManager::Open<UINetPanel>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh record for each case, so the finish count of 1 is not mixed with earlier cases.
        Calls calls;
        auto msg = p->Request(2000, [&](MsgNetHttp& m) { Wire(m, calls, c.dataNotNull); });
        msg->ActionSuc(c.answer);
        EXPECT_EQ(calls.succeeded, c.succeeded);
        EXPECT_EQ(calls.failCode, c.failCode);
        if (!c.failMsg.empty()) {
            EXPECT_EQ(calls.failMsg, c.failMsg);
        }
        // The exact text of a parse error is not fixed by the table, so for code 0 only its
        // presence is required.
        if (c.failCode == 0) {
            EXPECT_FALSE(calls.failMsg.empty());  // the reader's error text
        }
        EXPECT_EQ(calls.data, c.data);
        // Finish runs exactly once whichever way the answer was dispatched.
        EXPECT_EQ(calls.finishes, 1);
    }
}

TEST_F(RequestBindingTest, FailureWithoutAFailureDispatcherRunsNoFinish) {
    auto* p = UIManager::Open<UINetPanel>();
    int finishes = 0;
    // Only the finish action is set. Without SetActionFail, Fail does not reach it, so a request
    // that relies on finish for its clean-up needs a failure action too.
    auto msg = p->Request(2000, [&](MsgNetHttp& m) { m.SetActionFinish([&] { ++finishes; }); });
    msg->Fail(0, "unreachable");
    EXPECT_EQ(finishes, 0);
}

TEST_F(RequestBindingTest, WithoutANetworkServiceTheRequestFailsClearly) {
    // Must come before Open: SetUp has already registered the fake, and the panel would otherwise
    // pick it up.
    MainContainer::Instance().ResetForTests();  // nothing registered
    auto* p = UIManager::Open<UINetPanel>();
    EXPECT_EQ(p->NetworkService, nullptr);
    Calls calls;
    p->Request(2000, [&](MsgNetHttp& m) { Wire(m, calls); });
    // Checked without a Step in between, so the failure must be delivered before Request returns.
    EXPECT_EQ(calls.failCode, 0);
    EXPECT_EQ(calls.failMsg, ServiceCalls::NO_NETWORK);
    EXPECT_EQ(calls.finishes, 1);
    EXPECT_TRUE(net->requests.empty());
}

TEST_F(RequestBindingTest, ElementRequestsCarryTheElementNameAndViewControllersTheDefaultKey) {
    auto* layer = app->Root().Layer(Eng::UILayer::Common);
    auto* element = Eng::Node::Create("PanelCont", layer)->AddComponent<UIElementExt>();
    auto* controller = Eng::Node::Create("panoramagameroot", layer)->AddComponent<IOCViewController>();
    // The key chosen in the builder is expected to lose: the element's node name ends up in
    // ReqKey.
    element->Request(2130, [](MsgNetHttp& m) { m.ReqKey = "set by builder"; });
    // A null builder is accepted and sends the request without extra fields.
    controller->Request(2160, nullptr);
    ASSERT_EQ(net->requests.size(), 2u);
    EXPECT_EQ(net->requests[0]->ReqKey, "PanelCont");
    EXPECT_FALSE(net->requests[0]->IsBindMono);
    EXPECT_EQ(net->requests[1]->ReqKey, "qel");
    EXPECT_FALSE(net->requests[1]->IsBindMono);
    // Not bound: the callbacks still run after the element is gone.
    Calls calls;
    auto msg = element->Request(2000, [&](MsgNetHttp& m) { Wire(m, calls); });
    // The Step after Destroy lets the deletion happen, so the answer arrives when the element no
    // longer exists.
    element->node()->Destroy();
    Step();
    msg->ActionSuc(R"({"code":1,"msg":"","data":[7]})");
    EXPECT_EQ(calls.data, std::vector<int>{7});
}

TEST(MsgNetHttpTest, FieldsKeepInsertionOrderAndTextForms) {
    auto m = MsgNetHttp::Create(1100);
    // The body is absent, not empty, until the first field is added.
    EXPECT_FALSE(m->BusinessInfo.has_value());
    // A typed null pointer, to check that a null C string is stored as empty text instead of being
    // read.
    const char* none = nullptr;
    m->AddBussionInfo("username", "amy")
        .AddBussionInfo("pwd", none)
        .AddBussionInfo("n", int64_t{1234567890123});
    m->AddBussionInfo("username", "bob");  // same key: new value, first place kept
    const MsgNetHttp::Fields want{{"username", "bob"}, {"pwd", ""}, {"n", "1234567890123"}};
    EXPECT_EQ(*m->BusinessInfo, want);
    EXPECT_EQ(m->ReqKey, "qel");
    EXPECT_EQ(m->RetryNum, 0);
    EXPECT_EQ(m->CurrRetryNum, 1);
    // SetAutoRetry changes only the limit it is given here and returns the message for chaining.
    EXPECT_EQ(m->SetAutoRetry(3).RetryNum, 3);
}

TEST(MainContainerTest, RegistrationStepsFactoriesAndMissingServices) {
    auto& c = MainContainer::Instance();
    // The container is one shared instance, so services left by earlier tests are dropped before
    // the missing case is checked.
    c.ResetForTests();
    auto missing = c.Resolve<INetworkService>();
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "INetworkService is not available yet");

    // Shared with the registration step by value, so the counter stays valid for as long as the
    // container keeps the step.
    auto made = std::make_shared<int>(0);
    // The step takes effect at once: Has is true straight afterwards, with no reset needed.
    MainContainer::AddRegistration([made](MainContainer& container) {
        container.RegisterFactory<INetworkService>([made] {
            ++*made;
            return std::make_shared<QelTest::FakeNetworkService>();
        });
    });
    EXPECT_TRUE(c.Has<INetworkService>());
    EXPECT_EQ(*made, 0);  // made on first resolve only
    auto a = c.Get<INetworkService>();
    auto b = c.Get<INetworkService>();
    EXPECT_NE(a, nullptr);
    // Both calls share one object, which fits the factory count of 1.
    EXPECT_EQ(a, b);
    EXPECT_EQ(*made, 1);
    // Steps run again on a reset, so the service comes back.
    c.ResetForTests();
    EXPECT_TRUE(c.Has<INetworkService>());
    // The steps must be cleared before the reset, since a reset alone runs them again and brings
    // the service back, as checked just above. This also leaves nothing behind for later tests.
    MainContainer::ClearRegistrationsForTests();
    c.ResetForTests();
    EXPECT_FALSE(c.Has<INetworkService>());
}

}  // namespace
