#include "environment/work_files.h"

#include <gtest/gtest.h>

#include "environment/option_values.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

TEST(WorkFiles, NamesAFileInTheWorkFolder)
{
    const std::filesystem::path saved = Options().WorkFolder;
    Options().WorkFolder = "/tmp/tm-settings/Temp";
    EXPECT_EQ(MakeWorkFilePath(u"cut.tif"), std::filesystem::path("/tmp/tm-settings/Temp/cut.tif"));
    Options().WorkFolder = saved;
}

namespace {

std::filesystem::path freshFolder(const char* name)
{
    const auto folder = std::filesystem::temp_directory_path() /
                        (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void touch(const std::filesystem::path& file)
{
    std::ofstream(file) << "x";
}

} // namespace

// The folder is emptied and kept; links inside it go, and what they point
// to outside stays whole.
TEST(WorkFiles, DeleteFolderTreeEmptiesWithoutFollowingLinks)
{
    const auto outside = freshFolder("tm-outside");
    touch(outside / "keep.txt");
    const auto temp = freshFolder("tm-temp");
    touch(temp / "a.tif");
    std::filesystem::create_directories(temp / "undo" / "inner");
    touch(temp / "undo" / "inner" / "b.tif");
    std::filesystem::create_directory_symlink(outside, temp / "link-to-folder");
    std::filesystem::create_directory_symlink(outside, temp / "undo" / "nested-link");
    std::filesystem::create_symlink(outside / "keep.txt", temp / "link-to-file");

    EXPECT_EQ(DeleteFolderTree(temp), 1);
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));

    // A link standing for the folder itself is not followed.
    const auto linkAsFolder =
        std::filesystem::temp_directory_path() / ("tm-temp-link-" + std::to_string(::getpid()));
    std::filesystem::remove(linkAsFolder);
    std::filesystem::create_directory_symlink(outside, linkAsFolder);
    EXPECT_EQ(DeleteFolderTree(linkAsFolder), 1);
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));

    EXPECT_EQ(DeleteFolderTree({}), 0);
    EXPECT_EQ(DeleteFolderTree(temp / "missing"), 1);
    std::filesystem::remove(linkAsFolder);
    std::filesystem::remove_all(outside);
    std::filesystem::remove_all(temp);
}

// Two marks in one process stand for two instances: each open file
// description holds its own lock.
TEST(WorkFiles, MarkedFolderIsEmptiedOnlyByAnInstanceAlone)
{
    const auto settings = freshFolder("tm-marks");
    const auto temp = settings / "Temp";
    std::filesystem::create_directory(temp);

    auto first = std::make_unique<WorkFolderMark>(temp);
    ASSERT_TRUE(first->Held());
    touch(temp / "_C_U_T.$$$");
    EXPECT_TRUE(first->EmptyWhenAlone());
    EXPECT_TRUE(std::filesystem::is_empty(temp));

    // A second instance starts: neither may empty under the other, and
    // trying keeps each one's mark.
    touch(temp / "_C_U_T.$$$");
    auto second = std::make_unique<WorkFolderMark>(temp);
    ASSERT_TRUE(second->Held());
    EXPECT_FALSE(second->EmptyWhenAlone());
    EXPECT_FALSE(first->EmptyWhenAlone());
    EXPECT_FALSE(second->EmptyWhenAlone());
    EXPECT_TRUE(std::filesystem::exists(temp / "_C_U_T.$$$"));

    // The first ends; the second, alone now, empties at its exit.
    first.reset();
    EXPECT_TRUE(second->EmptyWhenAlone());
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    second.reset();

    // No folder name, or a link in the lock file's place: no mark, and the
    // folder is never emptied by guesswork.
    WorkFolderMark none({});
    EXPECT_FALSE(none.Held());
    EXPECT_FALSE(none.EmptyWhenAlone());
    const auto linked = settings / "Linked";
    std::filesystem::create_directory(linked);
    touch(linked / "keep");
    std::filesystem::create_symlink(settings / "elsewhere.lock", settings / "Linked.lock");
    WorkFolderMark throughLink(linked);
    EXPECT_FALSE(throughLink.Held());
    EXPECT_FALSE(throughLink.EmptyWhenAlone());
    EXPECT_TRUE(std::filesystem::exists(linked / "keep"));
    EXPECT_FALSE(std::filesystem::exists(settings / "elsewhere.lock"));
    std::filesystem::remove_all(settings);
}

// The mark of an instance in another process counts while it lives; once
// the process is killed its lock file stays behind and blocks nothing.
TEST(WorkFiles, MarkOfADeadProcessDoesNotCount)
{
    const auto settings = freshFolder("tm-stale-mark");
    const auto temp = settings / "Temp";
    std::filesystem::create_directory(temp);
    touch(temp / "undo.tif");

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const WorkFolderMark mark(temp);
        const char held = mark.Held() ? '1' : '0';
        (void)!::write(ready[1], &held, 1);
        for (;;)
            ::pause(); // until killed: no exit path runs
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, '1');

    {
        WorkFolderMark mine(temp);
        EXPECT_FALSE(mine.EmptyWhenAlone());
        EXPECT_TRUE(std::filesystem::exists(temp / "undo.tif"));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(std::filesystem::exists(settings / "Temp.lock"));

    WorkFolderMark after(temp);
    EXPECT_TRUE(after.EmptyWhenAlone());
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    std::filesystem::remove_all(settings);
}
