// Every allocation of a recognition through the interpreter failing in
// turn (the counting operator new of this executable): the command answers
// success only when the caller got every pass, and nothing leaks.
#include "raster/edit/redit.h"
#include "recognition/icr_classifier.h"
#include "tests/raster/edit/redit_test_support.h"
#include "tests/support/counting_new.h"

namespace {

int gPasses = 0;
int32_t countPasses(int32_t, char**, double*, double*, int32_t, int32_t)
{
    ++gPasses;
    return 0;
}

class ReditRecognizeAllocation : public ReditTest {};

} // namespace

TEST_F(ReditRecognizeAllocation, SuccessOnlyWhenEveryPassWasDelivered)
{
    IcrReleaseAll();
    int16_t angles[] = {0, 90, 180};
    reditICRInit init{angles, 3};
    ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_INIT, &init), REDIT_OK);
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(64, 32), REDIT_OK);
    BitModel model(32, 64);
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t y = 5; y <= 15; ++y)
            for (uint32_t x = 5 + 20 * k; x <= 12 + 20 * k; ++x)
                model.at(x, y) = 1;
    reditTextConvert h{};
    h.spacesize = 1;
    h.maxSpaces = 1;
    h.maxCharSize = 100;
    h.callback = reinterpret_cast<ReditTextCallback>(countPasses);
    int failures = 0;
    for (long n = 1;; ++n) {
        // A frame that failed before the command ran may leave a pick open.
        RasterEditState& st = reditState();
        ASSERT_TRUE(rastClearImage(st.curImage));
        ASSERT_TRUE(rastClearImage(st.selImage));
        st.picking = 0;
        paint(model);
        pickWindow(0, 0, 63, 31, 0);
        gPasses = 0;
        int status = -1;
        const long seen = armed(n, [&] { status = RasterEdit(REDIT_CONVERT_TEXT, &h); });
        if (status == REDIT_OK) {
            EXPECT_EQ(gPasses, 3) << n;
            EXPECT_EQ(current(), model) << n;
        } else {
            ++failures;
        }
        if (n > seen)
            break;
    }
    EXPECT_GT(failures, 5);
    IcrReleaseAll();
}
