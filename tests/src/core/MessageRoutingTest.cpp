// Message centre routing by id block, per-id delivery in registration order, receivers
// that die, and the separation between messages and the event bus.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/SceneTree.h"
#include "src/core/EventBus.h"
#include "src/core/EventRes.h"
#include "src/core/EventUI.h"
#include "src/core/ManagerID.h"
#include "src/core/MsgCenter.h"
#include "src/core/NetEvent.h"
#include "src/core/UIMsg.h"
#include "tests/src/core/CoreTestScene.h"

namespace {

using namespace Qel;

// A scene component that records the messages it receives.
class Listener : public Eng::Component, public IMsgReceiver {
public:
    // Records each id, but a payload only when the message is a UIMsg that holds an int. The two
    // lists can therefore differ in length and must not be paired by index.
    void ProcessMsg(int eventId, MsgBase& msg) override {
        got.push_back(eventId);
        if (auto* ui = dynamic_cast<UIMsg*>(&msg))
            if (const int* v = ui->DataAs<int>()) payloads.push_back(*v);
    }
    std::vector<int> got;       // ids in arrival order
    std::vector<int> payloads;  // int payloads in arrival order
};

// A process-wide receiver that is not a scene object.
class ManagerReceiver : public IMsgReceiver {
public:
    void ProcessMsg(int eventId, MsgBase&) override { got.push_back(eventId); }
    std::vector<int> got;  // ids in arrival order
};

// The base fixture resets the message centre and the bus around each test, so the counts below
// start from zero.
class MessageRoutingTest : public QelTest::CoreTestScene {
protected:
    Listener* MakeListener(const std::string& name) {
        return Eng::Node::Create(name, app->Root().Layer(Eng::UILayer::Common))->AddComponent<Listener>();
    }
    MsgCenter& center = MsgCenter::Instance();
};

// The blocks are 3000 ids wide and named by their first id: 3016 and 5999 both give 3000, while
// 6000 starts the next block. Ids below 3000 give 0.
TEST(ManagerRouting, IdBlocksMapToTheirManagers) {
    struct Case {
        int id;
        int manager;
    };
    const Case cases[] = {
        {3000, 3000},   {3016, 3000},   {3033, 3000},   {5999, 3000},   {6000, 6000},
        {9000, 9000},   {9001, 9000},   {11999, 9000},  {12000, 12000}, {30000, 30000},
        {30003, 30000}, {32999, 30000}, {33000, 33000}, {0, 0},         {2999, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ManagerID::Of(c.id), c.manager) << c.id;
}

// Pins the numbers themselves, since routing depends on the block an id falls in. An id inserted
// in the middle that shifted the later ones would fail here. In these tables Ended is one past the
// last named id, as with 3032 and 3033.
TEST(EventIdTables, BoundariesAndNamedIdsHaveTheirValues) {
    const std::pair<int, int> ids[] = {
        {EventUI::Start, 3000},
        {EventUI::InitPlatform, 3001},
        {EventUI::UIUnZipResAssetError, 3011},
        {EventUI::UINextCont, 3016},
        {EventUI::UINextContClick, 3017},
        {EventUI::UIShowOption, 3018},
        {EventUI::FinishExplore, 3025},
        {EventUI::ResumeWeather, 3032},
        {EventUI::Ended, 3033},
        {EventRes::Began, 30000},
        {EventRes::StartDownload, 30001},
        {EventRes::UnZipFromSDCard, 30003},
        {EventRes::Ended, 30004},
        {NetEvent::Began, 9000},
        {NetEvent::RequestHttp, 9001},
        {NetEvent::Ended, 9002},
        {ManagerID::Download, 30000},
        {ManagerID::Res, 33000},
    };
    for (const auto& [got, want] : ids) EXPECT_EQ(got, want);
}

// SendMsg returns the number of receivers reached. The listener sits in the same 3000 block but is
// registered for another id, so sharing a block is not enough to get a message.
TEST_F(MessageRoutingTest, MessageWithoutReceiverIsDropped) {
    Listener* other = MakeListener("other");
    center.RegisterMsg(other, EventUI::UILogout);
    EXPECT_EQ(center.SendMsg(EventUI::UINextCont), 0);
    EXPECT_TRUE(other->got.empty());
    // Nobody at all in a block: dropped as well.
    UIMsg msg(EventRes::StartDownload);
    EXPECT_EQ(center.SendMsg(msg), 0);
}

TEST_F(MessageRoutingTest, DeliversToEveryReceiverOfTheIdInRegistrationOrder) {
    std::vector<std::string> order;
    struct Named : Eng::Component, IMsgReceiver {
        // Set after AddComponent has made the object, and needed before the first send, because
        // ProcessMsg dereferences it.
        std::vector<std::string>* order = nullptr;  // shared log of arrivals
        void ProcessMsg(int, MsgBase&) override { order->push_back(node()->Name()); }
    };
    auto* layer = app->Root().Layer(Eng::UILayer::Common);
    // The names are out of alphabetical order on purpose of the check: delivery sorted by name
    // would give a, b, c and fail.
    for (const char* name : {"b", "a", "c"}) {
        auto* n = Eng::Node::Create(name, layer)->AddComponent<Named>();
        n->order = &order;
        center.RegisterMsg(n, EventUI::UINextCont);
    }
    UIMsg msg(EventUI::UINextCont, 7);
    EXPECT_EQ(center.SendMsg(msg), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(MessageRoutingTest, PayloadAndIdListsReachTheReceiver) {
    Listener* l = MakeListener("l");
    // One call registers several ids. UILogout is not in the list, so the third send below leaves
    // no trace, and only the first message carries an int.
    center.RegisterMsg(l, {EventUI::JumpCont, EventUI::UILoginSuc});
    UIMsg jump(EventUI::JumpCont, 42);
    center.SendMsg(jump);
    center.SendMsg(EventUI::UILoginSuc);
    center.SendMsg(EventUI::UILogout);
    EXPECT_EQ(l->got, (std::vector<int>{EventUI::JumpCont, EventUI::UILoginSuc}));
    EXPECT_EQ(l->payloads, (std::vector<int>{42}));
}

// Destroying the node is enough to end the registration; the listener itself never unregisters.
TEST_F(MessageRoutingTest, RegistrationEndsWhenTheObjectIsDestroyed) {
    Listener* l = MakeListener("gone");
    Listener* stays = MakeListener("stays");
    center.RegisterMsg(l, EventUI::UINextCont);
    center.RegisterMsg(stays, EventUI::UINextCont);
    l->node()->Destroy();
    // Queued for destruction already counts as gone, before the end-of-frame flush.
    EXPECT_EQ(center.SendMsg(EventUI::UINextCont), 1);
    // Read before Step, because the flush at the end of the frame destroys the listener and the
    // pointer must not be used afterwards.
    EXPECT_TRUE(l->got.empty());
    Step();
    EXPECT_EQ(center.SendMsg(EventUI::UINextCont), 1);
    EXPECT_EQ(center.ReceiverCount(EventUI::UINextCont), 1);
    // The surviving receiver got both messages, the one sent before the flush and the one after
    // it.
    EXPECT_EQ(stays->got.size(), 2u);
}

// This receiver lives on the stack and has no node whose destruction could end its registration,
// so it is unregistered by hand before it goes out of scope.
TEST_F(MessageRoutingTest, UnregisterAndOwnerlessManagers) {
    ManagerReceiver download;
    center.RegisterMsg(&download,
                       {EventRes::StartDownload, EventRes::UnZipFromAsset, EventRes::UnZipFromSDCard});
    ASSERT_NE(center.Manager(ManagerID::Download), nullptr);
    UIMsg start(EventRes::StartDownload);
    EXPECT_EQ(center.SendMsg(start), 1);
    // Drops a single id; the other two stay registered, as the unzip message then shows.
    center.UnRegisterMsg(&download, EventRes::StartDownload);
    EXPECT_EQ(center.SendMsg(start), 0);
    UIMsg unzip(EventRes::UnZipFromSDCard);
    EXPECT_EQ(center.SendMsg(unzip), 1);
    center.UnRegisterAll(&download);
    EXPECT_EQ(center.SendMsg(unzip), 0);
    EXPECT_EQ(download.got, (std::vector<int>{EventRes::StartDownload, EventRes::UnZipFromSDCard}));
}

// A delivery reaches only the receivers registered when it began. The first send therefore counts
// 1, although the late listener is registered by the time it returns, and the second counts 2.
TEST_F(MessageRoutingTest, ReceiverRegisteredDuringDeliveryWaitsForTheNextMessage) {
    Listener* late = MakeListener("late");
    struct Registrar : Eng::Component, IMsgReceiver {
        Listener* late = nullptr;  // registered from inside the delivery
        void ProcessMsg(int id, MsgBase&) override { MsgCenter::Instance().RegisterMsg(late, id); }
    };
    auto* r = Eng::Node::Create("r", app->Root().Layer(Eng::UILayer::Common))->AddComponent<Registrar>();
    r->late = late;
    center.RegisterMsg(r, EventUI::RetryGame);
    EXPECT_EQ(center.SendMsg(EventUI::RetryGame), 1);
    EXPECT_TRUE(late->got.empty());
    EXPECT_EQ(center.SendMsg(EventUI::RetryGame), 2);
}

// Both ids come from the EventUI table, so the number does not decide the channel. Each id has a
// taker on one channel only, and sending it on the other must return 0.
TEST_F(MessageRoutingTest, MessagesAndBusNeverCross) {
    Listener* l = MakeListener("reader");
    center.RegisterMsg(l, EventUI::UINextContClick);
    std::vector<int> busGot;
    EventBus::Instance().AddHandler(EventUI::FinishExplore,
                                    [&](int id, const EventBus::Params&) { busGot.push_back(id); });

    // 3017 on the bus does not reach the message receiver...
    EXPECT_EQ(EventBus::Instance().Send(EventUI::UINextContClick), 0);
    EXPECT_TRUE(l->got.empty());
    // ...and a message of a bus id does not reach the bus handler.
    EXPECT_EQ(center.SendMsg(EventUI::FinishExplore), 0);
    EXPECT_TRUE(busGot.empty());

    // Sends each id on its own channel, which shows that the zeros above came from the separation
    // and not from a failed registration.
    EXPECT_EQ(center.SendMsg(EventUI::UINextContClick), 1);
    EXPECT_EQ(EventBus::Instance().Send(EventUI::FinishExplore), 1);
    EXPECT_EQ(l->got.size(), 1u);
    EXPECT_EQ(busGot.size(), 1u);
}

TEST_F(MessageRoutingTest, BusHandlersGetTheParametersAndCanBeRemoved) {
    auto& bus = EventBus::Instance();
    int chapter = 0;
    // The handler must read the type that was sent: any_cast throws if the parameter is not an
    // int. The returned handle is what RemoveHandler takes.
    const int h = bus.AddHandler(EventUI::ShowReadByPanorama, [&](int, const EventBus::Params& p) {
        chapter = std::any_cast<int>(p.at(0));
    });
    EXPECT_EQ(bus.Send(EventUI::ShowReadByPanorama, {17}), 1);
    EXPECT_EQ(chapter, 17);
    bus.RemoveHandler(h);
    // The value 18 differs from the first one, so a handler that still ran would change chapter.
    EXPECT_EQ(bus.Send(EventUI::ShowReadByPanorama, {18}), 0);
    EXPECT_EQ(chapter, 17);
}

// Three handlers share one id in this order: one tied to the owner's life, one that removes the
// third, and the third itself. The third is still registered when the first send begins but is
// removed before its turn, so it never runs.
TEST_F(MessageRoutingTest, BusHandlerOfADeletedOwnerIsSkippedAndOneRemovedMidSendDoesNotRun) {
    auto& bus = EventBus::Instance();
    Listener* owner = MakeListener("owner");
    int ownerRuns = 0, secondRuns = 0;
    // The life token ties the handler to the listener, so no RemoveHandler call is needed once
    // that object is gone.
    bus.AddHandler(
        EventUI::ResumeWeather, [&](int, const EventBus::Params&) { ++ownerRuns; }, owner->LifeToken());
    int second = 0;
    // Captures the variable by reference because the handle it removes is only known after the
    // next AddHandler.
    bus.AddHandler(EventUI::ResumeWeather, [&](int, const EventBus::Params&) { bus.RemoveHandler(second); });
    second = bus.AddHandler(EventUI::ResumeWeather, [&](int, const EventBus::Params&) { ++secondRuns; });
    bus.Send(EventUI::ResumeWeather);
    EXPECT_EQ(ownerRuns, 1);
    EXPECT_EQ(secondRuns, 0);
    owner->node()->Destroy();
    Step();
    bus.Send(EventUI::ResumeWeather);
    EXPECT_EQ(ownerRuns, 1);
    // Only the removing handler is left: the owner's went with its node and the third was removed
    // during the first send.
    EXPECT_EQ(bus.HandlerCount(EventUI::ResumeWeather), 1);
}

}  // namespace
