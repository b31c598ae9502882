// ResTestEnv: a temporary data and assets directory, a headless app with the resource
// phase hooked, the four creators registered and the game log captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/App.h"

namespace QelTest {

class ResTestEnv : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` under the downloaded (data) or packed (assets) files cache.
    std::filesystem::path WriteDownloaded(const std::string& relative, const std::string& bytes);
    std::filesystem::path WritePacked(const std::string& relative, const std::string& bytes);
    // Writes `bytes` under the assets directory itself (built-in assets).
    std::filesystem::path WriteBuiltin(const std::string& relative, const std::string& bytes);
    // A small PNG of `w` x `h`.
    static std::string PngBytes(int w = 4, int h = 2);
    // A skeletal-portrait bundle (ZIP of skeleton JSON, atlas and a `page` x `page` picture).
    std::string BundleBytes(int page = 64);

    // Steps frames until `done` or `maxFrames` frames ran; true when done.
    template <class F>
    bool StepUntil(F done, int maxFrames = 120) {
        for (int i = 0; i < maxFrames && !done(); ++i) mApp->Step(1);
        return done();
    }

    // Captured error lines, and whether one contains `text`.
    std::vector<std::string> Errors();
    bool Logged(const std::string& text);
    int CountLogged(const std::string& text);

    std::filesystem::path mRoot;     // temp directory of this test
    std::filesystem::path mData;     // data directory
    std::filesystem::path mAssets;   // assets directory
    std::unique_ptr<Eng::App> mApp;  // headless app with the resource phase hooked

private:
    static std::filesystem::path Write(const std::filesystem::path& file, const std::string& bytes);
    std::mutex mLogMutex;             // the sink may run on workers
    std::vector<std::string> mLines;  // captured error lines
};

}  // namespace QelTest
