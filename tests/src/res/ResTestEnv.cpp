// ResTestEnv: shared set-up of the resource tests.
#include "ResTestEnv.h"

#include <fstream>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Files.h"
#include "engine/io/Http.h"
#include "engine/io/ZipWriter.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/StartupHooks.h"
#include "src/res/InstallResourceFramework.h"
#include "src/res/framework/ResFactory.h"
#include "src/res/framework/ResMgr.h"
#include "tests/engine/io/TempDir.h"

namespace QelTest {

// Gives each resource test its own directories, app and resource framework, and clears the shared
// state afterwards. SetUp sets the global paths and the log sink before it builds the app and
// installs the framework; TearDown stops running work first and then takes these down. The Write
// helpers fill the directories with bytes, which PngBytes and BundleBytes can supply. Captured log
// lines are guarded by mLogMutex, in the sink and in the query methods.
void ResTestEnv::SetUp() {
    std::random_device rd;
    mRoot = std::filesystem::temp_directory_path() / ("qel_res_" + std::to_string(rd()));
    mData = mRoot / "data";
    mAssets = mRoot / "assets";
    std::filesystem::create_directories(mData);
    std::filesystem::create_directories(mAssets);
    GlobalPath::InitPath(mData.string(), mAssets.string());
    Qel::JLog::OpenLog = true;
    Eng::Log::SetSink(
        [this](Eng::LogLevel level, std::string_view line) {
            // Only error lines are kept, so Logged and CountLogged cannot find a message written
            // at another level.
            if (level != Eng::LogLevel::Error) return;
            std::lock_guard lock(mLogMutex);
            mLines.emplace_back(line);
        },
        false);
    Eng::Time::Reset();
    mApp = std::make_unique<Eng::App>();
    // The manager and the factory outlive a single test, so what an earlier one left is cleared
    // before the framework is installed again.
    Qel::ResMgr::Instance().ResetForTests();
    Qel::ResFactory::ClearForTests();
    Qel::InstallResourceFramework();
    auto& hooks = Qel::StartupHooks::Get();
    for (const char* tag : {"spine", "text", "audioclip", "texture"}) hooks.RegisterResourceCreator(tag);
    hooks.InitResourceFramework();
}

void ResTestEnv::TearDown() {
    // The order matters: requests are cancelled, workers get time to finish, and only then is the
    // main-thread queue cleared. A callback left in it could refer to locals of a test that has
    // already ended.
    Eng::HttpClient::Instance().CancelAll();
    Eng::ThreadPool::Instance().WaitIdle(5);
    Eng::MainThreadQueue::Clear();
    mApp.reset();
    Qel::ResMgr::Instance().ResetForTests();
    // The sink captures `this`, so it must be removed before the fixture is destroyed.
    Eng::Log::SetSink(nullptr);
    Qel::JLog::OpenLog = false;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(mRoot, ec);
}

std::filesystem::path ResTestEnv::Write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test reads the file.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

std::filesystem::path ResTestEnv::WriteDownloaded(const std::string& relative, const std::string& bytes) {
    return Write(mData / "CS" / "FilesCache" / relative, bytes);
}

std::filesystem::path ResTestEnv::WritePacked(const std::string& relative, const std::string& bytes) {
    return Write(mAssets / "CS" / "FilesCache" / relative, bytes);
}

std::filesystem::path ResTestEnv::WriteBuiltin(const std::string& relative, const std::string& bytes) {
    return Write(mAssets / relative, bytes);
}

std::string ResTestEnv::PngBytes(int w, int h) {
    Eng::Texture tex(w, h);
    tex.Fill(Eng::Color{1, 0, 0, 1});
    const Eng::Test::TempDir dir("res-png");
    const auto file = dir / "picture.png";
    EXPECT_TRUE(tex.SavePng(file).ok());
    auto bytes = Eng::ReadFile(file);
    // A failed read gives an empty string, so callers get no bytes instead of an exception.
    return bytes.ok() ? bytes.value() : std::string();
}

std::string ResTestEnv::BundleBytes(int page) {
    const std::string json = R"({"skeleton":{"spine":"3.8"},
      "bones":[{"name":"root"}],
      "slots":[{"name":"body","bone":"root","attachment":"body"}],
      "skins":[{"name":"default","attachments":{"body":{"body":{"width":20,"height":10}}}}],
      "animations":{"emoji_stand":{}}})";
    // With the default page of 64 the size line reads "size: 64, 64". The body region is 20 x 10,
    // matching the attachment in the JSON, so `page` should be at least 20.
    const std::string atlas = "page.png\nsize: " + std::to_string(page) + ", " + std::to_string(page) +
                              "\nbody\nbounds: 0, 0, 20, 10\n";
    // The page size is part of the name, so bundles of different sizes in one test do not
    // overwrite each other.
    const auto file = mRoot / ("bundle_" + std::to_string(page) + ".zip");
    {
        // The inner block ends the writer's life before the archive is read back.
        auto zip = Eng::ZipWriter::Create(file);
        EXPECT_TRUE(zip.ok());
        if (!zip.ok()) return {};
        EXPECT_TRUE(zip.value().AddFile("hero.json", json).ok());
        EXPECT_TRUE(zip.value().AddFile("hero.atlas", atlas).ok());
        EXPECT_TRUE(zip.value().AddFile("page.png", PngBytes(page, page)).ok());
        EXPECT_TRUE(zip.value().Finish().ok());
    }
    auto bytes = Eng::ReadFile(file);
    return bytes.ok() ? bytes.value() : std::string();
}

std::vector<std::string> ResTestEnv::Errors() {
    std::lock_guard lock(mLogMutex);
    // Returns a copy made under the lock, so a caller can walk it while workers go on logging.
    return mLines;
}

bool ResTestEnv::Logged(const std::string& text) {
    // No lock is taken here: CountLogged takes it, and locking a std::mutex twice on one thread is
    // not allowed.
    return CountLogged(text) > 0;
}

int ResTestEnv::CountLogged(const std::string& text) {
    std::lock_guard lock(mLogMutex);
    int n = 0;
    // Counts lines, not occurrences: a line holding the text twice adds one.
    for (auto& l : mLines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace QelTest
