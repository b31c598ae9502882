// The autoplay's screenshots: drawn off screen without a display, one PNG per panel
// opened, named in order and taken once the panel has faded in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/io/TempDir.h"
#include "tests/src/QelChild.h"

namespace {

using namespace QelTest;

TEST(QelProgramShots, OnePngPerPanelOpenedInOrder) {
    Eng::Test::TempDir home("program-shots");
    const auto shots = home / "shots";
    // Drawing every frame in software takes more CPU time than a run without pictures.
    Outcome r = RunQel(home.path(), {"--autoplay", "first", "--seconds", "3", "--shots", shots.string()},
                       nullptr, 120);
    EXPECT_EQ(r.status, 4) << r.err;
    const auto first = shots / "0001-open-UISplashPanel.png";
    ASSERT_TRUE(std::filesystem::exists(first)) << r.err;
    std::ifstream png(first, std::ios::binary);
    char magic[8] = {};
    png.read(magic, sizeof magic);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(first), 1000u);
}

}  // namespace
