// External programs, started with an argument vector and waited for.
//
//   runProcess   starts a program, waits for it to end (or kills it when a
//                timeout runs out) and reports how it ended
//   describe     one line on a result, for logs and messages
//
// No shell is involved: argv[0] names the program (searched along PATH when
// it holds no "/") and every argument reaches it verbatim, blanks and shell
// characters included. The child inherits the environment and the standard
// streams, gets default signal dispositions and an empty signal mask, and
// runs in a process group of its own so that a timeout can end it together
// with any programs it started.
//
// A program that could not be started (not found, not executable, a bad
// working folder or argument vector) gives Outcome::StartFailed with the
// system's error code and a message; it is never confused with an exit code.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ProcessOptions {
    std::filesystem::path workingFolder;              // empty: the current folder
    std::optional<std::chrono::milliseconds> timeout; // none: wait as long as it runs
};

// Where the child's standard streams go. Empty: inherited. Otherwise the
// stream goes to the file, created (mode 0600) or truncated; a file that
// cannot be opened is a start failure.
struct ProcessRedirects {
    std::filesystem::path standardOutput;
    std::filesystem::path standardError;
};

struct ProcessResult {
    enum class Outcome { Exited, Signalled, TimedOut, StartFailed };
    Outcome outcome = Outcome::StartFailed;
    int exitCode = -1;   // Exited: the program's exit code
    int signal = 0;      // Signalled: the signal that ended it
    int error = 0;       // StartFailed: the errno value
    std::string message; // StartFailed: what could not be done

    bool started() const { return outcome != Outcome::StartFailed; }
    bool exitedWith(int code) const { return outcome == Outcome::Exited && exitCode == code; }
};

[[nodiscard]] ProcessResult runProcess(const std::vector<std::string>& argv,
                                       const ProcessOptions& options = {},
                                       const ProcessRedirects& redirects = {});

std::string describe(const ProcessResult& result);
