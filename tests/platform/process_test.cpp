#include "platform/process.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = ProcessResult::Outcome;
using namespace std::chrono_literals;

TEST(Process, ExitCodesArriveAsGiven)
{
    struct Case {
        std::vector<std::string> argv;
        int code;
    } cases[] = {
        {{"/bin/true"}, 0},
        {{"/bin/false"}, 1},
        {{"sh", "-c", "exit 7"}, 7}, // found along PATH
        {{"sh", "-c", "exit 255"}, 255},
        {{"sh", "-c", "exit 127"}, 127}, // an exit code, not a start failure
    };
    for (const Case& c : cases) {
        ProcessResult r = runProcess(c.argv);
        EXPECT_TRUE(r.started()) << c.argv.back();
        EXPECT_TRUE(r.exitedWith(c.code)) << c.argv.back() << ": " << describe(r);
    }
}

TEST(Process, StartFailuresAreDistinct)
{
    ScratchFolder dir;
    auto plain = dir / "not-executable";
    putFileBytes(plain, "#!/bin/sh\nexit 0\n");
    ::chmod(plain.c_str(), 0644);

    struct Case {
        std::vector<std::string> argv;
        ProcessOptions options;
        int error;
    } cases[] = {
        {{"tm-no-such-program-anywhere"}, {}, ENOENT},
        {{(dir / "missing").string()}, {}, ENOENT},
        {{plain.string()}, {}, EACCES},
        {{dir.path().string()}, {}, EACCES}, // a folder
        {{}, {}, EINVAL},
        {{""}, {}, EINVAL},
        {{"/bin/true", std::string("a\0b", 3)}, {}, EINVAL},
        {{"/bin/true"}, {dir / "no-folder", {}}, ENOTDIR},
    };
    for (const Case& c : cases) {
        ProcessResult r = runProcess(c.argv, c.options);
        EXPECT_EQ(r.outcome, Outcome::StartFailed) << describe(r);
        EXPECT_FALSE(r.started());
        EXPECT_EQ(r.error, c.error) << describe(r);
        EXPECT_EQ(r.exitCode, -1);
        EXPECT_FALSE(r.message.empty());
    }
    ProcessResult missing = runProcess({"tm-no-such-program-anywhere"});
    EXPECT_NE(missing.message.find("tm-no-such-program-anywhere"), std::string::npos);
}

TEST(Process, ArgumentsArriveVerbatimInTheWorkingFolder)
{
    ScratchFolder dir;
    const std::vector<std::string> tricky = {
        "two words",
        "$(touch injected)",
        "`touch injected`",
        "; touch injected",
        "a|b&c>d",
        "'single'",
        "\"double\"",
        "*",
        "back\\slash",
        "",
        "  ",
        "\xE5\x9B\xB3\xE9\x9D\xA2",
    };
    // The shell here is only the program being run: the arguments reach it
    // as $1.., and printf writes each on a line of its own.
    std::vector<std::string> argv = {"sh", "-c", "printf '%s\\n' \"$@\" > args.txt", "sh"};
    argv.insert(argv.end(), tricky.begin(), tricky.end());
    ProcessResult r = runProcess(argv, {dir.path(), {}});
    ASSERT_TRUE(r.exitedWith(0)) << describe(r);

    std::string expected;
    for (const std::string& a : tricky)
        expected += a + "\n";
    EXPECT_EQ(fileBytes(dir / "args.txt"), expected);
    EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
}

TEST(Process, StandardStreamsGoToTheirFiles)
{
    ScratchFolder dir;
    putFileBytes(dir / "out.txt", "an older and much longer content\n");
    ProcessRedirects redirects;
    redirects.standardOutput = dir / "out.txt";
    redirects.standardError = dir / "err.txt";
    ProcessResult r = runProcess({"sh", "-c", "echo to-out; echo to-err >&2"}, {}, redirects);
    ASSERT_TRUE(r.exitedWith(0)) << describe(r);
    EXPECT_EQ(fileBytes(dir / "out.txt"), "to-out\n"); // truncated, not appended to
    EXPECT_EQ(fileBytes(dir / "err.txt"), "to-err\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "err.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file that cannot be opened keeps the program from starting.
    redirects.standardOutput = dir / "no-such-folder" / "out.txt";
    r = runProcess({"/bin/true"}, {}, redirects);
    EXPECT_FALSE(r.started()) << describe(r);
}

TEST(Process, SignalsAndTimeouts)
{
    ProcessResult killed = runProcess({"sh", "-c", "kill -TERM $$"});
    EXPECT_EQ(killed.outcome, Outcome::Signalled) << describe(killed);
    EXPECT_EQ(killed.signal, SIGTERM);

    // The program sleeps far past the timeout; it and its own child are
    // killed and the call returns.
    ProcessResult slow = runProcess({"sh", "-c", "sleep 60; exit 3"}, {{}, 100ms});
    EXPECT_EQ(slow.outcome, Outcome::TimedOut) << describe(slow);
    EXPECT_TRUE(slow.started());

    ProcessResult quick = runProcess({"sh", "-c", "exit 4"}, {{}, 60s});
    EXPECT_TRUE(quick.exitedWith(4)) << describe(quick);
}

TEST(Process, TimeoutEndsAProgramThatLeftItsGroup)
{
    // The interpreter itself, not a wrapper script that might run it as a
    // child of its own.
    const std::string python = "/usr/bin/python3";
    if (!runProcess({python, "-c", ""}).exitedWith(0))
        GTEST_SKIP() << "needs " << python;
    // The program moves into the test's own process group, out of reach of
    // a kill aimed at the group it was started in.
    const std::string script =
        "import os, time\nos.setpgid(0, " + std::to_string(::getpgrp()) + ")\ntime.sleep(60)";
    ProcessResult r = runProcess({python, "-c", script}, {{}, 300ms});
    EXPECT_EQ(r.outcome, Outcome::TimedOut) << describe(r);
}

TEST(Process, ParentSignalSettingsDoNotLeakIntoTheChild)
{
    // An ignored SIGTERM in the parent would otherwise survive the exec.
    auto old = std::signal(SIGTERM, SIG_IGN);
    ProcessResult r = runProcess({"sh", "-c", "kill -TERM $$; exit 9"});
    std::signal(SIGTERM, old);
    EXPECT_EQ(r.outcome, Outcome::Signalled) << describe(r);
}

} // namespace
