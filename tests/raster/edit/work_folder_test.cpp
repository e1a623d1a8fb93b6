// A process that names no work folder gets a private one in the temporary
// folder, which goes when the process ends: test runs start hundreds of
// such processes. Each process has a folder of its own, and a child forked
// from a process that ends through exit() leaves its parent's folder alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "environment/option_values.h"
#include "platform/process.h"
#include "raster/edit/img_layer.h"
#include "support/scratch_folder.h"

namespace {

constexpr char kReportVariable[] = "TM_WORK_FOLDER_REPORT";

} // namespace

TEST(PrivateWorkFolder, GoesWithItsProcess)
{
    Options().WorkFolder.clear();
    if (const char* report = std::getenv(kReportVariable)) {
        // Started by the case below: use the folder and say where it is.
        const std::filesystem::path cut = CutWorkFilePath();
        putFileBytes(cut, "work");
        putFileBytes(report, cut.parent_path().string());
        return;
    }

    const std::filesystem::path mine = CutWorkFilePath().parent_path();
    ASSERT_FALSE(mine.empty());
    ASSERT_TRUE(std::filesystem::is_directory(mine));

    ScratchFolder scratch;
    std::filesystem::path theirs[2];
    for (int i = 0; i < 2; ++i) {
        const std::filesystem::path report = scratch / ("report" + std::to_string(i));
        ::setenv(kReportVariable, report.c_str(), 1);
        const ProcessResult child =
            runProcess({"/proc/self/exe", "--gtest_filter=PrivateWorkFolder.GoesWithItsProcess"},
                       {}, {scratch / "out.txt", scratch / "err.txt"});
        ::unsetenv(kReportVariable);
        ASSERT_TRUE(child.exitedWith(0)) << describe(child) << fileBytes(scratch / "err.txt");
        theirs[i] = fileBytes(report);
        ASSERT_FALSE(theirs[i].empty());
        EXPECT_NE(theirs[i], mine);
        EXPECT_FALSE(std::filesystem::exists(theirs[i])) << theirs[i] << " was left behind";
    }
    EXPECT_NE(theirs[0], theirs[1]);
    EXPECT_TRUE(std::filesystem::is_directory(mine)) << "a child took its parent's folder";

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        std::exit(0); // the static objects go, the parent's folder stays
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(std::filesystem::is_directory(mine)) << "a forked child took the folder";
}

namespace {

constexpr char kKilledVariable[] = "TM_WORK_FOLDER_KILLED";
constexpr char kHoldVariable[] = "TM_WORK_FOLDER_HOLD";

} // namespace

// A run killed before its end leaves its folder; the next run clears it at
// its start, and leaves a live run's folder alone. The runs are children of
// this process with the temporary folder of a scratch folder: one killed
// once it has its folder, one alive (it waits until this process closes a
// pipe), one that starts meanwhile.
TEST(PrivateWorkFolder, ARunClearsWhatKilledRunsLeft)
{
    Options().WorkFolder.clear();
    if (const char* report = std::getenv(kKilledVariable)) {
        putFileBytes(report, CutWorkFilePath().parent_path().string());
        putFileBytes(CutWorkFilePath(), "a killed run's work file");
        std::raise(SIGKILL);
    }
    if (const char* hold = std::getenv(kHoldVariable)) {
        const std::string given = hold; // "<report> <descriptor>"
        const size_t blank = given.rfind(' ');
        putFileBytes(given.substr(0, blank), CutWorkFilePath().parent_path().string());
        char byte;
        while (::read(std::atoi(given.c_str() + blank + 1), &byte, 1) > 0) {}
        return;
    }
    if (std::getenv(kReportVariable)) {
        (void)CutWorkFilePath(); // the run's start: its folder is made
        return;
    }

    ScratchFolder scratch;
    const std::filesystem::path temporary = scratch / "tmp";
    std::filesystem::create_directory(temporary);
    const char* oldTemporary = std::getenv("TMPDIR");
    const std::string keptTemporary = oldTemporary ? oldTemporary : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const auto run = [&](const char* variable, const std::string& value) {
        ::setenv(variable, value.c_str(), 1);
        const ProcessResult child = runProcess(
            {"/proc/self/exe", "--gtest_filter=PrivateWorkFolder.ARunClearsWhatKilledRunsLeft"}, {},
            {scratch / "out.txt", scratch / "err.txt"});
        ::unsetenv(variable);
        return child;
    };

    const ProcessResult killed = run(kKilledVariable, (scratch / "killed").string());
    EXPECT_EQ(killed.outcome, ProcessResult::Outcome::Signalled) << describe(killed);
    const std::filesystem::path dead = fileBytes(scratch / "killed");
    ASSERT_TRUE(std::filesystem::exists(dead / "_C_U_T.$$$")) << dead;

    // The live run: its pipe's reading end is its standard input's
    // neighbour, kept open across exec.
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    ::setenv(kHoldVariable, ((scratch / "live").string() + " " + std::to_string(hold[0])).c_str(),
             1);
    const pid_t liveRun = ::fork();
    ASSERT_GE(liveRun, 0);
    if (liveRun == 0) {
        ::close(hold[1]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        (void)::dup2(quiet, STDOUT_FILENO);
        ::execl("/proc/self/exe", "/proc/self/exe",
                "--gtest_filter=PrivateWorkFolder.ARunClearsWhatKilledRunsLeft", nullptr);
        std::_Exit(127);
    }
    ::unsetenv(kHoldVariable);
    ::close(hold[0]);
    for (int i = 0; i < 600 && fileBytes(scratch / "live").empty(); ++i)
        ::usleep(50000);
    const std::filesystem::path live = fileBytes(scratch / "live");
    ASSERT_TRUE(std::filesystem::is_directory(live)) << live;

    const ProcessResult next = run(kReportVariable, (scratch / "next").string());
    EXPECT_TRUE(next.exitedWith(0)) << describe(next) << fileBytes(scratch / "err.txt");
    EXPECT_FALSE(std::filesystem::exists(dead)) << "the killed run's folder stayed";
    EXPECT_TRUE(std::filesystem::is_directory(live)) << "the live run's folder went";

    ::close(hold[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(liveRun, &status, 0), liveRun);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(live)) << "the live run left its folder at its end";
    if (oldTemporary)
        ::setenv("TMPDIR", keptTemporary.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}
