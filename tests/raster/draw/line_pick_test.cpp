#include "raster/draw/line_pick.h"

#include "raster/draw/circle.h"
#include "raster/draw/fat_line.h"
#include "raster/draw/rectangle_fill.h"

#include "platform/heap.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_boolean.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_fixture.h"
#include "raster/picture/tpicture_undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Segment {
    int x0, y0, x1, y1, width;
};

// Picks placed 12 pixels beyond both ends of the drawn segment.
void picksBeyond(const Segment& s, int* px)
{
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len = std::hypot(dx, dy);
    px[0] = int(std::lround(s.x0 - 12 * dx / len));
    px[1] = int(std::lround(s.y0 - 12 * dy / len));
    px[2] = int(std::lround(s.x1 + 12 * dx / len));
    px[3] = int(std::lround(s.y1 + 12 * dy / len));
}

double distanceToLine(const Segment& s, double x, double y)
{
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    return std::fabs((x - s.x0) * dy - (y - s.y0) * dx) / std::hypot(dx, dy);
}

struct Picked {
    int ok;
    int32_t sx, sy, ex, ey;
    int16_t width;
};

struct LinePick : ToolboxTest {
    static constexpr uint32_t rows = 280, columns = 300;
    PictureHandle source, output, lineOnly;
    void SetUp() override
    {
        ToolboxTest::SetUp();
        source.reset(AllocTPicture(rows, columns));
        output.reset(AllocTPicture(rows, columns));
        lineOnly.reset(AllocTPicture(rows, columns));
        ASSERT_TRUE(source && output && lineOnly);
    }
    void TearDown() override
    {
        source.reset();
        output.reset();
        lineOnly.reset();
        ToolboxTest::TearDown();
    }
    void draw(const Segment& s, bool alsoLineOnly)
    {
        ASSERT_EQ(DrawFatLineTPicture(source.get(), s.x0, s.y0, s.x1, s.y1, s.width, 1), 1);
        if (alsoLineOnly) {
            ASSERT_EQ(DrawFatLineTPicture(lineOnly.get(), s.x0, s.y0, s.x1, s.y1, s.width, 1), 1);
        }
    }
    Picked pick(const int* p, int kind = 0, int close = 0, int tolerance = 0)
    {
        Picked r{};
        r.ok = SelectLineTPicture(source.get(), output.get(), p[0], p[1], p[2], p[3], kind, close,
                                  tolerance, &r.sx, &r.sy, &r.ex, &r.ey, &r.width);
        return r;
    }
    // The reported geometry against the drawn segment: ends on the centre
    // line within a pixel and 1 + width / 2 along it; the width within one
    // below the drawn width and two above it (the measure across the stroke
    // is tested on its own below).
    static void expectWidth(const Segment& s, const Picked& r)
    {
        EXPECT_GE(r.width, s.width - 1);
        EXPECT_LE(r.width, s.width + 2);
    }
    void expectGeometry(const Segment& s, const Picked& r)
    {
        ASSERT_EQ(r.ok, 1);
        expectWidth(s, r);
        EXPECT_LE(distanceToLine(s, r.sx, r.sy), 1.5);
        EXPECT_LE(distanceToLine(s, r.ex, r.ey), 1.5);
        // Ordered along the tracing direction.
        const bool steep = std::abs(s.y1 - s.y0) >= std::abs(s.x1 - s.x0);
        const Segment o =
            (steep ? s.y0 <= s.y1 : s.x0 <= s.x1) ? s : Segment{s.x1, s.y1, s.x0, s.y0, s.width};
        const double reach = 1.5 + s.width / 2.0;
        EXPECT_LE(std::hypot(r.sx - o.x0, r.sy - o.y0), reach) << r.sx << "," << r.sy;
        EXPECT_LE(std::hypot(r.ex - o.x1, r.ey - o.y1), reach) << r.ex << "," << r.ey;
    }
    // Pixels of `a` that are white in `b`.
    static uint64_t blackOnlyIn(const TPicture* a, const TPicture* b)
    {
        const BitModel ma = modelFromPicture(a), mb = modelFromPicture(b);
        uint64_t n = 0;
        for (size_t i = 0; i < ma.px.size(); ++i)
            n += ma.px[i] && !mb.px[i];
        return n;
    }
};

const Segment lines[] = {
    {100, 40, 100, 220, 5}, // vertical
    {30, 100, 250, 100, 3}, // horizontal: traced mirrored
    {40, 40, 200, 200, 4},  // 45 degrees: not mirrored
    {80, 30, 130, 230, 7},  // steep
    {20, 150, 260, 110, 2}, // shallow
    {60, 20, 90, 240, 1},   // one pixel
    {250, 30, 60, 240, 9},  // drawn upward to the left
};

