#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"

#include <gtest/gtest.h>

TEST(ReditDispatch, UnnamedCodesDoNothing)
{
    reditResetState();
    for (int code : {0, 1, 18, 20, 40, 43, 65, 83, -5, 114, 1000})
        EXPECT_EQ(RasterEdit(code, nullptr), REDIT_OK) << code;
}
