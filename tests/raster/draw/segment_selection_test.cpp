#include "raster/draw/segment_selection.h"

#include "platform/heap.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_fixture.h"
#include "raster/picture/tpicture_undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using SegmentSelection = ToolboxTest;

void box(BitModel& m, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x)
            m.at(x, y) = 1;
}

TPicture* pictureAt(const BitModel& m, float dpi)
{
    TPicture* p = pictureFromModel(m);
    if (p)
        p->rowDPI = p->columnDPI = dpi;
    return p;
}

// The naive answer for a drawing whose stroke has no junction with
// another long stroke: the 8-connected component of the pixel, cut to the
// traced part of the window (columns x0 .. x1, rows y0 .. y1 - 1).
BitModel componentOf(const BitModel& m, uint32_t px, uint32_t py, uint32_t x0, uint32_t y0,
                     uint32_t x1, uint32_t y1)
{
    BitModel out(m.rows, m.columns);
    std::vector<std::pair<uint32_t, uint32_t>> stack{{px, py}};
    out.at(px, py) = 1;
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
                if (nx < x0 || ny < y0 || nx > x1 || ny >= y1)
                    continue;
                if (m.at(uint32_t(nx), uint32_t(ny)) && !out.at(uint32_t(nx), uint32_t(ny))) {
                    out.at(uint32_t(nx), uint32_t(ny)) = 1;
                    stack.push_back({uint32_t(nx), uint32_t(ny)});
                }
            }
    }
    return out;
}

uint64_t blackCount(const BitModel& m)
{
    uint64_t n = 0;
    for (uint8_t v : m.px)
        n += v;
    return n;
}

} // namespace

// At 300 dpi in a 400 x 400 window W = 300 and T = 30.
TEST_F(SegmentSelection, StrokesWithoutJunctionsAreSelectedWhole)
{
    struct Case {
        const char* what;
        void (*draw)(BitModel&);
        uint32_t clickX, clickY;   // on the stroke
        uint32_t strokeX, strokeY; // a pixel of the stroke
    };
    const Case cases[] = {
        {"vertical through the window", [](BitModel& m) { box(m, 100, 0, 102, 399); }, 101, 200,
         101, 200},
        {"horizontal through the window", [](BitModel& m) { box(m, 0, 200, 399, 202); }, 200, 201,
         200, 201},
        {"L corner", [](BitModel& m) { box(m, 100, 50, 102, 300), box(m, 100, 298, 350, 300); },
         101, 100, 101, 100},
        {"L corner clicked on its foot",
         [](BitModel& m) { box(m, 100, 50, 102, 300), box(m, 100, 298, 350, 300); }, 300, 299, 300,
         299},
        {"short side branch",
         [](BitModel& m) { box(m, 100, 20, 102, 380), box(m, 103, 200, 115, 202); }, 101, 100, 101,
         100},
        {"closed loop",
         [](BitModel& m) {
             box(m, 100, 100, 102, 300), box(m, 298, 100, 300, 300), box(m, 100, 100, 300, 102),
                 box(m, 100, 298, 300, 300);
         },
         101, 200, 101, 200},
        {"diagonal",
         [](BitModel& m) {
             for (uint32_t k = 0; k < 250; ++k)
                 box(m, 60 + k, 80 + k, 62 + k, 80 + k);
         },
         160, 180, 161, 180},
        {"click beside the stroke", [](BitModel& m) { box(m, 100, 20, 102, 380); }, 110, 150, 101,
         150},
    };
    for (const Case& c : cases) {
        BitModel m(400, 400);
        c.draw(m);
        PictureHandle source(pictureAt(m, 300)), destination(AllocTPicture(400, 400));
        ASSERT_EQ(SelectSegmentTPicture(source.get(), destination.get(), 0, 0, 399, 399,
                                        int32_t(c.clickX), int32_t(c.clickY)),
                  1)
            << c.what;
        const BitModel want = componentOf(m, c.strokeX, c.strokeY, 0, 0, 399, 399);
        EXPECT_EQ(modelFromPicture(destination.get()), want) << c.what;
        EXPECT_EQ(modelFromPicture(source.get()), m) << c.what;
    }
}

