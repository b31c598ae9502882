// The panorama test scene: demo data, server, login, and prop clicks through the view.
#include "tests/src/explore/panorama/PanoramaTestScene.h"

#include <filesystem>

#include "engine/gfx/3d/Viewport3D.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "src/core/Constant.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/MainContainer.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIGuidePanelData.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/JStartRead.h"
#include "src/data/JUserInfo.h"
#include "src/data/PackageReader.h"
#include "src/data/RecordJson.h"
#include "src/explore/InstallExplore.h"
#include "src/explore/panorama/ItemPanoramaProp.h"
#include "src/explore/panorama/PanoramaGameRoot.h"
#include "src/net/Api.h"
#include "src/net/NetworkService.h"

namespace QelTest {

using namespace Qel;
namespace fs = std::filesystem;

namespace {

// Builds a playable panorama for a test and offers the actions and readings the tests share. SetUp
// loads the demo's data packages, starts a game server on a database in the test's folder, and
// registers and logs in a player over the network service. OpenScene then makes the scene root,
// ClickProp finds a prop through the camera's projection and taps it, and the id strings report
// what is placed or collected. Everything reaches the root through Root(), which turns null as
// soon as the instance is ending.
const fs::path DEMO = QEL_DEMO_DIR;  // the demo as the build compiled it

// Sends one command and steps until it ends; the answer's data or null.
template <class T>
std::shared_ptr<T> Call(Eng::App& app, int cmd, const MsgNetHttp::Fields& fields = {}) {
    // Both callbacks end the wait, but the failing one leaves `data` null. A refused request and
    // 600 frames without an answer therefore look the same to the caller.
    bool done = false;
    std::shared_ptr<T> data;
    auto msg = MsgNetHttp::Create(cmd);
    for (const auto& [k, v] : fields) msg->AddBussionInfo(k, v);
    msg->template SetActionSuc<T>([&](std::shared_ptr<T> d) {
        data = std::move(d);
        done = true;
    });
    msg->SetActionFail([&](int, const std::string&) { done = true; });
    msg->Send(*MainContainer::Instance().Get<INetworkService>());
    for (int i = 0; i < 600 && !done; ++i) app.Step(1);
    return data;
}

}  // namespace

void PanoramaTestScene::SetUp() {
    ReadTestScene::SetUp();
    InstallExplore();
    // Uses `mData`, which the base SetUp prepares, so it cannot move above that call.
    GlobalPath::InitPath(mData.string(), (DEMO / "assets").string());
    const fs::path cache = DEMO / "assets" / "CS" / "FilesCache";
    auto base = PackageReader::ReadBaseData(cache / "base_1.dat");
    auto read = PackageReader::ReadReadData(cache / "read_1.dat");
    ASSERT_TRUE(base.ok() && read.ok());
    GlobalGameData::Instance().GameDataMaps = base.value();
    GlobalGameData::Instance().ReadDataMaps = read.value();
    mServer = std::make_unique<Qel::Server::GameServer>();
    Qel::Server::GameServerOptions o;
    o.database = "sqlite:" + (mRoot / "server.sqlite").string();
    o.content = DEMO / "server";
    o.threads = 1;
    auto st = mServer->Start(o);
    ASSERT_TRUE(st.ok()) << st.error();
    // Read after Start, when the server is running, and set before the first Call below sends a
    // request.
    Api::ServerAddr = mServer->ApiUrl();
    MainContainer::Instance().RegisterInstance<INetworkService>(std::make_shared<NetworkService>());
    const std::string pwd = AesEncryptUtil::Encrypt("secret-pass", AesEncryptUtil::LoginKey);
    // The answer is not looked at: if registering fails, the login that follows gives null and the
    // check on `user` stops the setup.
    Call<JUserInfo>(*app, Api::UserRegister, {{Constant::USERNAME, "explorer"}, {Constant::PWD, pwd}});
    auto user =
        Call<JUserInfo>(*app, Api::UserLogin, {{Constant::USERNAME, "explorer"}, {Constant::PWD, pwd}});
    ASSERT_TRUE(user);
    GlobalGameData::TempData()->UserInfo = user;
    // Props are archived only by a player who has opened a chapter.
    ASSERT_TRUE(Call<JStartRead>(*app, Api::StartRead));
}

void PanoramaTestScene::TearDown() {
    // The scene goes first, while the server is still up. The pointer is null when SetUp stopped
    // before creating it, for instance on an unreadable package.
    ReadTestScene::TearDown();
    if (mServer) mServer->Stop();
}

void PanoramaTestScene::UseBaseData(const std::string& json) {
    auto maps = RecordJson::FromJson<JGameDataMaps>(json);
    ASSERT_TRUE(maps.ok()) << (maps.ok() ? "" : maps.error());
    // Swaps the whole map object, so it belongs before OpenScene. The chapters in `ReadDataMaps`
    // stay those of the demo.
    GlobalGameData::Instance().GameDataMaps = std::make_shared<JGameDataMaps>(std::move(maps).value());
}

PanoramaGameRoot* PanoramaTestScene::OpenScene(int sceneId) {
    auto made = Eng::TemplateLibrary::Instance().Instantiate(IPanoramaGameRoot::TemplateName,
                                                             panels->Root().Layer(Eng::UILayer::Background));
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    if (!made.ok()) return nullptr;
    // Stored before ShowPanel, because the next line already reaches the component through Root().
    mRootNode = made.value();
    Root()->ShowPanel(sceneId, nullptr);
    SettleScene();
    return Root();
}

PanoramaGameRoot* PanoramaTestScene::Root() const {
    Eng::Node* node = mRootNode.Get();
    // A node waiting for its destruction counts as gone, so a test sees null without having to
    // wait for the actual removal.
    return node && !node->IsDestroyPending() ? node->GetComponent<PanoramaGameRoot>() : nullptr;
}

void PanoramaTestScene::SettleScene() {
    // One prop per frame, then the pictures.
    RunFor(1.0f);
}

bool PanoramaTestScene::ClickProp(int proid, bool mayBeCovered) {
    PanoramaGameRoot* root = Root();
    Eng::Node* obj = root ? root->FindSceneObjByPropID(proid) : nullptr;
    Eng::Vec2 at;
    if (!obj || !root->mView->ProjectToUI(obj, at)) {
        ADD_FAILURE() << "prop " << proid << (obj ? " is off screen" : " is not placed")
                      << "; placed: " << PlacedIds();
        return false;
    }
    // A covered prop fails the test but is still tapped, and true is returned. The ray takes the
    // UI point, while the tap below needs it converted to screen pixels.
    if (Eng::Node* hit = app->Events().Raycast(at); hit != obj && !mayBeCovered)
        ADD_FAILURE() << "prop " << proid << " is covered by "
                      << (hit ? hit->Path() : std::string("nothing"));
    TapScreen(panels->Root().UIToScreen(at));
    Step();
    return true;
}

void PanoramaTestScene::CloseGuide() {
    // Gives up after five rounds instead of looping forever, and does nothing when no guide is
    // open.
    for (int i = 0; i < 5 && UIManager::IsOpen(UIGuidePanelData::PanelName); ++i) {
        UIManager::Close(UIGuidePanelData::PanelName);
        Step();
    }
}

std::string PanoramaTestScene::ToolbarIds() const {
    std::string out;
    if (!Root() || !Root()->ContentList) return out;
    for (Eng::Node* c : Root()->ContentList->Children()) {
        // A used-up item can still be a child until its removal is carried out, so it is left out
        // here.
        if (c->IsDestroyPending()) continue;
        if (auto* item = c->GetComponent<ItemPanoramaProp>(); item && item->mPropInfo)
            out += (out.empty() ? "" : ",") + std::to_string(item->mPropInfo->proid);
    }
    return out;
}

std::string PanoramaTestScene::PlacedIds() const {
    std::string out;
    if (!Root()) return out;
    for (Eng::Node* c : Root()->GetPropParent()->Children())
        if (!c->IsDestroyPending()) out += (out.empty() ? "" : ",") + c->Name().substr(4);
    return out;
}

bool PanoramaTestScene::Toasted(const std::string& text) {
    return ToastText() == text;
}

}  // namespace QelTest
