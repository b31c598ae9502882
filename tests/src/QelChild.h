// Runs the qel program as a child process, the way a player or CI starts it, and
// collects its exit status and output.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QelTest {

struct Outcome {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string err;  // standard error
    std::string out;  // standard output
};

// Runs qel with `args`, its data directory in `home`, with the video driver `video`
// (default: the one of the test run). A qel that accepted an endless run time would
// never stop on its own: the CPU-time limit (`cpuSeconds`, all threads together) ends it.
// `moreEnv` ("NAME=VALUE") is added to the child's environment (a DISPLAY, say).
inline Outcome RunQel(const std::filesystem::path& home, const std::vector<std::string>& args,
                      const char* video = nullptr, int cpuSeconds = 10,
                      const std::vector<std::string>& moreEnv = {}) {
    // Everything the child needs is made before fork: it may only exec afterwards.
    std::vector<std::string> env = {"HOME=" + home.string(), "QEL_DATA_DIR=" + (home / "data").string()};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    // The sanitizer settings too, so a checking build's child reads the same suppressions.
    for (const char* keep :
         {"PATH", "SDL_AUDIODRIVER", "ALSOFT_DRIVERS", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = ::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    if (video) {
        env.push_back(std::string("SDL_VIDEODRIVER=") + video);
    } else if (const char* v = ::getenv("SDL_VIDEODRIVER")) {
        env.push_back(std::string("SDL_VIDEODRIVER=") + v);
    }
    const std::string outPath = (home / "stdout.txt").string();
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
        int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd >= 0) ::dup2(outFd, 1);
        ::close(pipeFd[0]);
        rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds)};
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
    std::ifstream stdoutFile(outPath);
    std::stringstream text;
    text << stdoutFile.rdbuf();
    out.out = text.str();
    return out;
}

inline int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace QelTest
