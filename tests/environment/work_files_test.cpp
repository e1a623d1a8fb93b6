#include "environment/work_files.h"

#include <gtest/gtest.h>

#include "environment/option_values.h"

#include <fstream>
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
