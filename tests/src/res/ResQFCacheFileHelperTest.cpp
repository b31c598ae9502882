// The read-ahead cache: look-ahead of three then one per step, what an item queues, the
// waiting requests (kept across chapters, only the newest answered) and release.
#include <gtest/gtest.h>

#include "ResTestEnv.h"
#include "TestAudioFiles.h"
#include "engine/gfx/Texture.h"
#include "src/core/QelUtils.h"
#include "src/data/JConInfo.h"
#include "src/res/JContentToCacheInfo.h"
#include "src/res/ResQFCacheFileHelper.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/framework/ResMgr.h"

namespace QelTest {
namespace {

using namespace Qel;

// Checks the read-ahead cache from the paths an item yields to the assets held in its containers.
// Item builds the content, JContentToCacheInfo lists its texture, audio and role paths, and the
// helper queues items on construction and again on each CacheNextFile. Loads need stepped frames
// to arrive; until then a texture or audio request waits, while a portrait request returns null. A
// chapter change is UnloadAllAsset followed by InitCacheFiles, and OnDestory gives the loader
// back.
class ResQFCacheFileHelperTest : public ResTestEnv {
protected:
    // An item with a background, one sound and the given music.
    static std::shared_ptr<JConInfo> Item(const std::string& bg, const std::string& sound,
                                          const std::string& bgm = "") {
        auto con = std::make_shared<JConInfo>();
        // An empty name leaves bginfo null, so items without any background record are covered
        // too.
        if (!bg.empty()) {
            con->bginfo = std::make_shared<JBginfo>();
            con->bginfo->bgfile = bg;
        }
        if (!sound.empty()) con->sounds.push_back(sound);
        con->bgmfile = bgm;
        return con;
    }
};

TEST_F(ResQFCacheFileHelperTest, CacheInfoListsWhatTheItemShows) {
    auto con = Item("bg/a.jpg", "s1.wav", "m.ogg");
    // The blank sound must be skipped: two sounds, one voice and the music give three entries, in
    // the order sounds, voices, music.
    con->sounds.push_back("");
    con->voices = {"v1.wav"};
    con->roledata = std::make_shared<JRoledata>();
    con->roledata->say = std::make_shared<JRoleDataInfo>();
    con->roledata->say->spinecover = "roles/r1_spine";
    auto info = JContentToCacheInfo::Of(*con);
    ASSERT_EQ(info->Texture2DPath.size(), 1u);
    EXPECT_EQ(info->Texture2DPath[0].first, "bg/a.jpg");
    ASSERT_EQ(info->AudioPath.size(), 3u);
    EXPECT_EQ(info->AudioPath[0].first, "s1.wav");
    EXPECT_EQ(info->AudioPath[1].first, "v1.wav");
    EXPECT_EQ(info->AudioPath[2].first, "m.ogg");
    ASSERT_EQ(info->RoleIds.size(), 1u);
    // The "_spine" ending is cut off, so "roles/r1_spine" gives "roles/r1" in both halves of the
    // pair.
    EXPECT_EQ(info->RoleIds[0], std::make_pair(std::string("roles/r1"), std::string("roles/r1")));
    EXPECT_EQ(JContentToCacheInfo::Of(*con).get(), info.get());  // built once

    const std::vector<std::pair<std::string, size_t>> music = {
        {"follow", 0}, {"clear", 0}, {"", 0}, {"x.ogg", 1}};
    // Build is used here because it works straight from a temporary item. "follow", "clear" and an
    // empty name give no audio entry, while "x.ogg" gives one.
    for (const auto& [bgm, n] : music)
        EXPECT_EQ(JContentToCacheInfo::Build(*Item("", "", bgm)).AudioPath.size(), n) << bgm;
    // A movie used as background is not listed as a texture, and neither is the word "follow".
    EXPECT_TRUE(JContentToCacheInfo::Build(*Item("v/movie.mp4", "")).Texture2DPath.empty());
    EXPECT_TRUE(JContentToCacheInfo::Build(*Item("follow", "")).Texture2DPath.empty());
}

TEST_F(ResQFCacheFileHelperTest, LooksThreeAheadThenOnePerStep) {
    ResQFCacheFileHelper::Items items;
    for (int i = 0; i < 5; ++i) {
        const std::string bg = "bg/" + std::to_string(i) + ".png";
        // The pictures must be on disk before the helper is built, since its constructor already
        // starts queueing.
        WritePacked(bg, PngBytes());
        items.push_back(Item(bg, ""));
    }
    // Items 0, 1 and 2 of the five are queued at once, before any frame runs. Each has only a
    // picture, so the loader also counts three.
    ResQFCacheFileHelper cache(items, 3);
    EXPECT_EQ(cache.CurCacheCount(), 3);
    EXPECT_EQ(cache.Loader()->ResCount(), 3);
    mApp->Step(5);
    EXPECT_EQ(cache.TextureContainer().Count(), 3);
    std::shared_ptr<Eng::Texture> third;
    cache.TryGetTexture2D("bg/2.png", [&](std::shared_ptr<Eng::Texture> t) { third = t; });
    EXPECT_TRUE(third);  // arrived already: answered at once

    cache.CacheNextFile();
    EXPECT_EQ(cache.CurCacheCount(), 4);
    // Moving ahead adds an entry to the loader and releases none of the earlier three.
    EXPECT_EQ(cache.Loader()->ResCount(), 4);
    cache.CacheNextFile();
    cache.CacheNextFile();  // past the last item: nothing
    EXPECT_EQ(cache.CurCacheCount(), 5);

    // A chapter of two items queues two.
    cache.UnloadAllAsset();
    EXPECT_EQ(cache.TextureContainer().Count(), 0);
    // The count starts again instead of going on from 5, and the look-ahead of three is cut to the
    // two items given.
    cache.InitCacheFiles({items[0], items[1]}, 3);
    EXPECT_EQ(cache.CurCacheCount(), 2);
    cache.CacheNextFile();
    EXPECT_EQ(cache.CurCacheCount(), 2);
    mApp->Step(2);
    EXPECT_EQ(cache.TextureContainer().Count(), 2);  // still held by the loader: back at once
}

TEST_F(ResQFCacheFileHelperTest, PortraitsOfAnItemAreStoredBySkeletonPath) {
    // The file name takes its ending from getSpineSuffix, while the key used below has none.
    WritePacked("roles/r1" + QelUtils::getSpineSuffix(true), BundleBytes());
    auto con = Item("", "");
    con->roledata = std::make_shared<JRoledata>();
    con->roledata->say = std::make_shared<JRoleDataInfo>();
    con->roledata->say->spinecover = "roles/r1_spine";
    ResQFCacheFileHelper cache({con}, 3);
    // TryGetSpine takes no callback, so a caller has to ask again later, as the loop below does.
    EXPECT_EQ(cache.TryGetSpine("roles/r1"), nullptr);  // not yet: no waiting for portraits
    ASSERT_TRUE(StepUntil([&] { return cache.TryGetSpine("roles/r1") != nullptr; }));
}

TEST_F(ResQFCacheFileHelperTest, WaitingAudioRequestIsAnsweredOnArrivalAndOnlyTheNewest) {
    WritePacked("s/a.wav", WavBytes(0.1f));
    ResQFCacheFileHelper cache({Item("", "s/a.wav")}, 3);
    int first = 0, second = 0;
    // A null clip would add 100, so a total of 1 means exactly one call with a real clip.
    cache.TryGetAudio("s/a.wav", [&](std::shared_ptr<Eng::AudioClip> c) { first += c ? 1 : 100; });
    cache.TryGetAudio("s/a.wav", [&](std::shared_ptr<Eng::AudioClip> c) { second += c ? 1 : 100; });
    EXPECT_EQ(CountLogged("重复请求时会将上一个请求移除，只返回最后一个请求"), 1);
    ASSERT_TRUE(StepUntil([&] { return second > 0; }));
    // The extra frames give a late answer to the first request, or a second one to the newest,
    // time to show.
    mApp->Step(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(cache.AudioContainer().Count(), 1);
}

TEST_F(ResQFCacheFileHelperTest, FailuresAreLoggedAndLeaveRequestsWaitingAcrossChapters) {
    // None of this item's picture, sound and skeleton files is written, so each kind of load fails
    // once.
    auto broken = Item("bg/missing.png", "s/missing.wav");
    broken->roledata = std::make_shared<JRoledata>();
    broken->roledata->say = std::make_shared<JRoleDataInfo>();
    broken->roledata->say->spinecover = "roles/r9";
    ResQFCacheFileHelper cache({broken}, 3);
    bool answered = false;
    // This picture is not part of the item, so nothing in this chapter loads it and the request
    // can only wait.
    cache.TryGetTexture2D("bg/late.png", [&](std::shared_ptr<Eng::Texture> t) { answered = t != nullptr; });
    ASSERT_TRUE(StepUntil([&] { return Logged("加载音频失败：s/missing.wav"); }));
    StepUntil([&] { return Logged("图片缓存失败：bg/missing.png"); });
    EXPECT_TRUE(Logged("图片缓存失败：bg/missing.png"));
    EXPECT_TRUE(Logged("骨骼加载失败：False,roles/r9"));
    EXPECT_EQ(cache.TryGetSpine("roles/r9"), nullptr);
    EXPECT_EQ(cache.TextureContainer().Count(), 0);

    // The next chapter loads the picture the old request waited for.
    cache.UnloadAllAsset();
    // Unloading drops the stored assets but keeps the requests that are still waiting.
    EXPECT_TRUE(cache.TextureContainer().IsWaiting("bg/late.png"));
    // The file has to exist before InitCacheFiles, which starts the queueing.
    WritePacked("bg/late.png", PngBytes());
    cache.InitCacheFiles({Item("bg/late.png", "")}, 3);
    ASSERT_TRUE(StepUntil([&] { return answered; }));
}

TEST_F(ResQFCacheFileHelperTest, DestroyGivesTheLoaderBackAndReleasesEverything) {
    WritePacked("bg/a.png", PngBytes());
    auto cache = std::make_unique<ResQFCacheFileHelper>(ResQFCacheFileHelper::Items{Item("bg/a.png", "")}, 3);
    mApp->Step(3);
    ASSERT_EQ(cache->TextureContainer().Count(), 1);
    EXPECT_EQ(ResMgr::Instance().LiveCount(), 1);
    // The pool is shared by the whole process and earlier tests may have filled it, so the check
    // compares with a count taken just before.
    const int pooled = ResLoader::PoolFreeCount();
    cache->OnDestory();
    EXPECT_EQ(ResLoader::PoolFreeCount(), pooled + 1);
    EXPECT_EQ(ResMgr::Instance().LiveCount(), 0);
    // The helper is destroyed only after the checks, so the counts above are the work of OnDestory
    // and not of the destructor.
    cache.reset();
}

}  // namespace
}  // namespace QelTest
