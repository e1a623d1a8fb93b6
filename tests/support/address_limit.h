// Runs a piece of a test in a child process whose address space may grow
// by a bounded amount beyond what it holds when it starts, so that a
// reader which reserves what a hostile count claims runs out there rather
// than in the test. The limit is the child's own measure taken at the
// start, so the sanitizer's reservations do not count.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

// A field of /proc/self/status in kB; -1 when missing.
inline long procStatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// The exit code `body` gives in the child (9 when the limit could not be
// set), or nothing when the child did not exit: it ran out of its address
// space and was ended by a signal.
template <typename Body>
std::optional<int> exitCodeWithinAddressSpace(size_t extraBytes, Body body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        const long kb = procStatusKb("VmSize:");
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(kb) * 1024 + rlim_t(extraBytes);
        if (kb < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(9);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}
