// PuzzleTestScene: the games installed over the shared screens' scene.
#include "tests/src/games/puzzles/PuzzleTestScene.h"

#include <random>

#include "engine/gfx/Texture.h"
#include "engine/io/KeyValueStore.h"
#include "src/core/EventUI.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/games/InstallGames.h"
#include "src/ui/popups/UIToast.h"

namespace QelTest {

AchievementWatch::AchievementWatch() {
    Qel::MsgCenter::Instance().RegisterMsg(this, Qel::EventUI::SteamUnlockAch);
}

AchievementWatch::~AchievementWatch() {
    Qel::MsgCenter::Instance().UnRegisterAll(this);
}

void AchievementWatch::ProcessMsg(int, Qel::MsgBase& msg) {
    if (auto* ui = dynamic_cast<Qel::UIMsg*>(&msg))
        if (const auto* key = ui->DataAs<std::string>()) keys.push_back(*key);
}

namespace {
// The process-wide settings store of this run (never the player's).
const std::filesystem::path& PrefsFile() {
    static const auto file = std::filesystem::temp_directory_path() /
                             ("qel_games_prefs_" + std::to_string(std::random_device{}()) + ".sqlite3");
    return file;
}
}  // namespace

void PuzzleTestScene::SetUpTestSuite() {
    Eng::KeyValueStore::SetDefaultPath(PrefsFile());
}

void PuzzleTestScene::TearDownTestSuite() {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(PrefsFile().string() + suffix, ec);
}

void PuzzleTestScene::SetUp() {
    UITestScene::SetUp();
    // Every test starts as a new player (first-time guides and all).
    Eng::KeyValueStore::Instance().DeleteAll();
    Qel::InstallGames();
    // Button cool-downs count from game time 0: start past the longest one.
    RunFor(1.1f);
}

Eng::Color PuzzleTestScene::BlockColour(int i, int j) {
    return Eng::Color{(i + 1) / 4.0f, (j + 1) / 4.0f, 0.5f, 1};
}

void PuzzleTestScene::WriteBlockPicture(const std::string& relative, int w, int h) {
    Eng::Texture tex(w, h);
    const int bw = w / 3, bh = h / 3;
    for (int y = 0; y < h; ++y) {
        // Pixel rows run from the top; blocks count their rows from the bottom.
        const int fromBottom = h - 1 - y;
        for (int x = 0; x < w; ++x) {
            const int i = std::min(x / bw, 2), j = std::min(fromBottom / bh, 2);
            tex.SetPixel(x, y, BlockColour(i, j));
        }
    }
    const auto file = mData / "CS" / "FilesCache" / relative;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(tex.SavePng(file).ok());
}

std::shared_ptr<Qel::JPanoramaPropPicSound> PuzzleTestScene::PicSound(const std::string& img,
                                                                      const std::string& sound) {
    auto ps = std::make_shared<Qel::JPanoramaPropPicSound>();
    ps->img = img;
    ps->sound = sound;
    return ps;
}

std::string PuzzleTestScene::ToastText() {
    auto* toast = Qel::UIManager::GetPanel<Qel::UIToast>();
    return toast ? TextOf(toast->node(), "TvContent") : "";
}

}  // namespace QelTest
