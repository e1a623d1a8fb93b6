#include "environment/work_files.h"

#include <gtest/gtest.h>

#include "environment/option_values.h"

TEST(WorkFiles, NamesAFileInTheWorkFolder)
{
    const std::filesystem::path saved = Options().WorkFolder;
    Options().WorkFolder = "/tmp/tm-settings/Temp";
    EXPECT_EQ(MakeWorkFilePath(u"cut.tif"), std::filesystem::path("/tmp/tm-settings/Temp/cut.tif"));
    Options().WorkFolder = saved;
}
