#include "environment/work_files.h"

#include <gtest/gtest.h>

TEST(WorkFiles, NamesAFileInTheWorkFolder)
{
    const std::filesystem::path saved = WorkFolder;
    WorkFolder = "/tmp/tm-settings/Temp";
    EXPECT_EQ(MakeWorkFilePath(u"cut.tif"), std::filesystem::path("/tmp/tm-settings/Temp/cut.tif"));
    WorkFolder = saved;
}
