// A headless panorama: the reading screen's scene with the exploration installed, the real
// game server on 127.0.0.1 (SQLite in the test's folder) serving the compiled demo, a
// logged-in player, and helpers that open the scene root on its own and click its props
// through the event system, where the camera shows them.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Ref.h"
#include "server/GameServer.h"
#include "tests/src/reading/ReadTestScene.h"

namespace Qel {
class PanoramaGameRoot;
struct JGameDataMaps;
}  // namespace Qel

namespace QelTest {

class PanoramaTestScene : public ReadTestScene {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the demo's scenes and props with the records of `json` (a base data package).
    void UseBaseData(const std::string& json);
    // The scene root made from its template under the background layer, showing `sceneId`,
    // with every prop placed.
    Qel::PanoramaGameRoot* OpenScene(int sceneId);
    Qel::PanoramaGameRoot* Root() const;
    // Clicks the placed prop `proid` where the camera shows it; false when it is not placed
    // or not on screen. Unless `mayBeCovered`, a panel in front of it fails the test.
    bool ClickProp(int proid, bool mayBeCovered = false);
    // Steps until the scene fill is over.
    void SettleScene();
    // Closes the first-time guide if it is open.
    void CloseGuide();
    std::string ToolbarIds() const;         // the toolbar's prop ids in order, "1,2"
    std::string PlacedIds() const;          // the placed prop ids in order
    bool Toasted(const std::string& text);  // some toast showed `text` since the last call

    std::unique_ptr<Qel::Server::GameServer> mServer;  // the game server of the test
    Eng::Ref<Eng::Node> mRootNode;  // the instance under the background layer (null once destroyed)
};

}  // namespace QelTest
