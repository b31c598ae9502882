// Loader kinds and the framework: lookup order, suffix rule, failures with their log
// lines, reference counting, release and pool reuse.
#include <gtest/gtest.h>

#include "ResTestEnv.h"
#include "engine/core/Platform.h"
#include "engine/gfx/Texture.h"
#include "engine/media/SkeletonBundle.h"
#include "src/res/AudioClipRes.h"
#include "src/res/LocalTextRes.h"
#include "src/res/ResFileLookup.h"
#include "src/res/SpineABRes.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/BuiltinRes.h"
#include "src/res/framework/NetImageRes.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/framework/ResMgr.h"
#include "tests/engine/io/TestHttpServer.h"

namespace QelTest {
namespace {

using namespace Qel;

// Loads small files written by each test through ResLoader and checks the result, the log and the
// bookkeeping. The start of an asset name chooses the kind of Res, and a name without a tag is
// looked up among the built-in files. Add2Load registers a name with a callback, LoadAsync starts
// the work, and results arrive while frames are stepped. ResMgr shares one Res per name among
// loaders and counts its owners. Recycle2Cache gives up what a loader holds and returns it to a
// pool, so it comes last.
class ResLoaderTest : public ResTestEnv {};

// Reports a chosen platform name, so one machine can test the file names of every platform.
// Platform::Set is global, so the tests that use this keep the old services and put them back.
class FixedOs final : public Eng::PlatformServices {
public:
    explicit FixedOs(std::string os) : mOs(std::move(os)) {}
    std::string OSName() const override { return mOs; }

private:
    std::string mOs;  // the platform name reported
};

TEST_F(ResLoaderTest, TextLoadPrefersDownloadedFileOverPacked) {
    WritePacked("story/a.txt", "packed");
    auto loader = ResLoader::Allocate();
    std::string got;
    bool ok = false;
    loader->Add2Load(LocalTextRes::Tag + "story/a.txt", [&](bool success, Res& res) {
        ok = success;
        // The cast relies on the name's tag, which makes this Res a LocalTextRes.
        got = static_cast<LocalTextRes&>(res).ResultText;
    });
    loader->LoadAsync();
    ASSERT_TRUE(StepUntil([&] { return !got.empty(); }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, "packed");
    // Drops the only reference, and the text with it. Otherwise the second load would find the
    // shared asset and return the packed text again.
    loader->Recycle2Cache();

    WriteDownloaded("story/a.txt", "downloaded");
    auto again = ResLoader::Allocate();
    std::string second;
    // AssetAs reads the same text through the general interface, without knowing the Res kind.
    again->Add2Load(LocalTextRes::Tag + "story/a.txt",
                    [&](bool, Res& res) { second = *res.AssetAs<std::string>(); });
    again->LoadAsync();
    ASSERT_TRUE(StepUntil([&] { return !second.empty(); }));
    EXPECT_EQ(second, "downloaded");
    again->Recycle2Cache();
}

TEST_F(ResLoaderTest, MissingFilesFailWithTheirLogLines) {
    struct Case {
        std::string name;     // asset name
        std::string logLine;  // error expected
    };
    const std::vector<Case> cases = {
        {LocalTextRes::Tag + "none.txt", "Load LocalText Error:"},
        {Texture2DRes::Tag + "none.png", "Request Errors:"},
        {SpineABRes::Tag + "roles/none", "AssetBundleCreateRequest Not Done! Path:spine:roles/none,"},
        {"Sound/none", "Failed Load Res:Sound/none"},
        {AudioClipRes::Tag + "v/none.wav", "Load LocalAudio Error:"},
        {AudioClipRes::Tag + "v/bad.ogg", "Load LocalAudio ,covert audioclip is empty+ ,path:file://"},
    };
    // The only case whose file exists: it is found but can't be decoded, so it logs a different
    // line from the missing one.
    WritePacked("v/bad.ogg", "not audio");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = ResLoader::Allocate();
        int calls = 0;
        // Starts as true, so a false value shows that the callback really ran with a failure.
        bool ok = true;
        bool allDone = false;
        loader->Add2Load(c.name, [&](bool success, Res&) {
            ++calls;
            ok = success;
        });
        // This callback runs when everything has ended, failures included, so waiting on it can't
        // hang on a failed asset.
        loader->LoadAsync([&] { allDone = true; });
        ASSERT_TRUE(StepUntil([&] { return allDone; }));
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(loader->GetRes(c.name)->IsFailed());
        EXPECT_TRUE(Logged(c.logLine)) << (Errors().empty() ? "" : Errors().back());
        loader->Recycle2Cache();
    }
    // Failed loads must leave the running count too.
    EXPECT_EQ(ResMgr::Instance().RunningCount(), 0);
}

TEST_F(ResLoaderTest, CorruptPictureFailsAndAValidOneBecomesATexture) {
    WritePacked("bg/bad.png", "not a picture");
    // Unequal sides, so that a swap of width and height would be noticed.
    WritePacked("bg/good.png", PngBytes(8, 4));
    auto loader = ResLoader::Allocate();
    int done = 0;
    bool badOk = true;
    std::shared_ptr<Eng::Texture> tex;
    loader->Add2Load(Texture2DRes::Tag + "bg/bad.png", [&](bool ok, Res&) { badOk = ok, ++done; });
    loader->Add2Load(Texture2DRes::Tag + "bg/good.png", [&](bool ok, Res& r) {
        tex = static_cast<Texture2DRes&>(r).Texture();
        ++done;
    });
    // Both pictures belong to one loader, and the bad one must not keep the good one from
    // arriving.
    loader->LoadAsync();
    ASSERT_TRUE(StepUntil([&] { return done == 2; }));
    EXPECT_FALSE(badOk);
    EXPECT_TRUE(Logged("Res:file://"));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->Width(), 8);
    EXPECT_EQ(tex->Height(), 4);
    loader->Recycle2Cache();
}

TEST_F(ResLoaderTest, SynchronousLoadOnlyForBundlesAndBuiltins) {
    WritePacked("bg/good.png", PngBytes());
    WritePacked("a.txt", "x");
    WriteBuiltin("Read/wink_pic.png", PngBytes(2, 2));
    auto loader = ResLoader::Allocate();
    // The files were written above, so null means that this kind can't load synchronously and not
    // that the file is missing.
    EXPECT_EQ(loader->LoadSync(Texture2DRes::Tag + "bg/good.png"), nullptr);
    EXPECT_EQ(loader->LoadSync(LocalTextRes::Tag + "a.txt"), nullptr);
    // The built-in name has no extension; the lookup finds the .png.
    auto builtin = loader->LoadSync("Read/wink_pic");
    ASSERT_TRUE(builtin);
    EXPECT_EQ(builtin->AssetAs<Eng::Texture>()->Width(), 2);
    loader->Recycle2Cache();
}

TEST_F(ResLoaderTest, BundleFileNameFollowsThePlatformLetter) {
    // The last letter of the extension depends on the platform, and linux and ios share the i.
    const std::vector<std::pair<std::string, std::string>> cases = {{"android", "roles/r1.unity3da"},
                                                                    {"windows", "roles/r1.unity3dw"},
                                                                    {"linux", "roles/r1.unity3di"},
                                                                    {"ios", "roles/r1.unity3di"}};
    auto saved = Eng::Platform::Get();
    for (const auto& [os, file] : cases) {
        Eng::Platform::Set(std::make_shared<FixedOs>(os));
        EXPECT_EQ(ResFileLookup::BundleFileName("roles/r1"), file) << os;
    }
    Eng::Platform::Set(std::make_shared<FixedOs>("android"));
    WritePacked("roles/r1.unity3da", "p");
    auto packed = ResFileLookup::FindBundlePath("roles/r1");
    ASSERT_TRUE(packed.ok());
    EXPECT_NE(packed.value().find("assets"), std::string::npos);
    // The same name now exists in both places, and the downloaded file must win.
    WriteDownloaded("roles/r1.unity3da", "d");
    auto downloaded = ResFileLookup::FindBundlePath("roles/r1");
    ASSERT_TRUE(downloaded.ok());
    EXPECT_EQ(downloaded.value().find((mAssets / "CS").string()), std::string::npos);
    EXPECT_NE(downloaded.value().find((mData / "CS").string()), std::string::npos);
    Eng::Platform::Set(saved);
}

TEST_F(ResLoaderTest, BundlesLoadSynchronouslyAndAsynchronouslyAndCorruptOnesFail) {
    auto saved = Eng::Platform::Get();
    // Fixes the platform to the one whose letter the files below carry.
    Eng::Platform::Set(std::make_shared<FixedOs>("linux"));
    WritePacked("roles/r1.unity3di", BundleBytes());
    WritePacked("roles/r2.unity3di", BundleBytes());
    // Begins with the letters of a zip archive but is none, so it fails on opening and not on
    // lookup.
    WritePacked("roles/bad.unity3di", "PK not a zip");
    auto loader = ResLoader::Allocate();
    auto sync = loader->LoadSync(SpineABRes::Tag + "roles/r1");
    ASSERT_TRUE(sync);
    EXPECT_TRUE(static_cast<SpineABRes&>(*sync).SpineObj());
    EXPECT_TRUE(static_cast<SpineABRes&>(*sync).UnloadFlag());

    std::shared_ptr<Eng::SkeletonBundle> async;
    bool badOk = true, allDone = false;
    // A second bundle is used because r1 is already loaded in this loader and would not exercise
    // the asynchronous path.
    loader->Add2Load(SpineABRes::Tag + "roles/r2",
                     [&](bool ok, Res& r) { async = static_cast<SpineABRes&>(r).SpineObj(); });
    loader->Add2Load(SpineABRes::Tag + "roles/bad", [&](bool ok, Res&) { badOk = ok; });
    loader->LoadAsync([&] { allDone = true; });
    ASSERT_TRUE(StepUntil([&] { return allDone; }));
    EXPECT_TRUE(async);
    EXPECT_FALSE(badOk);
    EXPECT_TRUE(Logged("AssetBundleCreateRequest Not Done! Path:spine:roles/bad,"));
    // A synchronous failure is told by a null result and has its own log line.
    EXPECT_EQ(loader->LoadSync(SpineABRes::Tag + "roles/none"), nullptr);
    EXPECT_TRUE(Logged("Failed Load AssetBundle:"));
    loader->Recycle2Cache();
    Eng::Platform::Set(saved);
}

TEST_F(ResLoaderTest, PathsLeavingTheFilesCacheAreRefused) {
    EXPECT_FALSE(ResFileLookup::FindFileUrl("../secret.txt").ok());
    // This file exists on Linux, so the refusal there comes from the path rule and not from a
    // failed lookup.
    EXPECT_FALSE(ResFileLookup::FindFileUrl("/etc/passwd").ok());
    EXPECT_FALSE(BuiltinRes::FindBuiltinFile("../x").ok());
}

TEST_F(ResLoaderTest, SharedAssetIsCountedAndFreedWithTheLastReleaseThenReused) {
    WritePacked("a.txt", "hello");
    auto a = ResLoader::Allocate();
    auto b = ResLoader::Allocate();
    const std::string name = LocalTextRes::Tag + "a.txt";
    a->Add2Load(name);
    a->Add2Load(name);  // a second add by the same owner holds no second reference
    // References count owners: two loaders and three adds make 2.
    b->Add2Load(name);
    bool ready = false;
    a->LoadAsync([&] { ready = true; });
    b->LoadAsync();
    ASSERT_TRUE(StepUntil([&] { return ready; }));
    // With false, GetRes only looks the name up and returns null when it isn't registered, as used
    // again after the release.
    std::shared_ptr<Res> res = ResMgr::Instance().GetRes(name, false);
    ASSERT_TRUE(res);
    EXPECT_EQ(res.get(), b->GetRes(name).get());
    EXPECT_EQ(res->RefCount(), 2);
    EXPECT_EQ(res->State(), ResState::Ready);

    // The other loader still holds the asset, so it stays loaded.
    a->ReleaseRes(name);
    EXPECT_EQ(res->RefCount(), 1);
    EXPECT_EQ(res->State(), ResState::Ready);
    const int pooled = ResLoader::PoolFreeCount();
    // Recycling releases everything the loader holds. This was the last reference, so the Res
    // leaves the manager, goes back to Waiting and loses its text; the object itself lives on
    // through the local pointer.
    b->Recycle2Cache();
    EXPECT_EQ(ResLoader::PoolFreeCount(), pooled + 1);
    EXPECT_EQ(res->RefCount(), 0);
    EXPECT_EQ(res->State(), ResState::Waiting);
    EXPECT_EQ(ResMgr::Instance().GetRes(name, false), nullptr);
    EXPECT_TRUE(static_cast<LocalTextRes&>(*res).ResultText.empty());

    // The freed object serves the next name of its kind; the recycled loader comes back.
    auto c = ResLoader::Allocate();
    // The pool hands out the loader returned last, so b and c are the same object and only c is
    // recycled below.
    EXPECT_EQ(c.get(), b.get());
    // Registering is enough to take the freed object, so b.txt need not exist. FullPath shows the
    // new name without its tag.
    c->Add2Load(LocalTextRes::Tag + "b.txt");
    EXPECT_EQ(c->GetRes(LocalTextRes::Tag + "b.txt").get(), res.get());
    EXPECT_EQ(static_cast<LocalTextRes&>(*res).FullPath(), "b.txt");
    c->Recycle2Cache();
    // This loader gave up its asset earlier and only returns to the pool.
    a->Recycle2Cache();
}

TEST_F(ResLoaderTest, ReleaseDuringLoadDropsTheLateResult) {
    WritePacked("bg/good.png", PngBytes(16, 16));
    auto loader = ResLoader::Allocate();
    bool told = false;
    const std::string name = Texture2DRes::Tag + "bg/good.png";
    loader->Add2Load(name, [&](bool, Res&) { told = true; });
    loader->LoadAsync();
    // Held locally so that the object can be examined after the loader has let go of it.
    std::shared_ptr<Res> res = loader->GetRes(name);
    // No frame has been stepped since LoadAsync, so the release comes before any result can be
    // delivered.
    loader->ReleaseRes(name);
    // Leaves time for the background result to arrive. It must be dropped without a callback,
    // leave the asset empty and still bring the running count back to zero.
    mApp->Step(10);
    EXPECT_FALSE(told);
    EXPECT_EQ(res->State(), ResState::Waiting);
    EXPECT_TRUE(res->Asset().Empty());
    EXPECT_EQ(ResMgr::Instance().RunningCount(), 0);
    loader->Recycle2Cache();
}

TEST_F(ResLoaderTest, NetImageLoadsAWebPictureAndRefusesOversizedOnes) {
    Eng::Test::TestHttpServer server;
    server.SetContent("/a.png", PngBytes(6, 3));
    // 1024 bytes above the limit.
    server.SetContent("/huge.png", std::string(static_cast<size_t>(NetImageRes::MAX_BYTES) + 1024, 'x'));
    auto loader = ResLoader::Allocate();
    std::shared_ptr<Eng::Texture> tex;
    bool hugeOk = true;
    int done = 0;
    loader->Add2Load("netimage:" + server.Url("/a.png"),
                     [&](bool, Res& r) { tex = r.AssetAs<Eng::Texture>(), ++done; });
    loader->Add2Load("netimage:" + server.Url("/huge.png"), [&](bool ok, Res&) { hugeOk = ok, ++done; });
    loader->LoadAsync();
    // Both callbacks count, whether they succeed or fail, so the wait covers the refused picture
    // too.
    ASSERT_TRUE(StepUntil([&] { return done == 2; }));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->Width(), 6);
    EXPECT_FALSE(hugeOk);
    EXPECT_TRUE(Logged("NetImage Request Errors:"));
    loader->Recycle2Cache();
}

TEST_F(ResLoaderTest, NetImageRefusesOtherSchemes) {
    // The picture exists and is valid, so the failure can only come from the scheme.
    WritePacked("a.png", PngBytes());
    auto loader = ResLoader::Allocate();
    bool ok = true, done = false;
    // What follows the netimage: prefix is used as the address, here one with the file scheme.
    loader->Add2Load("netimage:file://" + (mAssets / "CS/FilesCache/a.png").string(),
                     [&](bool s, Res&) { ok = s, done = true; });
    loader->LoadAsync();
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Logged("NetImage refused"));
    loader->Recycle2Cache();
}

}  // namespace
}  // namespace QelTest
