// Connections beyond what the process can hold: with few descriptors left (a child
// qel-server under a low RLIMIT_NOFILE) and a crowd of idle connections, a new client is
// still answered, with the connection cap at its default or set above the descriptor limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "ServerTestSupport.h"

namespace QelTest {
namespace {

// A qel-server child with at most `maxFiles` descriptors and extra arguments.
struct LimitedProgram {
    pid_t pid = -1;    // the child
    std::string base;  // "http://127.0.0.1:PORT"
    int port = 0;      // its port

    LimitedProgram(const std::string& db, rlim_t maxFiles, std::vector<std::string> extra) {
        std::string content = std::string(QEL_SERVER_FIXTURES) + "/content";
        std::vector<std::string> args = {QEL_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", db,
                                         "--content",        content,    "--threads",   "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int devnull = ::open("/dev/null", O_WRONLY);
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            dup2(devnull, 2);
            for (int fd = 3; fd < 1024; ++fd) close(fd);
            rlimit lim{maxFiles, maxFiles};
            setrlimit(RLIMIT_NOFILE, &lim);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(devnull);
        FILE* f = fdopen(out[0], "r");
        char line[256] = {};
        if (f && fgets(line, sizeof line, f)) {
            std::string s(line);
            if (s.rfind("listening on ", 0) == 0) {
                std::string api = s.substr(13, s.find_last_not_of("\r\n") - 12);
                base = api.substr(0, api.size() - 7);
                port = std::stoi(base.substr(base.rfind(':') + 1));
            }
        }
        if (f) fclose(f);
    }
    ~LimitedProgram() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

TEST(ConnectionLimitTest, NewClientsAreServedWhenDescriptorsRunOut) {
    auto dir =
        std::filesystem::temp_directory_path() / ("qel-conn-limit-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"default cap below the descriptor limit", {}},
        {"cap above the descriptor limit (accept runs out of descriptors)", {"--max-connections", "100000"}},
    };
    int n = 0;
    for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' runtime needs descriptors of its own (it tests memory through a
        // pipe), so a process that has run out of them cannot be checked under it.
        if (!c.args.empty()) continue;
#endif
        LimitedProgram server("sqlite:" + (dir / ("server" + std::to_string(n++) + ".sqlite")).string(), 96,
                              c.args);
        ASSERT_GT(server.port, 0) << c.what;
        std::vector<int> idle;
        for (int i = 0; i < 160; ++i) {
            int fd = RawConnect(server.port);
            if (fd >= 0) idle.push_back(fd);
        }
        EXPECT_GE(idle.size(), 150u) << c.what;
        auto r = HttpCall("GET", server.base + "/healthz");
        EXPECT_EQ(r.status, 200) << c.what;
        for (int fd : idle) close(fd);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace QelTest
