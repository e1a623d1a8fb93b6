// A process that names no work folder gets a private one in the temporary
// folder, which goes when the process ends: test runs start hundreds of
// such processes. Each process has a folder of its own, and a child forked
// from a process that ends through exit() leaves its parent's folder alone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
