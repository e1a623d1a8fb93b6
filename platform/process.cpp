// posix_spawnp reports a failed exec as its own result (glibc runs the
// child with vfork semantics and passes the exec error back), so a start
// failure never has to be guessed from an exit code such as 127.
#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

ProcessResult startFailed(int error, std::string what)
{
    ProcessResult r;
    r.outcome = ProcessResult::Outcome::StartFailed;
    r.error = error;
    r.message = std::move(what) + ": " + std::strerror(error);
    return r;
}

ProcessResult fromStatus(int status)
{
    ProcessResult r;
    if (WIFEXITED(status)) {
        r.outcome = ProcessResult::Outcome::Exited;
        r.exitCode = WEXITSTATUS(status);
    } else {
        r.outcome = ProcessResult::Outcome::Signalled;
        r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return r;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// True when the child ended within `timeout` (it is then still to be
// reaped); false when the time ran out.
bool endsWithin(pid_t pid, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    // Through syscall(): the libc header of this Debian release declares
    // pidfd_open without C linkage.
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            int n =
                ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n != 0) {
                ::close(fd);
                return true;
            }
        } else {
            // No pidfd (an old kernel): look every few milliseconds, leaving
            // the child unreaped.
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid)
                return true;
            if (left.count() > 0)
                std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
        if (left.count() <= 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
    }
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options,
                         const ProcessRedirects& redirects)
{
    if (argv.empty() || argv[0].empty())
        return startFailed(EINVAL, "no program given");
    for (const std::string& a : argv)
        if (a.find('\0') != std::string::npos)
            return startFailed(EINVAL, "cannot start \"" + argv[0] + "\": an argument holds NUL");

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (!options.workingFolder.empty()) {
        // Checked here as well, so that a bad folder is not reported as a
        // missing program (both would come back as ENOENT).
        std::error_code ec;
        if (!std::filesystem::is_directory(options.workingFolder, ec)) {
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attr);
            return startFailed(ENOTDIR,
                               "working folder \"" + options.workingFolder.string() + "\"");
        }
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    }
    if (!redirects.standardOutput.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, redirects.standardOutput.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!redirects.standardError.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, redirects.standardError.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return startFailed(rc, "cannot start \"" + argv[0] + "\"");

    if (options.timeout && !endsWithin(pid, *options.timeout)) {
        // The whole group: the program and what it started; and the program
        // itself, should it have left the group.
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        waitFor(pid);
        ProcessResult r;
        r.outcome = ProcessResult::Outcome::TimedOut;
        r.signal = SIGKILL;
        return r;
    }
    return fromStatus(waitFor(pid));
}

std::string describe(const ProcessResult& result)
{
    switch (result.outcome) {
    case ProcessResult::Outcome::Exited:
        return "exited with code " + std::to_string(result.exitCode);
    case ProcessResult::Outcome::Signalled:
        return std::string("ended by signal ") + std::to_string(result.signal) + " (" +
               strsignal(result.signal) + ")";
    case ProcessResult::Outcome::TimedOut: return "killed after its time ran out";
    case ProcessResult::Outcome::StartFailed: return result.message;
    }
    return {};
}