TEST_F(LinePick, DrawnLinesComeBackWithTheirGeometryAndExactlyTheirPixels)
{
    for (const Segment& s : lines) {
        SCOPED_TRACE(testing::Message() << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1);
        ClearTPicture(source.get());
        ClearTPicture(output.get());
        draw(s, false);
        int p[4];
        picksBeyond(s, p);
        const Picked r = pick(p);
        expectGeometry(s, r);
        // Every pixel of the line, but for the tapered rows of a slanted
        // square end (at most width x width pixels).
        EXPECT_EQ(blackOnlyIn(output.get(), source.get()), 0u);
        EXPECT_LE(blackOnlyIn(source.get(), output.get()), uint64_t(s.width * s.width));
        // Picks given in the other order: the same line, the same order of ends.
        ClearTPicture(output.get());
        const int q[4] = {p[2], p[3], p[0], p[1]};
        const Picked back = pick(q);
        EXPECT_EQ(back.ok, 1);
        EXPECT_EQ(std::make_tuple(back.sx, back.sy, back.ex, back.ey, back.width),
                  std::make_tuple(r.sx, r.sy, r.ex, r.ey, r.width));
    }
}

// The width reported is the stroke's width across it, measured here
// independently: the drawn pixels over their extent along the line.
TEST_F(LinePick, WidthIsMeasuredAcrossTheStroke)
{
    const double pi = std::numbers::pi;
    for (int width : {2, 3, 5, 8})
        for (double degrees : {90.0, 75.0, 60.0, 45.0, 30.0, 10.0, 0.0, -25.0, -50.0, -80.0}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " at " << degrees);
            const double a = degrees * pi / 180, ux = std::cos(a), uy = std::sin(a);
            const Segment s{int(std::lround(150 - 100 * ux)), int(std::lround(140 - 100 * uy)),
                            int(std::lround(150 + 100 * ux)), int(std::lround(140 + 100 * uy)),
                            width};
            ClearTPicture(source.get());
            ClearTPicture(output.get());
            draw(s, false);
            const BitModel m = modelFromPicture(source.get());
            uint64_t area = 0;
            double lo = 1e9, hi = -1e9;
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t x = 0; x < columns; ++x)
                    if (m.at(x, y)) {
                        ++area;
                        const double along = x * ux + y * uy;
                        lo = std::min(lo, along);
                        hi = std::max(hi, along);
                    }
            const double across = double(area) / (hi - lo + 1);
            int p[4];
            picksBeyond(s, p);
            const Picked r = pick(p);
            ASSERT_EQ(r.ok, 1);
            EXPECT_LE(std::fabs(r.width - across), 0.6) << "measured " << across;
        }
}

TEST_F(LinePick, CrossingsAndBlobsStayOutAndTheLineStaysWhole)
{
    const Segment s{120, 30, 150, 250, 5};
    draw(s, true);
    // A crossing line, a second crossing at a slant, and a blob on the line.
    ASSERT_EQ(DrawFatLineTPicture(source.get(), 20, 80, 280, 90, 6, 1), 1);
    ASSERT_EQ(DrawFatLineTPicture(source.get(), 30, 230, 270, 130, 4, 1), 1);
    ASSERT_EQ(DrawFilledCircleTPicture(source.get(), 141, 190, 9, 1), 1);
    int p[4];
    picksBeyond(s, p);
    const Picked r = pick(p);
    expectGeometry(s, r);
    // Nothing of the crossing strokes beyond the crossings themselves, and
    // the line's pixels back except inside them (6 + 4 rows of 5 pixels and
    // the blob's width across the line).
    EXPECT_EQ(blackOnlyIn(output.get(), source.get()), 0u);
    EXPECT_LE(blackOnlyIn(output.get(), lineOnly.get()), 60u);
    EXPECT_LE(blackOnlyIn(lineOnly.get(), output.get()), 150u);
}

TEST_F(LinePick, ClosingBridgesOnePixelGaps)
{
    const Segment s{140, 30, 160, 250, 4};
    draw(s, true);
    for (int y = 50; y < 240; y += 25)
        ASSERT_EQ(FillRectangleTPicture(source.get(), 100, uint32_t(y), 200, uint32_t(y), 0), 1);
    int p[4];
    picksBeyond(s, p);
    const Picked r = pick(p, 0, 1);
    expectGeometry(s, r);
    // With closing, every gap row is whole again.
    EXPECT_LE(blackOnlyIn(lineOnly.get(), output.get()), 8u);
    ClearTPicture(output.get());
    const Picked open = pick(p, 0, 0);
    expectGeometry(s, open);
}

TEST_F(LinePick, RefusedPicks)
{
    const Segment wide{100, 40, 110, 230, 50};
    draw(wide, false);
    const int same[4] = {100, 100, 100, 100};
    Picked r = pick(same);
    EXPECT_EQ(r.ok, 0);
    // Wider than 45 pixels: the histogram test fails.
    int p[4];
    picksBeyond(wide, p);
    r = pick(p);
    EXPECT_EQ(r.ok, 0);
    EXPECT_TRUE(TPictureIsAllWhite(output.get()));
    // A box side beyond 32767 pixels.
    PictureHandle longSource(AllocTPicture(64, 40000)), longOutput(AllocTPicture(64, 40000));
    ASSERT_TRUE(longSource && longOutput);
    ASSERT_EQ(DrawFatLineTPicture(longSource.get(), 10, 30, 39000, 30, 3, 1), 1);
    Picked far{};
    EXPECT_EQ(SelectLineTPicture(longSource.get(), longOutput.get(), 0, 30, 39500, 30, 0, 0, 0,
                                 &far.sx, &far.sy, &far.ex, &far.ey, &far.width),
              0);
}

