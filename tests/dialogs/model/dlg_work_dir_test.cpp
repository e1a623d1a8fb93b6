// The work folder chosen: kept with a trailing separator and read back by
// a later start from the same settings.
#include <gtest/gtest.h>

#include "dialogs/model/dlg_work_dir.h"
#include "environment/ck_profile_tm_option.h"
#include "tests/support/scratch_folder.h"

// Each pair gives the folder passed in and the form expected both in memory and in the INI. The
// root "/" already ends in a separator, so it must not become "//".
TEST(WorkFolderChoice, KeptWithASeparatorAndWrittenAtOnce)
{
    struct Case {
        std::u16string chosen, kept;
    };
    const Case cases[] = {
        {u"/home/user/work", u"/home/user/work/"},
        {u"/home/user/図面/", u"/home/user/図面/"},
        {u"/", u"/"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so what is read back cannot come from the case before.
        ScratchFolder folder;
        const std::filesystem::path ini = folder / "TessmarlineLT.INI";
        OptionValues o;
        ASSERT_TRUE(ApplyWorkFolder(c.chosen, o, ini));
        EXPECT_EQ(o.General.workDirectory, c.kept);
        // A second, untouched set of options: its folder must come from the INI, not from memory.
        OptionValues next;
        CkProfileTmOption(ini).ReadGeneral(next);
        EXPECT_EQ(next.General.workDirectory, c.kept);
    }
}

TEST(WorkFolderChoice, CancelChangesNothing)
{
    ScratchFolder folder;
    const std::filesystem::path ini = folder / "TessmarlineLT.INI";
    OptionValues o;
    o.General.workDirectory = u"/before/";
    // An empty folder stands for cancel. It still returns true and creates no INI.
    ASSERT_TRUE(ApplyWorkFolder(u"", o, ini));
    EXPECT_EQ(o.General.workDirectory, u"/before/");
    EXPECT_FALSE(std::filesystem::exists(ini));
}
