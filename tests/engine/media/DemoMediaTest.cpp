// The demo story's own media through the media layer: every portrait bundle loads and
// poses each of its animations, every clip decodes, every video plays to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/3d/MeshData.h"
#include "engine/media/AudioClip.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/Node.h"

namespace fs = std::filesystem;
using namespace Eng;

namespace {

// Finds the demo's media by file extension and runs it through the classes that play it, so that
// broken content fails with its path in the message. Portrait bundles are instantiated under a
// throwaway node and posed in each animation, clips are just loaded, and videos are stepped at
// 1/60 s until they end or report an error. The files come from the source tree named by
// QEL_SOURCE_DIR.
fs::path DemoMedia() {
    return fs::path(QEL_SOURCE_DIR) / "content/demo/media";
}

// Searches subdirectories too. The extension is compared exactly, with its dot and its case; a
// missing directory throws.
std::vector<fs::path> FilesWithExtension(const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes failures come in the same order on
    // each run.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DemoMediaTest, EveryPortraitBundlePosesEachAnimation) {
    auto bundles = FilesWithExtension(DemoMedia() / "role", ".unity3di");
    // Without a minimum, an empty directory would pass, since the loop would check nothing.
    ASSERT_GE(bundles.size(), 4u);
    for (const auto& path : bundles) {
        auto bundle = SkeletonBundle::Load(path);
        ASSERT_TRUE(bundle.ok()) << path << ": " << bundle.error();
        Node* root = Node::Create("root");
        SkeletonGraphic* graphic = (*bundle)->Instantiate(*root, *bundle);
        ASSERT_NE(graphic, nullptr) << path;
        EXPECT_NE(root->FindChild(SkeletonBundle::OBJECT_NAME), nullptr) << path;
        int talking = 0;
        for (const auto& anim : (*bundle)->data->animations) {
            if (anim.name.ends_with("_talk")) ++talking;
            ASSERT_TRUE(graphic->SetAnimation(anim.name, true)) << path << " " << anim.name;
            // Draws the pose half a second in rather than at the first key.
            graphic->Advance(0.5f);
            MeshData mesh;
            graphic->PopulateMesh(mesh);
            EXPECT_FALSE(mesh.vertices.empty()) << path << " " << anim.name << " draws nothing";
        }
        // At least three expressions, each with its speaking variant.
        EXPECT_GE(talking, 3) << path;
        root->DestroyImmediate();
    }
}

TEST(DemoMediaTest, EveryClipDecodes) {
    auto clips = FilesWithExtension(DemoMedia(), ".ogg");
    ASSERT_FALSE(clips.empty());
    for (const auto& path : clips) {
        auto clip = AudioClip::Load(path);
        ASSERT_TRUE(clip.ok()) << path << ": " << clip.error();
    }
}

TEST(DemoMediaTest, EveryVideoPlaysToItsEnd) {
    // A process-wide switch. The loop uses no ASSERT, so a failed check cannot skip the reset at
    // the end.
    VideoPlayer::SetDeterministic(true);
    for (const auto& path : FilesWithExtension(DemoMedia(), ".mp4")) {
        Node* root = Node::Create("root");
        auto* player = root->AddComponent<VideoPlayer>();
        std::string events, error;
        player->onFirstFrameReady = [&] { events += "F"; };
        player->onEndReached = [&] { events += "E"; };
        player->onError = [&](const std::string& e) { error = e; };
        player->Play(path.string());
        // At most 720 steps, or 12 s of video; a longer or stalled one leaves the loop without its
        // "E" and fails below.
        for (int i = 0; i < 60 * 12 && events.find('E') == std::string::npos && error.empty(); ++i)
            player->Advance(1.0f / 60.0f);
        EXPECT_EQ(error, "") << path;
        // Checks order and number at once: one first frame, then one end.
        EXPECT_EQ(events, "FE") << path;
        root->DestroyImmediate();
    }
    VideoPlayer::SetDeterministic(false);
}

}  // namespace