TEST_F(LinePick, SegmentAtThePictureEdgeIsTracedFromTheClippedBox)
{
    const Segment s{6, 20, 6, 260, 5};
    draw(s, false);
    const int p[4] = {6, 8, 6, 272};
    const Picked r = pick(p);
    expectGeometry(s, r);
    EXPECT_EQ(blackOnlyIn(source.get(), output.get()), 0u);
}

TEST_F(LinePick, FlatLineCannotBePickedIntoAPictureThatRecordsUndo)
{
    const Segment s{30, 100, 250, 110, 3};
    draw(s, false);
    ASSERT_EQ(UndoProtectTPicture(output.get()), 1);
    ASSERT_EQ(UndoEnableTPicture(output.get()), 1);
    int p[4];
    picksBeyond(s, p);
    EXPECT_EQ(pick(p).ok, 0);
    EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
    UndoDisableTPicture(output.get());
    EXPECT_TRUE(TPictureIsAllWhite(output.get()));
}

TEST_F(LinePick, ToleranceDecidesHowFarBesideThePicksTheLineMayLie)
{
    // Columns 100..102; tolerances 1 to 3 all stand for 3 columns, 0 for 7.
    const Segment s{101, 20, 101, 260, 3};
    draw(s, false);
    struct Case {
        int column, tolerance, ok;
    };
    const Case cases[] = {
        {105, 2, 1}, {106, 2, 0}, {97, 1, 1}, {96, 3, 0}, {109, 0, 1}, {110, 0, 0}, {110, 8, 1},
    };
    for (const Case& c : cases) {
        ClearTPicture(output.get());
        const int p[4] = {c.column, 10, c.column, 270};
        EXPECT_EQ(pick(p, 0, 0, c.tolerance).ok, c.ok) << c.column << " " << c.tolerance;
    }
}

TEST_F(LinePick, KindTwoNeverReportsAnUnsetEnd)
{
    // The first pick lies on the line, the second beyond its end where
    // there is neither line nor rejected material.
    const Segment s{150, 40, 150, 200, 5};
    draw(s, false);
    const int p[4] = {150, 60, 150, 240};
    const Picked r = pick(p, 2);
    if (r.ok) {
        for (int32_t v : {r.sx, r.ex})
            EXPECT_TRUE(v >= 0 && v < int32_t(columns)) << v;
        for (int32_t v : {r.sy, r.ey})
            EXPECT_TRUE(v >= 0 && v < int32_t(rows)) << v;
    } else {
        EXPECT_EQ(r.sx | r.sy | r.ex | r.ey, 0);
    }
}

TEST_F(LinePick, KindsOneAndTwoEndTheLineAtTheStrokesItRunsBetween)
{
    // A line between two crossing bars (rows 56..63 and 206..213), picked on
    // the bars.
    const Segment s{100, 30, 110, 240, 5};
    draw(s, false);
    ASSERT_EQ(FillRectangleTPicture(source.get(), 20, 56, 280, 63, 1), 1);
    ASSERT_EQ(FillRectangleTPicture(source.get(), 20, 206, 280, 213, 1), 1);
    const int p[4] = {101, 60, 109, 210};
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        ClearTPicture(output.get());
        const Picked r = pick(p, kind);
        ASSERT_EQ(r.ok, 1);
        expectWidth(s, r);
        EXPECT_LE(distanceToLine(s, r.sx, r.sy), 1.5);
        EXPECT_LE(distanceToLine(s, r.ex, r.ey), 1.5);
        EXPECT_TRUE(r.sy >= 54 && r.sy <= 66) << r.sy;
        EXPECT_TRUE(r.ey >= 203 && r.ey <= 215) << r.ey;
    }
}

TEST_F(LinePick, OutOfMemoryFailsCleanlyAtEveryAllocation)
{
    const Segment s{30, 100, 250, 140, 4}; // flat: the mirror allocates too
    draw(s, false);
    int p[4];
    picksBeyond(s, p);
    int failures = 0;
    for (long n = 1; n < 400; ++n) {
        ClearTPicture(output.get());
        rastClearLastError();
        heapFailNthAllocation(n);
        const Picked r = pick(p);
        heapFailNthAllocation(0);
        if (r.ok) {
            expectGeometry(s, r);
            break;
        }
        ++failures;
        // No memory, or no memory for the mask's edge list.
        const int32_t e = rastGetLastError();
        EXPECT_TRUE(e == RAST_OUT_OF_MEMORY || e == RAST_TOO_FEW_VERTICES) << n << " " << e;
        EXPECT_TRUE(TPictureIsAllWhite(output.get())) << n;
    }
    EXPECT_GE(failures, 3);
}

} // namespace
