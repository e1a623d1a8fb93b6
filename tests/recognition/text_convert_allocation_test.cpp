// Every allocation of a recognition failing in turn: it ends with 0 and
// rast error 19 or completes every pass, and nothing leaks.
#include "raster/picture/rast_error.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"
#include "tests/raster/picture/bit_model.h"
#include "tests/raster/picture/picture_handle.h"
#include "tests/support/counting_new.h"

#include <gtest/gtest.h>

namespace {

// Runs one recognition over and over, with n as the number of the failing allocation, until n
// passes the count that armed returns; gPasses, reset before each run, shows whether a successful
// run delivered both passes.
int gPasses = 0;
int32_t countPasses(int32_t, char**, double*, double*, int32_t, int32_t)
{
    ++gPasses;
    return 0;
}

} // namespace

TEST(TextConvertAllocation, EveryAllocationFailingInTurn)
{
    IcrReleaseAll();
    const int16_t angles[] = {0, 90};
    ASSERT_EQ(TextICRInit(angles, 2), 1);
    BitModel m(40, 80);
    // The white diagonals don't split a block: (4, 5) and (5, 6), with sums 9 and 11, touch corner
    // to corner across sum 10.
    for (uint32_t k = 0; k < 4; ++k)
        for (uint32_t y = 5; y < 20; ++y)
            for (uint32_t x = 4 + 18 * k; x < 12 + 18 * k; ++x)
                m.at(x, y) = (x + y) % 5 != 0;
    PictureHandle picture(pictureFromModel(m));
    ASSERT_TRUE(picture);
    TextConvertFields f;
    f.callback = countPasses;
    int outcomes[2] = {0, 0};
    for (long n = 1;; ++n) {
        rastClearLastError();
        gPasses = 0;
        // Neither outcome, so a run that never assigns it fails below.
        int32_t result = -1;
        const long seen = armed(n, [&] { result = TextConvert(picture.get(), f); });
        if (result == 1) {
            EXPECT_EQ(gPasses, 2) << n;
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(rastGetLastError(), 19) << n;
        }
        ++outcomes[result == 1];
        // Success alone doesn't end the loop, since a run may complete despite a failed
        // allocation.
        if (n > seen)
            break;
    }
    // Guards against a sweep in which hardly any failure took effect.
    EXPECT_GT(outcomes[0], 10);
    EXPECT_GE(outcomes[1], 1);
    IcrReleaseAll();
}
