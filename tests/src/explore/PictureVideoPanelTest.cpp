// The full-screen picture and video panels: the close button after 2 s, completing once,
// and the names and files that complete at once with their error logs.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/gfx/Texture.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/Node.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/UIManager.h"
#include "src/explore/UIPicturePanel.h"
#include "src/explore/UIVideoPanel.h"
#include "tests/src/reading/ReadingTestScene.h"

namespace QelTest {
namespace {

// Opens the picture and video panels through UIManager, lets scene time pass with RunFor and
// checks what is shown, logged and still open. Both open helpers pass a callback that raises the
// shared completed count, so a second completion shows up as 2 instead of going unnoticed. Files
// have to be in the downloaded files' folder before the panel opens. gtest builds a new fixture
// for each test, so the count starts at 0, but it keeps growing across the rows of a table within
// one test.
class PictureVideoPanelTest : public ReadingTestScene {
protected:
    Qel::UIPicturePanel* OpenPicture(const std::string& url, bool showClose = true) {
        auto data = std::make_shared<Qel::UIPicturePanelData>();
        data->PicUrl = url;
        data->ShowClose = showClose;
        data->ActionComplete = [this] { ++completed; };
        return Qel::UIManager::Open<Qel::UIPicturePanel>(data);
    }
    Qel::UIVideoPanel* OpenVideo(const std::string& url) {
        auto data = std::make_shared<Qel::UIVideoPanelData>();
        data->VideoUrl = url;
        data->ActionComplete = [this] { ++completed; };
        return Qel::UIManager::Open<Qel::UIVideoPanel>(data);
    }
    // A video of the demo copied into the downloaded files.
    void DownloadDemoVideo(const std::string& relative) {
        const auto target = mData / "CS" / "FilesCache" / relative;
        // copy_file does not create folders and throws if the target already exists, so the parent
        // folders come first and each relative path can be used once per test.
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(
            std::filesystem::path(QEL_SOURCE_DIR) / "content/demo/media/video/chalk_writing.mp4", target);
    }
    int completed = 0;
};

TEST_F(PictureVideoPanelTest, PictureShowsAtNativeSizeAndItsCloseButtonAfterTwoSeconds) {
    WriteDownloadedPng("pic/door.png", 64, 32);
    auto* panel = OpenPicture("pic/door.png");
    ASSERT_NE(panel, nullptr);
    RunFor(0.4f);
    ASSERT_NE(panel->mIvPic->texture, nullptr);
    // The file is 64 pixels wide, so a width of 64 UI units means the picture was not scaled.
    EXPECT_EQ(panel->mIvPic->node()->Transform().SizeDelta().x, 64);
    EXPECT_FLOAT_EQ(panel->mIvPic->color.a, 1.0f);
    RunFor(1.5f);  // 1.9 s
    EXPECT_FALSE(panel->mBtnClose->node()->ActiveSelf());
    // The tap runs before the count is read. This fails only if the tap landed and the panel
    // completed; a tap that reaches nothing passes too.
    EXPECT_FALSE(Tap(panel->mIvPic->node()) && completed > 0) << "taps on the picture do nothing";
    RunFor(0.2f);  // 2.1 s
    ASSERT_TRUE(panel->mBtnClose->node()->ActiveSelf());
    ASSERT_TRUE(Tap(panel->mBtnClose->node()));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIPicturePanel::Name));
}

TEST_F(PictureVideoPanelTest, PictureWithoutCloseButtonKeepsItHidden) {
    WriteDownloadedPng("pic/door.png", 8, 8);
    auto* panel = OpenPicture("pic/door.png", false);
    // Runs well past the 2 s mark, so a hidden button cannot simply mean it is too early.
    RunFor(3.0f);
    EXPECT_FALSE(panel->mBtnClose->node()->ActiveSelf());
    EXPECT_EQ(completed, 0);
}

