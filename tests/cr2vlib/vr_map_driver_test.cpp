// The contour-mode driver on pictures drawn span by span: handle flags, the
// records each object gives, progress, and pictures with nothing to convert.

#include "cr2vlib/vr_map_driver.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct VrMapDriverTest : VrTest {
    vrRecogParam* param = nullptr;
    TPicture* p = nullptr;
    void SetUp() override
    {
        VrTest::SetUp();
        // What the contour entry sets.
        param = vrCreateVrRecogParam(2);
        ASSERT_NE(param, nullptr);
        param->speckMinSize = 0;
        param->speckSize = 4;
        param->smallObjectMinSize = 0;
        param->smallObjectSize = 0;
        param->smoothing = 2;
    }
    void TearDown() override
    {
        vrCadFreeWorkState();
        vrFreeVrRecogParam(param);
        if (p)
            (void)rastFreeImage(p);
        VrTest::TearDown();
    }

    void picture(int32_t rows, int32_t columns)
    {
        p = rastAllocImage(rows, columns);
        ASSERT_NE(p, nullptr);
        (void)rastSetImageDPI(p, 300, 300);
    }
    // Black from (x0, y0) to (x1, y1), both included; the pixels filled.
    int32_t fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        for (int32_t y = y0; y <= y1; ++y)
            EXPECT_EQ(FillSpanTPicture(p, uint32_t(y), uint32_t(x0), uint32_t(x1), 1), 1);
        return (x1 - x0 + 1) * (y1 - y0 + 1);
    }
    // A wave 5 pixels thick: one period of amplitude 25 over 200 columns.
    int32_t wave(int32_t x0, int32_t y0)
    {
        int32_t pixels = 0;
        int32_t previous = y0;
        for (int32_t x = 0; x <= 200; ++x) {
            const auto y = int32_t(std::lround(y0 + 25 * std::sin(2 * std::numbers::pi * x / 200)));
            // Columns overlap their neighbours so that the stroke stays whole.
            const int32_t top = std::min(y, previous) - 2, bottom = std::max(y, previous) + 2;
            pixels += fillRect(x0 + x, top, x0 + x, bottom);
            previous = y;
        }
        return pixels;
    }

    static int countType(VrDatabaseHandle* handle, int type)
    {
        int n = 0;
        for (V_record* o = handle->objects; o; o = o->next)
            for (V_record* r = o->object.lists[type]; r; r = r->next)
                ++n;
        return n;
    }
};

TEST_F(VrMapDriverTest, WaveAndBarGiveACurveAndALineInContourHandles)
{
    picture(120, 300);
    const int32_t pixels = wave(20, 50) + fillRect(20, 100, 259, 104);
    fillRect(280, 5, 281, 6); // a speck: dropped
    VrDatabasePair* pair = nullptr;
    static double lastDone, lastTotal;
    lastDone = lastTotal = 0;
    const int status = trapped([&] {
        pair = vrMapR2v(p, param, [](double done, double total) {
            lastDone = done;
            lastTotal = total;
        });
    });
    ASSERT_EQ(status, VR_STATUS_DONE) << logText();
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(lastDone, pixels);
    EXPECT_EQ(lastTotal, pixels);
    for (VrDatabaseHandle* h : {pair->first, pair->second}) {
        EXPECT_EQ(h->mode, 2);
        EXPECT_EQ(h->contour, 1);
        EXPECT_EQ(h->drawing, 0);
    }
    int objects = 0;
    for (V_record* o = pair->first->objects; o; o = o->next)
        ++objects;
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(pair->second->objects, nullptr);
    EXPECT_GE(countType(pair->first, V_CURVE), 1);
    EXPECT_EQ(countType(pair->first, V_ARC) + countType(pair->first, V_CIRCLE) +
                  countType(pair->first, V_FLAT_ARC),
              0);
    // The bar, converted last (its first row is below the wave's), is first
    // in the chain: one line along it.
    V_record* bar = pair->first->objects;
    ASSERT_NE(bar, nullptr);
    V_record* line = bar->object.lists[V_LINE];
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->next, nullptr);
    EXPECT_EQ(bar->object.lists[V_CURVE], nullptr);
    EXPECT_NEAR((line->link.startY + line->link.endY) / 2.0, 102, 1);
    EXPECT_NEAR(std::abs(line->link.endX - line->link.startX), 235, 6);
    EXPECT_NE(bar->next->object.lists[V_CURVE], nullptr);
}

TEST_F(VrMapDriverTest, SpecksOnlyGiveAnEmptyFirstHandleAndWhiteGivesNone)
{
    picture(40, 40);
    fillRect(2, 2, 2, 2);
    fillRect(10, 10, 13, 13); // 4 x 4: extents below 4
    fillRect(30, 2, 30, 2);
    VrDatabasePair* pair = nullptr;
    ASSERT_EQ(trapped([&] { pair = vrMapR2v(p, param, nullptr); }), VR_STATUS_DONE);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->first->objects, nullptr);
    EXPECT_EQ(pair->second->objects, nullptr);
    vrCadFreeWorkState();
    (void)rastFreeImage(p);
    picture(40, 40);
    ASSERT_EQ(trapped([&] { pair = vrMapR2v(p, param, nullptr); }), VR_STATUS_DONE);
    EXPECT_EQ(pair, nullptr);
}

} // namespace
