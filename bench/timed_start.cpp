// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Starts one program and prints, when it has ended, its wall time from just
// before the start to its end in microseconds and its peak resident memory
// in KiB. Nothing else runs between the two clock readings, so the figure
// is the program's own.
//
//   quorvane-timed-start <program> [arguments...]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

long long nowMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s program [arguments...]\n", argv[0]);
        return 2;
    }
    const long long started = nowMicroseconds();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        // The program's own output would only get in the way of the figures.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return 2;
    }
    const long long ended = nowMicroseconds();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not end normally (status %d)\n", argv[1], status);
        return 1;
    }
    std::printf("%lld %ld\n", ended - started, usage.ru_maxrss);
    return 0;
}
