// The autoplay in the interactive window (qel --autoplay POLICY --window): the command line
// it goes with, the error without a display, and a capped run in a real X window on the
// wall clock. SDL's offscreen driver opens no interactive window (a window nobody sees is
// refused, see SdlBackendTest) and its dummy driver has no GL, so the real run needs an X
// server: a virtual one (Xvfb) started here when it is installed, else that case skips.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/io/TempDir.h"
#include "tests/src/QelChild.h"

namespace {

using namespace QelTest;

// A virtual X server on a free display, stopped with the test.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        mPid = ::fork();
        if (mPid == 0) {
            ::close(fds[0]);
            int devNull = ::open("/dev/null", O_WRONLY);
            if (devNull >= 0) ::dup2(devNull, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number once it accepts clients; nothing when it failed.
        char buf[16] = {};
        std::string number;
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
            number.append(buf, static_cast<size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
        ::close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            mDisplay = ":" + number;
    }
    ~VirtualDisplay() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGTERM);
        int status = 0;
        ::waitpid(mPid, &status, 0);
    }
    // ":N", or "" when no server came up.
    const std::string& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

// The PNG's size from its header (IHDR: width and height, big-endian, at bytes 16 and 20).
std::pair<int, int> PngSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (!in || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return {0, 0};
    auto be = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    return {be(16), be(20)};
}

TEST(QelProgramWindow, WindowGoesWithTheAutoplayAndNeedsADisplay) {
    Eng::Test::TempDir home("program-window");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;  // the start of standard error
    };
    const Case cases[] = {
        {{"--window"}, 2, "qel: --window goes with --autoplay\n"},
        {{"--autoplay", "first", "--window", "--headless"},
         2,
         "qel: --window and --headless exclude each other\n"},
        // The X11 driver with no DISPLAY: an error, not the headless play a bare qel falls back to.
        {{"--autoplay", "first", "--window", "--seconds", "3"}, 1, "qel: --window: no display"},
    };
    Outcome help = RunQel(home.path(), {"--help"});
    EXPECT_NE(help.out.find("--window"), std::string::npos) << help.out;
    for (const Case& c : cases) {
        Outcome r = RunQel(home.path(), c.args, "x11");
        EXPECT_EQ(r.status, c.status) << c.args.front() << ": " << r.err;
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("qel: autoplay:"), std::string::npos) << r.err;
    }
}

TEST(QelProgramWindow, AutoplayReadsInARealWindowOnTheWallClockUntilTheCap) {
    VirtualDisplay x(1024, 576);
    if (x.Display().empty()) GTEST_SKIP() << "no virtual X server (Xvfb, scripts/setup-deps window)";
    Eng::Test::TempDir home("program-window");
    const auto transcript = home / "run.txt";
    const auto shots = home / "shots";
    constexpr float CAP = 30;  // game seconds: the splash, the update, the login and the first lines
    const auto started = std::chrono::steady_clock::now();
    // Drawing every frame of the window in software takes CPU time of its own.
    Outcome r = RunQel(home.path(),
                       {"--autoplay", "first", "--window", "--seconds", std::to_string(CAP), "--transcript",
                        transcript.string(), "--shots", shots.string()},
                       "x11", 300, {"DISPLAY=" + x.Display()});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("qel: autoplay: the --seconds cap of 30 s came before an ending"), std::string::npos)
        << r.err;
    // Game time follows the wall clock (slower, never faster, after a long frame): the
    // fixed 1/60 s clock of a headless run would reach the cap long before.
    EXPECT_GE(took.count(), CAP);
    const std::string text = ReadAll(transcript);
    EXPECT_EQ(text.rfind("start first\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nopen UIReadPanel\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nline "), std::string::npos) << text;
    // The window's own frames, at the size the window took on this screen (full screen).
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(shots)) {
        if (entry.path().filename().string().find("-open-UIReadPanel.png") == std::string::npos) continue;
        found = true;
        EXPECT_EQ(PngSize(entry.path()), std::make_pair(1024, 576)) << entry.path();
    }
    EXPECT_TRUE(found) << "no screenshot of the reading screen in " << shots << "\n" << r.err;
}

}  // namespace