TEST_F(SegmentSelection, StopsAtACrossingOfTwoLongStrokes)
{
    BitModel m(400, 400);
    box(m, 200, 20, 202, 380);
    box(m, 20, 200, 380, 202);
    PictureHandle source(pictureAt(m, 300)), destination(AllocTPicture(400, 400));
    ASSERT_EQ(SelectSegmentTPicture(source.get(), destination.get(), 0, 0, 399, 399, 201, 60), 1);
    const BitModel got = modelFromPicture(destination.get());
    // The upper arm is taken, the horizontal stroke's arms are not.
    for (uint32_t y = 20; y < 170; ++y)
        for (uint32_t x = 200; x <= 202; ++x)
            EXPECT_TRUE(got.at(x, y)) << x << "," << y;
    uint64_t horizontalArms = 0;
    for (uint32_t y = 200; y <= 202; ++y)
        for (uint32_t x = 20; x <= 380; ++x)
            horizontalArms += (x < 180 || x > 222) && got.at(x, y);
    EXPECT_EQ(horizontalArms, 0u);
    // Only pixels of the drawing are selected.
    for (uint32_t y = 0; y < 400; ++y)
        for (uint32_t x = 0; x < 400; ++x) {
            if (got.at(x, y)) {
                ASSERT_TRUE(m.at(x, y)) << x << "," << y;
            }
        }
}

TEST_F(SegmentSelection, StartsOnTheNearestStrokeAndAddsToTheDestination)
{
    BitModel m(400, 400);
    box(m, 100, 20, 102, 380);
    box(m, 130, 20, 132, 380);
    BitModel before(400, 400);
    before.at(5, 5) = 1;
    struct Case {
        uint32_t clickX, clickY, strokeX;
    };
    // |row| + |column|: 114 is 12 from the first stroke and 16 from the second.
    for (const Case& c : {Case{114, 200, 101}, Case{117, 200, 131}, Case{131, 30, 131}}) {
        PictureHandle source(pictureAt(m, 300)), destination(pictureFromModel(before));
        ASSERT_EQ(SelectSegmentTPicture(source.get(), destination.get(), 0, 0, 399, 399,
                                        int32_t(c.clickX), int32_t(c.clickY)),
                  1);
        BitModel want = componentOf(m, c.strokeX, 200, 0, 0, 399, 399);
        want.at(5, 5) = 1;
        EXPECT_EQ(modelFromPicture(destination.get()), want) << c.clickX << "," << c.clickY;
    }
}

// At 2400 dpi W = 2400: the search covers 600 rows and 1,800 columns on
// either side, so its nearest pixel can lie more than 1000 away.
TEST_F(SegmentSelection, FindsAStartPixelMoreThan1000AwayInsideTheSearchArea)
{
    BitModel m(2600, 2600);
    box(m, 1500, 900, 1502, 1300);
    PictureHandle source(pictureAt(m, 2400)), destination(AllocTPicture(2600, 2600));
    // Nearest pixel (1500, 1000): 1300 from the point.
    ASSERT_EQ(SelectSegmentTPicture(source.get(), destination.get(), 0, 0, 2599, 2599, 200, 1000),
              1);
    EXPECT_EQ(modelFromPicture(destination.get()), componentOf(m, 1500, 1000, 0, 0, 2599, 2599));
}

