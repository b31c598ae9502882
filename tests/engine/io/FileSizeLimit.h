// Runs a piece of a test in a forked child whose files may not grow past a limit, so a
// write fails part-way as it would on a full disk, while the parent checks what is left.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Eng::Test {

// The child's exit code from `body()` (0 to 255), or -1 when the child could not run or
// did not exit normally. Writes past `bytes` fail with EFBIG instead of raising SIGXFSZ.
template <class F>
int ExitCodeUnderFileSizeLimit(rlim_t bytes, F body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace Eng::Test