TEST_F(PictureVideoPanelTest, BadOrMissingPicturesCompleteAtOnceWithTheirErrors) {
    // The first three rows fail on the name alone: empty, without an extension, and an extension
    // with nothing before it. The last has a proper name but no file, and so gets the load error
    // instead.
    struct Case {
        const char* url;
        std::string log;
    } cases[] = {{"", Qel::UIPicturePanel::BAD_NAME},
                 {"door", Qel::UIPicturePanel::BAD_NAME + "door"},
                 {".png", Qel::UIPicturePanel::BAD_NAME + ".png"},
                 {"pic/none.png", Qel::UIPicturePanel::LOAD_FAILED + "pic/none.png"}};
    int expected = 0;
    for (const Case& c : cases) {
        OpenPicture(c.url);
        RunFor(0.3f);
        // Each row must add exactly one completion. The 0.3 s run is far below the 2 s of the
        // close button, so the panel has to finish by itself.
        EXPECT_EQ(completed, ++expected) << c.url;
        EXPECT_TRUE(Logged(c.log)) << c.url;
        EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIPicturePanel::Name)) << c.url;
    }
}

TEST_F(PictureVideoPanelTest, VideoPlaysFromTheDownloadedFileAndCompletesAtItsEnd) {
    DownloadDemoVideo("video/chalk.mp4");
    auto* panel = OpenVideo("video/chalk.mp4");
    ASSERT_NE(panel, nullptr);
    RunFor(1.0f);
    ASSERT_TRUE(panel->mVideoPlayer->IsPlaying());
    // The player must be given the full path of the downloaded copy, not the relative name from
    // the panel data.
    EXPECT_EQ(panel->mVideoPlayer->Path(), (mData / "CS" / "FilesCache" / "video/chalk.mp4").string());
    EXPECT_EQ(panel->mIvVideo->texture, panel->mVideoPlayer->GetTexture());
    EXPECT_FALSE(panel->mBtnClose->node()->ActiveSelf());
    // Brings the time to 2.2 s, just past the moment the close button appears.
    RunFor(1.2f);
    EXPECT_TRUE(panel->mBtnClose->node()->ActiveSelf());
    // 2.2 s plus 3.5 s makes 5.7 s, beyond the end of the video. Nothing is tapped, so the
    // completion comes from the end of playback.
    RunFor(3.5f);  // the 5 s video has ended
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(Logged(Qel::UIVideoPanel::PLAY_DONE));
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIVideoPanel::Name));
}

TEST_F(PictureVideoPanelTest, VideoCloseButtonSkipsTheRest) {
    DownloadDemoVideo("video/chalk.mp4");
    auto* panel = OpenVideo("video/chalk.mp4");
    RunFor(2.1f);
    ASSERT_TRUE(Tap(panel->mBtnClose->node()));
    EXPECT_EQ(completed, 1);
    // Runs to 7.1 s, past the point where the video would have ended. The skipped video must not
    // complete a second time then.
    RunFor(5.0f);
    EXPECT_EQ(completed, 1);
}

TEST_F(PictureVideoPanelTest, BadOrMissingVideosCompleteAtOnceWithTheirErrors) {
    // The second row has a valid extension but climbs out of its folder, and is refused by name
    // before any file matters. The missing file gets the playback error, which is checked without
    // the name.
    struct Case {
        const char* url;
        std::string log;
    } cases[] = {{"movie", Qel::UIVideoPanel::BAD_NAME + "movie"},
                 {"../../outside.mp4", Qel::UIVideoPanel::BAD_NAME + "../../outside.mp4"},
                 {"video/none.mp4", Qel::UIVideoPanel::PLAY_FAILED}};
    int expected = 0;
    for (const Case& c : cases) {
        OpenVideo(c.url);
        // Longer than for pictures but still under 2 s, so the close button plays no part here
        // either.
        RunFor(1.0f);
        EXPECT_EQ(completed, ++expected) << c.url;
        EXPECT_TRUE(Logged(c.log)) << c.url;
        EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIVideoPanel::Name)) << c.url;
    }
}

}  // namespace
}  // namespace QelTest