TEST_F(SegmentSelection, NothingToSelect)
{
    BitModel m(400, 400);
    box(m, 100, 20, 102, 380);
    struct Case {
        const char* what;
        int32_t x0, y0, x1, y1, x, y;
    };
    const Case cases[] = {
        // W = 300: 75 rows and 75 + 150 columns around the point.
        {"white beyond the search area", 0, 0, 399, 399, 330, 200},
        {"point left of the window", 50, 0, 399, 399, 49, 200},
        {"point below the window", 0, 0, 399, 300, 101, 301},
    };
    for (const Case& c : cases) {
        PictureHandle source(pictureAt(m, 300)), destination(AllocTPicture(400, 400));
        EXPECT_EQ(SelectSegmentTPicture(source.get(), destination.get(), c.x0, c.y0, c.x1, c.y1,
                                        c.x, c.y),
                  0)
            << c.what;
        EXPECT_EQ(modelFromPicture(destination.get()), BitModel(400, 400)) << c.what;
    }
}

// A click on the window's last column picks the stroke there, cut to the
// window: a window ending inside a stroke, on its last pixel, and on the
// picture's last column (the window a pick at the image's edge gets).
TEST_F(SegmentSelection, PointOnTheWindowsLastColumnPicksTheStroke)
{
    struct Case {
        const char* what;
        uint32_t strokeX0, strokeX1; // columns of a vertical stroke, rows 20 .. 380
        int32_t x1;                  // the window's last column; the click is on it
    };
    const Case cases[] = {
        {"window ending inside the stroke", 100, 102, 101},
        {"window ending on the stroke's last column", 100, 102, 102},
        {"window ending on its first column", 100, 102, 100},
        {"stroke on the picture's last column", 397, 399, 399},
        {"one-pixel stroke on the picture's last column", 399, 399, 399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitModel m(400, 400);
        box(m, c.strokeX0, 20, c.strokeX1, 380);
        PictureHandle source(pictureAt(m, 300)), destination(AllocTPicture(400, 400));
        ASSERT_EQ(
            SelectSegmentTPicture(source.get(), destination.get(), 0, 0, c.x1, 399, c.x1, 200), 1);
        // The naive answer: the stroke's columns up to the window's last.
        BitModel want(400, 400);
        box(want, c.strokeX0, 20, std::min(c.strokeX1, uint32_t(c.x1)), 380);
        EXPECT_EQ(modelFromPicture(destination.get()), want);
    }
}

TEST_F(SegmentSelection, RunningOutOfMemoryGivesZero)
{
    BitModel m(400, 400);
    box(m, 100, 50, 102, 300), box(m, 100, 298, 350, 300);
    PictureHandle source(pictureAt(m, 300));
    const BitModel want = componentOf(m, 101, 100, 0, 0, 399, 399);
    int failures = 0;
    for (long n = 1; n < 120; ++n) {
        PictureHandle destination(AllocTPicture(400, 400));
        heapFailNthAllocation(n);
        const int result =
            SelectSegmentTPicture(source.get(), destination.get(), 0, 0, 399, 399, 101, 100);
        heapFailNthAllocation(0);
        if (result == 0) {
            ++failures;
            // Whatever was painted is part of the stroke.
            const BitModel got = modelFromPicture(destination.get());
            for (size_t i = 0; i < got.px.size(); ++i)
                ASSERT_LE(got.px[i], want.px[i]) << "allocation " << n;
        } else {
            EXPECT_EQ(modelFromPicture(destination.get()), want) << "allocation " << n;
        }
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(blackCount(want), 0u);
}

// Drawings of random strokes, clicked anywhere: whatever is selected is
// black in the source and connected to the pixel the trace started from,
// within the traced part of the window, and the source is left alone.
TEST_F(SegmentSelection, RandomDrawingsSelectOnlyTheClickedStrokesComponent)
{
    std::mt19937 rng(9);
    for (int round = 0; round < 400; ++round) {
        const uint32_t size = 120 + rng() % 200;
        BitModel m(size, size);
        const int strokes = 1 + int(rng() % 8);
        for (int k = 0; k < strokes; ++k) {
            // A stroke of width 1..4 between two random points.
            const double ax = rng() % size, ay = rng() % size, bx = rng() % size, by = rng() % size;
            const int width = 1 + int(rng() % 4);
            const int steps = int(std::max(std::fabs(bx - ax), std::fabs(by - ay))) + 1;
            for (int i = 0; i <= steps; ++i) {
                const uint32_t x = uint32_t(ax + (bx - ax) * i / steps),
                               y = uint32_t(ay + (by - ay) * i / steps);
                for (uint32_t dy = 0; dy < uint32_t(width); ++dy)
                    for (uint32_t dx = 0; dx < uint32_t(width); ++dx)
                        if (x + dx < size && y + dy < size)
                            m.at(x + dx, y + dy) = 1;
            }
        }
        const int32_t x0 = int32_t(rng() % 20), y0 = int32_t(rng() % 20);
        const int32_t x1 = int32_t(size) - 1 - int32_t(rng() % 20),
                      y1 = int32_t(size) - 1 - int32_t(rng() % 20);
        const int32_t x = x0 + int32_t(rng() % uint32_t(x1 - x0)),
                      y = y0 + int32_t(rng() % uint32_t(y1 - y0));
        PictureHandle source(pictureAt(m, float(100 + rng() % 300))),
            destination(AllocTPicture(size, size));
        const int result =
            SelectSegmentTPicture(source.get(), destination.get(), x0, y0, x1, y1, x, y);
        ASSERT_TRUE(result == 0 || result == 1);
        ASSERT_EQ(modelFromPicture(source.get()), m) << "round " << round;
        const BitModel got = modelFromPicture(destination.get());
        if (blackCount(got) == 0)
            continue;
        // Some selected pixel is the start pixel; all of them lie in its
        // component. Take the component of the first selected pixel.
        uint32_t fx = 0, fy = 0;
        for (uint32_t i = 0; i < got.px.size(); ++i)
            if (got.px[i]) {
                fx = i % size, fy = i / size;
                break;
            }
        const BitModel component =
            componentOf(m, fx, fy, uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1));
        for (size_t i = 0; i < got.px.size(); ++i)
            ASSERT_LE(got.px[i], component.px[i])
                << "round " << round << " pixel " << i % size << "," << i / size;
    }
}

TEST_F(SegmentSelection, RefusedWhileTheDestinationRecordsUndo)
{
    BitModel m(400, 400);
    box(m, 100, 20, 102, 380);
    PictureHandle source(pictureAt(m, 300)), destination(AllocTPicture(400, 400));
    ASSERT_EQ(UndoProtectTPicture(destination.get()), 1);
    ASSERT_EQ(UndoEnableTPicture(destination.get()), 1);
    EXPECT_EQ(SelectSegmentTPicture(source.get(), destination.get(), 0, 0, 399, 399, 101, 200), 0);
    EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
    EXPECT_STREQ(rastLastErrorContext(), "SelectSegmentTPicture");
    ASSERT_EQ(UndoDisableTPicture(destination.get()), 1);
    EXPECT_EQ(modelFromPicture(destination.get()), BitModel(400, 400));
}

// A horizontal stroke much longer than W = 300: the column tracker's
// window moves along it, and at its end the stroke turns upward.
TEST_F(SegmentSelection, LongStrokesMoveTheColumnTrackersWindowAlong)
{
    BitModel m(400, 2000);
    box(m, 10, 300, 1990, 302);
    box(m, 1988, 20, 1990, 302);
    box(m, 10, 100, 12, 302);
    PictureHandle source(pictureAt(m, 300)), destination(AllocTPicture(400, 2000));
    ASSERT_EQ(SelectSegmentTPicture(source.get(), destination.get(), 0, 0, 1999, 399, 500, 301), 1);
    EXPECT_EQ(modelFromPicture(destination.get()), componentOf(m, 500, 301, 0, 0, 1999, 399));
}
