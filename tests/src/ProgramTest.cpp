// The qel program's command line: run and screenshot times that are not a number of
// seconds from 0 to a day are refused before anything starts.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/io/TempDir.h"

namespace {

struct Outcome {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string err;  // standard error
};

// Runs qel with `args`, its data directory in `home`. A qel that accepted an endless run
// time would never stop on its own: the CPU-time limit ends it.
Outcome RunQel(const std::filesystem::path& home, const std::vector<std::string>& args) {
    // Everything the child needs is made before fork: it may only exec afterwards.
    std::vector<std::string> env = {"HOME=" + home.string(), "QEL_DATA_DIR=" + (home / "data").string()};
    for (const char* keep : {"PATH", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "ALSOFT_DRIVERS"})
        if (const char* v = ::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    std::vector<char*> envp, argv = {const_cast<char*>(QEL_PROGRAM)};
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> owned = args;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 2);
        ::close(pipeFd[0]);
        rlimit cpu{10, 10};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::execve(QEL_PROGRAM, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    Outcome out;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;)
        out.err.append(buf, static_cast<size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) out.status = WEXITSTATUS(status);
    return out;
}

TEST(QelProgram, RefusesRunAndScreenshotTimesOutsideADay) {
    Eng::Test::TempDir home("program");
    const std::string shot = (home / "shot.png").string();
    for (const char* value : {"-1", "-0.01", "nan", "inf", "-inf", "1e30", "86401"}) {
        for (const auto& [option, args] :
             {std::pair{"--seconds", std::vector<std::string>{"--headless", "--seconds", value}},
              std::pair{"--at", std::vector<std::string>{"--screenshot", shot, "--at", value}}}) {
            Outcome r = RunQel(home.path(), args);
            EXPECT_EQ(r.status, 2) << option << " " << value << ": " << r.err;
            EXPECT_EQ(r.err, std::string("qel: ") + option + " wants seconds from 0 to 86400\n")
                << option << " " << value;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(shot));

    // The bounds themselves are times of a run (0 runs the default second).
    Outcome zero = RunQel(home.path(), {"--headless", "--seconds", "0"});
    EXPECT_EQ(zero.status, 0) << zero.err;
}

}  // namespace
