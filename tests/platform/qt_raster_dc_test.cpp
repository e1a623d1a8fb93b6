/*
 * Checks pixel by pixel what a software drawing context leaves in its QImage, and what the font
 * helpers beside it return. Tests draw on a blank surface or a seeded random picture, then compare
 * the result with a predicate, a small model in the test, or the same drawing made by simpler
 * calls. XOR-type mix modes recur because a pixel written twice returns to its old value and so
 * shows up. Tests that need real fonts first create the one application object on demand. Pixels
 * are read either as Color from the context or as 0xRRGGBB words from the image, and the two must
 * not be mixed.
 */
#include "platform/qt_font.h"
#include "platform/qt_raster_dc.h"
#include "tests/platform/wide_pen_model.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its exact name, hence the C linkage, and drops leak reports
    // whose stack passes through a module matching the pattern.
    return "leak:libfontconfig.so\n";
}

namespace {

const Color white = rgb(255, 255, 255);
const Color black = rgb(0, 0, 0);

// Fonts need the application object (the font database); the pixel
// primitives do not. It lives for the whole run and is torn down at its end.
class GuiEnvironment : public ::testing::Environment {
public:
    // Destroys the application while main is still running, rather than during static destruction,
    // when the libraries it uses may already be shutting down.
    void TearDown() override { app_.reset(); }
    // Checks Qt's own instance pointer rather than app_, so repeated calls do nothing and an
    // application made elsewhere is left alone.
    void ensure()
    {
        if (!QGuiApplication::instance())
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }

private:
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so both are
    // members. They are declared before app_ and therefore destroyed after it.
    int argc_ = 1;
    // Sixteen characters and the terminating zero. The array is writable because argv is a char**,
    // which a string literal could not supply.
    char name_[17] = "test_platform_qt";
    // The null entry ends the list, as argv[argc] does for main.
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

// Registered during static initialisation, before the tests run. GoogleTest owns and deletes the
// object; this pointer only borrows it.
GuiEnvironment* const guiEnvironment =
    static_cast<GuiEnvironment*>(::testing::AddGlobalTestEnvironment(new GuiEnvironment));

void ensureGuiApplication()
{
    guiEnvironment->ensure();
}

// Every pixel of `dc` equals `inside` where pred(x, y) holds and `outside` elsewhere.
void expectPixels(const QtRasterDC& dc, const std::function<bool(int, int)>& pred, Color inside,
                  Color outside)
{
    // Counts all mismatches, though only the first five are printed, so a badly wrong picture does
    // not flood the log.
    int wrong = 0;
    for (int y = 0; y < dc.image().height(); ++y)
        for (int x = 0; x < dc.image().width(); ++x) {
            const Color want = pred(x, y) ? inside : outside;
            // The order of the && matters: ++wrong runs only for a mismatch, so matching pixels
            // are not counted.
            if (dc.pixel(x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                              << dc.pixel(x, y) << ", want " << want;
        }
    // Reports the total once more. An image without pixels passes, as neither loop runs.
    EXPECT_EQ(wrong, 0);
}

// The mt19937 sequence is fixed by the C++ standard, so a seed gives the same picture on each run
// and a failure can be repeated. Alpha is set to FF throughout, which lets whole images be
// compared with ==.
QImage randomImage(int w, int h, unsigned seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFFu));
    return img;
}

TEST(QtRasterDC, OnePixelLinesDrawTheirStartButNotTheirEnd)
{
    QtRasterDC dc(20, 10);
    dc.moveTo(2, 3);
    dc.lineTo(9, 3);
    expectPixels(
        dc, [](int x, int y) { return y == 3 && x >= 2 && x <= 8; }, black, white);

    // The same line backwards covers columns 3 to 9: what is left out is the end point, not simply
    // the right-hand pixel.
    QtRasterDC back(20, 10);
    back.moveTo(9, 3);
    back.lineTo(2, 3);
    expectPixels(
        back, [](int x, int y) { return y == 3 && x >= 3 && x <= 9; }, black, white);

    // (0,0) to (5,2): true y = 0.4 k rounds to 0, 0, 1, 1, 2.
    QtRasterDC diag(8, 4);
    diag.moveTo(0, 0);
    diag.lineTo(5, 2);
    const std::set<std::pair<int, int>> want = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    expectPixels(
        diag,
        [&](int x, int y) {
            return want.count({x, y}) > 0;
        },
        black, white);
}

// Horizontal lines against a model that works out each pixel of the surface separately, for both
// directions and several mix modes and clips.
TEST(QtRasterDC, RowsCombineEachPixelFromStartToEndOnceWithinTheClip)
{
    struct Case {
        int32_t x0, x1, y;
        DcRect clip;
        Rop2 rop;
    };
    const DcRect whole{0, 0, 40, 12};
    // Besides plain rows in both directions, the table has lines running off both sides, a row
    // above the clip (y 1, clip top 2), a line of no length, single pixels at either edge of the
    // surface, and rows just below and just above it.
    const Case cases[] = {
        {3, 17, 4, whole, Rop2::CopyPen},          {17, 3, 4, whole, Rop2::CopyPen},
        {-9, 60, 0, whole, Rop2::XorPen},          {60, -9, 11, whole, Rop2::NotXorPen},
        {5, 30, 6, {8, 2, 20, 9}, Rop2::MergePen}, {30, 5, 6, {8, 2, 20, 9}, Rop2::MaskPen},
        {5, 30, 1, {8, 2, 20, 9}, Rop2::CopyPen},  {12, 12, 5, whole, Rop2::CopyPen},
        {39, 40, 3, whole, Rop2::XorPen},          {0, -1, 3, whole, Rop2::XorPen},
        {-5, 10, 12, whole, Rop2::CopyPen},        {-5, 10, -1, whole, Rop2::CopyPen},
    };
    const uint32_t pen = 0x5AC30F;
    // Mixes pen and destination as 0xRRGGBB words. NotXorPen needs the mask because ~ also sets
    // the top byte. The default value marks a mode that has no model here.
    const auto combine = [](Rop2 rop, uint32_t d) -> uint32_t {
        switch (rop) {
        case Rop2::CopyPen: return pen;
        case Rop2::XorPen: return d ^ pen;
        case Rop2::NotXorPen: return ~(d ^ pen) & 0xFFFFFF;
        case Rop2::MergePen: return d | pen;
        case Rop2::MaskPen: return d & pen;
        default: return 0xDEAD;
        }
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each case has its own picture. The increment happens here, so the case number in the
        // failure message counts from one.
        const QImage original = randomImage(whole.right, whole.bottom, 40 + unsigned(round++));
        QtRasterDC dc(original);
        dc.intersectClipRect(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        dc.setRop2(c.rop);
        dc.selectPen(Pen::solid(rgb(0x5A, 0xC3, 0x0F)));
        dc.moveTo(c.x0, c.y);
        dc.lineTo(c.x1, c.y);
        // Turns a directed line into the half-open range [lo, hi) without its end point. From 3 to
        // 17 gives 3 and 17; from 17 to 3 gives 4 and 18, so column 17 is drawn and column 3 is
        // not; 12 to 12 gives 13 and 13, which is empty.
        const int32_t lo = c.x0 < c.x1 ? c.x0 : c.x1 + 1, hi = c.x0 < c.x1 ? c.x1 : c.x0 + 1;
        for (int32_t y = 0; y < whole.bottom; ++y)
            for (int32_t x = 0; x < whole.right; ++x) {
                // The mask drops alpha, which the model does not carry.
                const uint32_t d = original.pixel(x, y) & 0xFFFFFF;
                const bool hit = y == c.y && x >= lo && x < hi && x >= c.clip.left &&
                                 x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
                // ASSERT rather than EXPECT: the first wrong pixel ends the test instead of
                // repeating for the rest of the picture.
                ASSERT_EQ(dc.image().pixel(x, y) & 0xFFFFFF, hit ? combine(c.rop, d) : d)
                    << "case " << round << " pixel " << x << "," << y;
            }
    }
}

TEST(QtRasterDC, LinesFarOutsideTheSurfaceCostOnlyTheirVisiblePixels)
{
    QtRasterDC dc(10, 10);
    // The line is 4,000,000,000 pixels long, more than an int32_t holds, so a length or step count
    // kept in 32 signed bits would overflow. A walk over each pixel would also make this test very
    // slow, although no time limit is checked.
    dc.moveTo(-2000000000, 5);
    dc.lineTo(2000000000, 5);
    expectPixels(
        dc, [](int, int y) { return y == 5; }, black, white);
}

TEST(QtRasterDC, FillRectAndRectangleExcludeTheRightAndBottomEdges)
{
    QtRasterDC fill(12, 10);
    fill.fillRect({2, 3, 7, 6}, Brush::solid(black));
    expectPixels(
        fill, [](int x, int y) { return x >= 2 && x < 7 && y >= 3 && y < 6; }, black, white);

    // Without a pen the rectangle's interior is one pixel smaller each way.
    QtRasterDC bare(12, 10);
    bare.selectPen(Pen::null());
    bare.selectBrush(Brush::solid(black));
    bare.rectangle(2, 3, 7, 6);
    // Columns 2 to 5 and rows 3 to 4, where fillRect with the same numbers also covers column 6
    // and row 5.
    expectPixels(
        bare, [](int x, int y) { return x >= 2 && x < 6 && y >= 3 && y < 5; }, black, white);

    // With a pen: the outline on columns 2 and 6 and rows 3 and 5, the brush inside.
    const Color red = rgb(255, 0, 0);
    QtRasterDC framed(12, 10);
    framed.selectBrush(Brush::solid(red));
    framed.rectangle(2, 3, 7, 6);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            // Both ranges are inclusive here: the exclusive edges 7 and 6 put the last column at 6
            // and the last row at 5.
            const bool in = x >= 2 && x <= 6 && y >= 3 && y <= 5;
            const bool border = in && (x == 2 || x == 6 || y == 3 || y == 5);
            EXPECT_EQ(framed.pixel(x, y), border ? black : (in ? red : white)) << x << "," << y;
        }
}

// Runs a thin polyline, a wide line and a hatched ellipse twice in XOR mode. The second pass
// undoes the first only if both touch the same pixels the same number of times.
TEST(QtRasterDC, XorTwiceRestoresAndEachPixelIsHitOncePerCall)
{
    const QImage original = randomImage(40, 30, 3);
    QtRasterDC dc(original);
    dc.setRop2(Rop2::XorPen);
    const Color pen = rgb(0x5A, 0xC3, 0x0F);
    // The second segment goes back over the first, and the last returns to the starting point, so
    // both a retrace and a closing join are covered.
    const DcPoint zigzag[] = {{2, 2}, {30, 2}, {5, 2}, {35, 20}, {2, 20}, {2, 2}};
    auto drawAll = [&] {
        dc.selectPen(Pen::solid(pen));
        dc.polyline(zigzag);
        // This pen stays selected for the ellipse too, so its outline is also five wide.
        dc.selectPen(Pen::solid(pen, 5));
        dc.moveTo(3, 25);
        dc.lineTo(36, 12);
        dc.selectBrush(Brush::hatched(HatchStyle::DiagonalCross, rgb(1, 2, 3)));
        dc.ellipse(10, 5, 30, 28);
    };
    drawAll();
    // The zigzag retraces row 2 from x 5 to 29: hit once, so XORed once.
    const uint32_t p = (0x5Au << 16) | (0xC3u << 8) | 0x0Fu;
    // The pixel has to lie on the retraced stretch and clear of the wide line and the ellipse. Two
    // hits would give back the original value and fail here.
    const uint32_t want = (original.pixel(20, 2) & 0xFFFFFF) ^ p;
    EXPECT_EQ(dc.image().pixel(20, 2) & 0xFFFFFF, want);
    // Without this, a context that drew nothing would pass the restore check below.
    EXPECT_NE(dc.image(), original);
    drawAll();
    EXPECT_EQ(dc.image(), original);
}

// A chain of lines is drawn as its lineTo calls draw it, each segment
// mixed on its own (XOR shows a join drawn twice), whatever the pen, the
// mix mode and the clip.
TEST(QtRasterDC, LineChainsMixEverySegmentAsTheirLineToCallsDo)
{
    const QImage original = randomImage(60, 40, 11);
    std::mt19937 rng(5);
    // The corners touch the middle of each side of the 60 by 40 surface, so the clip cuts off all
    // four corners of the picture.
    const Region diamond = Region::polygon(
        std::vector<DcPoint>{{30, 0}, {60, 20}, {30, 40}, {0, 20}}, PolyFillMode::Alternate);
    // One pen of each kind: thin solid, wide, and dotted. The dotted one also shows whether the
    // pattern carries on from segment to segment as it does over separate lineTo calls.
    const Pen pens[] = {Pen::solid(rgb(0x5A, 0xC3, 0x0F)), Pen::solid(rgb(9, 8, 7), 4),
                        Pen{PenStyle::Dot, 0, rgb(200, 1, 2)}};
    for (const Pen& pen : pens)
        for (const Rop2 rop : {Rop2::CopyPen, Rop2::XorPen, Rop2::NotXorPen})
            for (const bool clipped : {false, true})
                for (int round = 0; round < 4; ++round) {
                    // Three to ten points. At least three are needed because chain[1] and chain[2]
                    // are used below.
                    std::vector<DcPoint> chain(3 + rng() % 8);
                    // x runs from -10 to 69 and y from -10 to 49, up to ten pixels beyond the
                    // surface on each side, so many segments are cut by its edges.
                    for (DcPoint& p : chain)
                        p = {static_cast<int32_t>(rng() % 80) - 10,
                             static_cast<int32_t>(rng() % 60) - 10};
                    chain[1] = chain[0]; // a segment of no length
                    // Ends the chain on an earlier vertex, which makes a closed loop. With only
                    // three points it repeats the last one and gives a second segment of no
                    // length.
                    chain.push_back(chain[2]);
                    QtRasterDC a(original), b(original);
                    // Both contexts get the same state, so any difference in the images comes from
                    // how the segments were submitted.
                    for (QtRasterDC* dc : {&a, &b}) {
                        dc->selectPen(pen);
                        dc->setRop2(rop);
                        if (clipped)
                            dc->selectClipRegion(&diamond);
                    }
                    a.lineChain(chain);
                    b.moveTo(chain[0].x, chain[0].y);
                    for (size_t i = 1; i < chain.size(); ++i)
                        b.lineTo(chain[i].x, chain[i].y);
                    EXPECT_EQ(a.image(), b.image())
                        << "pen width " << pen.width << ", style " << int(pen.style) << ", rop "
                        << int(rop) << (clipped ? ", clipped" : "") << ", round " << round;
                }
}

// A row's runs in one call mix each pixel as the runs' own moveTo and
// lineTo calls do, in order: compared with those calls for every pen, and
// for the thin solid pen with a hand model of the row (each run's pixels
// from its start up to its end, cut by the clip, combined in turn).
TEST(QtRasterDC, RowRunsMixEachRunAsTheirLineToCallsDo)
{
    // A row of runs, each drawn from its first number up to but not including its second, under at
    // most one kind of clip.
    struct Case {
        const char* name;
        int32_t y;
        std::vector<DcRun> runs;
        std::optional<DcRect> clip; // a clip rectangle
        bool region = false;        // the diamond as the clip region
    };
    const DcRect whole{0, 0, 60, 40};
    const Case cases[] = {
        {"empty", 7, {}, {}},
        {"one run", 7, {{3, 17}}, {}},
        {"touching runs", 9, {{3, 8}, {8, 12}, {12, 13}}, {}},
        {"overlapping runs", 9, {{3, 20}, {10, 30}}, {}},
        {"reversed and empty runs", 11, {{20, 5}, {25, 25}, {31, 40}}, {}},
        {"past the surface on either side", 0, {{-30, 4}, {10, 12}, {55, 90}}, {}},
        {"last row", 39, {{-1, 1}, {58, 61}}, {}},
        {"row above the surface", -1, {{0, 60}}, {}},
        {"row below the surface", 40, {{0, 60}}, {}},
        {"clip inside the row", 20, {{0, 9}, {5, 25}, {30, 41}, {45, 59}}, DcRect{10, 5, 40, 35}},
        {"runs wholly left and right of the clip", 20, {{0, 9}, {41, 59}}, DcRect{10, 5, 40, 35}},
        {"row outside the clip", 4, {{0, 59}}, DcRect{10, 5, 40, 35}},
        {"clip region", 20, {{-4, 12}, {14, 50}, {52, 70}}, {}, true},
    };
    const Region diamond = Region::polygon(
        std::vector<DcPoint>{{30, 0}, {60, 20}, {30, 40}, {0, 20}}, PolyFillMode::Alternate);
    const Pen pens[] = {Pen::solid(rgb(0x5A, 0xC3, 0x0F), 1), Pen::solid(rgb(9, 8, 7), 4),
                        Pen{PenStyle::Dot, 0, rgb(200, 1, 2)}};
    const uint32_t penWord = 0x5AC30F; // the thin pen as a pixel word
    // The same hand model of the mix modes as in the row test above, cut down to the three modes
    // looped over here.
    const auto combine = [](Rop2 rop, uint32_t d) -> uint32_t {
        switch (rop) {
        case Rop2::CopyPen: return penWord;
        case Rop2::XorPen: return d ^ penWord;
        case Rop2::NotXorPen: return ~(d ^ penWord) & 0xFFFFFF;
        default: return 0xDEAD;
        }
    };
    // Goes up for each combination of case, pen and mode, so each has a picture of its own.
    unsigned seed = 70;
    for (const Case& c : cases)
        for (const Pen& pen : pens)
            for (const Rop2 rop : {Rop2::CopyPen, Rop2::XorPen, Rop2::NotXorPen}) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", pen width " << pen.width << ", style "
                             << int(pen.style) << ", rop " << int(rop));
                const QImage original = randomImage(whole.right, whole.bottom, seed++);
                QtRasterDC a(original), b(original);
                for (QtRasterDC* dc : {&a, &b}) {
                    dc->selectPen(pen);
                    dc->setRop2(rop);
                    if (c.clip)
                        dc->intersectClipRect(c.clip->left, c.clip->top, c.clip->right,
                                              c.clip->bottom);
                    if (c.region)
                        dc->selectClipRegion(&diamond);
                }
                // The result is false only for the empty list. A row off the surface or outside
                // the clip still counts as handled and returns true.
                EXPECT_EQ(a.rowRuns(c.y, c.runs), !c.runs.empty());
                for (const DcRun& r : c.runs) {
                    b.moveTo(r.from, c.y);
                    b.lineTo(r.to, c.y);
                }
                EXPECT_EQ(a.image(), b.image());
                // The position ends at the last run's end as given, even when that lies off the
                // surface or the run is empty. For the row past both sides it is (90, 0).
                if (!c.runs.empty())
                    EXPECT_EQ(a.currentPosition(), (DcPoint{c.runs.back().to, c.y}));
                // Wide and dotted pens are checked only against the lineTo calls, since the model
                // below knows one-pixel solid rows only.
                if (pen.width > 1 || pen.style != PenStyle::Solid)
                    continue;
                std::vector<uint32_t> model(size_t(whole.right) * size_t(whole.bottom));
                for (int32_t y = 0; y < whole.bottom; ++y)
                    for (int32_t x = 0; x < whole.right; ++x)
                        model[size_t(y * whole.right + x)] = original.pixel(x, y) & 0xFFFFFF;
                for (const DcRun& r : c.runs) {
                    // Same half-open range as for single lines: the run from 20 to 5 covers
                    // columns 6 to 20, and the run from 25 to 25 gives 26 and 26, so nothing.
                    const int32_t lo = r.from < r.to ? r.from : r.to + 1;
                    const int32_t hi = r.from < r.to ? r.to : r.from + 1;
                    for (int32_t x = lo; x < hi; ++x) {
                        const bool visible =
                            x >= 0 && x < whole.right && c.y >= 0 && c.y < whole.bottom &&
                            (!c.clip || (x >= c.clip->left && x < c.clip->right &&
                                         c.y >= c.clip->top && c.y < c.clip->bottom)) &&
                            (!c.region || diamond.contains(x, c.y));
                        // The index is formed only for visible pixels, because a row of -1 or 40
                        // would point outside the model.
                        if (visible) {
                            uint32_t& m = model[size_t(c.y * whole.right + x)];
                            // Reads back what earlier runs left, so overlaps build up. With runs 3
                            // to 20 and 10 to 30 under XorPen, columns 10 to 19 are hit twice and
                            // return to the original.
                            m = combine(rop, m);
                        }
                    }
                }
                int wrong = 0;
                for (int32_t y = 0; y < whole.bottom; ++y)
                    for (int32_t x = 0; x < whole.right; ++x)
                        if ((a.image().pixel(x, y) & 0xFFFFFF) !=
                                model[size_t(y * whole.right + x)] &&
                            ++wrong <= 5)
                            ADD_FAILURE() << "pixel " << x << "," << y;
                EXPECT_EQ(wrong, 0);
            }
}

// Under a mapping that scales, the runs land where their lineTo calls put them.
TEST(QtRasterDC, RowRunsFollowAScalingMapping)
{
    const QImage original = randomImage(80, 50, 91);
    // The first two runs share the end 4. Under the scale both must round it to the same device
    // column, or XOR shows a gap or a doubled pixel.
    const std::vector<DcRun> runs = {{-3, 4}, {4, 9}, {12, 10}, {20, 41}};
    // By the usual window-to-viewport formula, y goes to (y + 2) · 7 / 3 + 1: row -2 lands on 1,
    // row 7 on 22 and row 13 on 36, while row 0 gives 5.67 and has to be rounded.
    for (const int32_t y : {-2, 0, 7, 13}) {
        QtRasterDC a(original), b(original);
        for (QtRasterDC* dc : {&a, &b}) {
            dc->selectPen(Pen::solid(rgb(1, 2, 3)));
            dc->setRop2(Rop2::XorPen);
            dc->setMapMode(MapMode::Anisotropic);
            dc->setWindowExt(2, 3);
            dc->setViewportExt(3, 7);
            dc->setWindowOrg(-1, -2);
            dc->setViewportOrg(5, 1);
        }
        EXPECT_TRUE(a.rowRuns(y, runs));
        for (const DcRun& r : runs) {
            b.moveTo(r.from, y);
            b.lineTo(r.to, y);
        }
        EXPECT_EQ(a.image(), b.image()) << "row " << y;
    }
}

// The surface is drawn through a pointer kept between calls: a copy of the
// image taken from the context, or the image it was made from, must not
// change with later drawing.
TEST(QtRasterDC, CopiesOfTheSurfaceKeepTheirPixels)
{
    const QImage source = randomImage(30, 20, 4);
    // QImage copies share their pixels until one is written through Qt. copy() forces separate
    // storage, so this stays a true record even if the context wrote into the shared buffer.
    const QImage sourceBefore = source.copy();
    QtRasterDC dc(source);
    dc.moveTo(0, 1);
    dc.lineTo(29, 1);
    EXPECT_EQ(source, sourceBefore);
    // A plain copy, taken between two rounds of drawing so that the context has to separate from
    // it before the next write.
    const QImage first = dc.image();
    const QImage firstBefore = first.copy();
    const DcPoint chain[] = {{0, 5}, {29, 5}, {29, 19}};
    dc.lineChain(chain);
    dc.moveTo(0, 9);
    dc.lineTo(29, 9);
    EXPECT_EQ(first, firstBefore);
    EXPECT_EQ(dc.pixel(10, 9), black);
    // On the chain's vertical part, column 29 from row 5 downwards, which shows that the drawing
    // did reach the context's own surface after the copy was taken.
    EXPECT_EQ(dc.pixel(29, 12), black);
    dc.fill(white);
    // Repeats the check after fill, which writes the whole surface and could leave the kept
    // pointer in a different state from line drawing.
    const QImage second = dc.image();
    dc.moveTo(0, 3);
    dc.lineTo(29, 3);
    // QImage::pixel returns the alpha byte as well, so white is FFFFFFFF here, whereas dc.pixel
    // gives a Color.
    EXPECT_EQ(second.pixel(4, 3), 0xFFFFFFFFu);
    EXPECT_EQ(dc.pixel(4, 3), black);
}

TEST(QtRasterDC, NotXorTwiceLeavesTheImageUnchanged)
{
    const QImage original = randomImage(30, 30, 5);
    QtRasterDC dc(original);
    dc.setRop2(Rop2::NotXorPen);
    const Color pen = rgb(0x12, 0x34, 0x56);
    dc.selectPen(Pen::solid(pen));
    const DcPoint box[] = {{3, 3}, {25, 3}, {25, 25}, {3, 25}, {3, 3}};
    dc.polyline(box);
    // NOT (d XOR p), channel by channel.
    const QRgb d = original.pixel(10, 3);
    // The operands are promoted to int, so ~ sets the high bits too and the cast keeps only the
    // low byte. For a red of 0x80: 0x80 ^ 0x12 = 0x92, and its complement is 0x6D.
    EXPECT_EQ(dc.pixel(10, 3), rgb(static_cast<uint8_t>(~(qRed(d) ^ 0x12)),
                                   static_cast<uint8_t>(~(qGreen(d) ^ 0x34)),
                                   static_cast<uint8_t>(~(qBlue(d) ^ 0x56))));
    // NOT (NOT (d XOR p) XOR p) is d again, provided the closing corner is mixed as often in both
    // passes.
    dc.polyline(box);
    EXPECT_EQ(dc.image(), original);
}

TEST(QtRasterDC, MaskNotPenClearsThePenBitsFromTheDestination)
{
    QtRasterDC dc(10, 10, rgb(200, 100, 50));
    dc.setRop2(Rop2::MaskNotPen);
    dc.selectPen(Pen::null());
    dc.selectBrush(Brush::solid(rgb(15, 240, 34)));
    // Without a pen the interior ends one pixel early on the right and bottom, so 11 is needed to
    // cover all ten columns and rows.
    dc.rectangle(0, 0, 11, 11);
    // 200 & ~15 = 192, 100 & ~240 = 4, 50 & ~34 = 16
    expectPixels(
        dc, [](int, int) { return true; }, rgb(192, 4, 16), 0);
}

TEST(QtRasterDC, StyledCosmeticPensRepeatTheirPatternAndFillGapsWhenOpaque)
{
    struct Case {
        PenStyle style;
        std::vector<int> runs; // dash, gap, ...
    };
    // The periods are 24, 6, 24 and 24 pixels, so the 99 drawn pixels hold at least four full
    // repeats of each pattern.
    const Case cases[] = {{PenStyle::Dash, {18, 6}},
                          {PenStyle::Dot, {3, 3}},
                          {PenStyle::DashDot, {9, 6, 3, 6}},
                          {PenStyle::DashDotDot, {9, 3, 3, 3, 3, 3}}};
    const Color gap = rgb(255, 0, 0);
    for (const Case& c : cases) {
        int period = 0;
        for (int r : c.runs)
            period += r;
        // Subtracts runs until the rest falls inside one; an even index is a dash. For DashDot at
        // x 17: 17 - 9 = 8, 8 - 6 = 2, and 2 is within the third run, index 2, so a dash. The loop
        // stays in range because phase starts below the period.
        auto isDash = [&](int x) {
            int phase = x % period;
            size_t e = 0;
            while (phase >= c.runs[e])
                phase -= c.runs[e++];
            return e % 2 == 0;
        };
        QtRasterDC dc(100, 3);
        dc.selectPen(Pen{c.style, 0, black});
        dc.setBkMode(BkMode::Transparent);
        dc.moveTo(0, 1);
        dc.lineTo(99, 1);
        expectPixels(
            dc, [&](int x, int y) { return y == 1 && x < 99 && isDash(x); }, black, white);

        // The background mode is left at its default, which therefore has to be the opaque one for
        // the gaps to be filled.
        QtRasterDC opaque(100, 3);
        opaque.selectPen(Pen{c.style, 0, black});
        opaque.setBkColor(gap);
        opaque.moveTo(0, 1);
        opaque.lineTo(99, 1);
        // Column 99 is the line's end point and must stay white, not take the gap colour.
        for (int x = 0; x < 100; ++x)
            EXPECT_EQ(opaque.pixel(x, 1), x == 99     ? white
                                          : isDash(x) ? black
                                                      : gap)
                << static_cast<int>(c.style) << " x " << x;
    }
}

TEST(QtRasterDC, PenWidthZeroIsOnePixelAndWidePensCoverTheirWidth)
{
    struct Case {
        int width;
        int top, bottom; // rows covered at the line's middle
    };
    // Width w covers the points closer than w/2, and those at exactly w/2 above.
    const Case cases[] = {{0, 10, 10}, {1, 10, 10}, {2, 9, 10}, {3, 9, 11}, {4, 8, 11}, {5, 8, 12}};
    for (const Case& c : cases) {
        QtRasterDC dc(40, 21);
        dc.selectPen(Pen::solid(black, c.width));
        dc.moveTo(10, 10);
        dc.lineTo(30, 10);
        for (int y = 0; y < 21; ++y)
            EXPECT_EQ(dc.pixel(20, y), y >= c.top && y <= c.bottom ? black : white)
                << "width " << c.width << " row " << y;
    }
    // Round caps: a width-5 pen reaches 2 pixels beyond both ends on the axis.
    QtRasterDC dc(40, 21);
    dc.selectPen(Pen::solid(black, 5));
    dc.moveTo(10, 10);
    dc.lineTo(30, 10);
    // Unlike a one-pixel line, a wide one includes its end: the reach is 10 - 2 = 8 on the left
    // and 30 + 2 = 32 on the right.
    EXPECT_EQ(dc.pixel(8, 10), black);
    EXPECT_EQ(dc.pixel(7, 10), white);
    EXPECT_EQ(dc.pixel(32, 10), black);
    EXPECT_EQ(dc.pixel(33, 10), white);
}

TEST(QtRasterDC, WidePolylinesMixEachPixelUnderThePenOnceAndNoOther)
{
    // Over a random picture, so a pixel missed, written twice (XOR) or
    // written beside the pen shows; the strokes run off the surface's edges.
    const std::vector<std::vector<DcPoint>> lines = {
        {{-10, 20}, {70, 24}},
        {{5, 40}, {30, 2}, {55, 40}, {58, -9}},
        {{30, 22}, {30, 22}},
        {{12, 12}, {48, 12}, {48, 33}, {12, 33}, {12, 12}},
    };
    const QImage picture = randomImage(60, 45, 7);
    for (const std::vector<DcPoint>& pts : lines)
        for (int32_t w : {2, 5, 8, 17})
            for (Rop2 rop : {Rop2::CopyPen, Rop2::XorPen}) {
                QtRasterDC dc(picture);
                const Color pen = rgb(0x12, 0x34, 0x56);
                dc.selectPen(Pen::solid(pen, w));
                dc.setRop2(rop);
                ASSERT_TRUE(dc.polyline(pts));
                int wrong = 0;
                for (int y = 0; y < 45; ++y)
                    for (int x = 0; x < 60; ++x) {
                        // The image word holds red in its high byte. Rebuilding it through rgb()
                        // gives a Color, so that it can be compared and XORed with the pen in one
                        // form.
                        const uint32_t was = picture.pixel(x, y) & 0xFFFFFFu;
                        const Color before =
                            rgb(static_cast<uint8_t>(was >> 16), static_cast<uint8_t>(was >> 8),
                                static_cast<uint8_t>(was));
                        // The model decides coverage for the polyline as a whole, so where
                        // segments overlap at a corner one XOR is expected, not one per segment.
                        const Color want = !modelWidePolylineCovers(pts, w, x, y) ? before
                                           : rop == Rop2::CopyPen                 ? pen
                                                                                  : before ^ pen;
                        if (dc.pixel(x, y) != want && ++wrong <= 3)
                            ADD_FAILURE() << "width " << w << " pixel (" << x << ", " << y << ")";
                    }
                EXPECT_EQ(wrong, 0);
            }
}

TEST(QtRasterDC, ClipRectangleAndClipRegionLimitEveryPrimitive)
{
    QtRasterDC dc(20, 20);
    dc.intersectClipRect(5, 5, 15, 15);
    dc.fillRect({0, 0, 20, 20}, Brush::solid(black));
    expectPixels(
        dc, [](int x, int y) { return x >= 5 && x < 15 && y >= 5 && y < 15; }, black, white);

    // Triangle (0,0), (16,0), (0,16): x + y < 16; XOR with the square [4,8)^2 cuts a hole.
    QtRasterDC tri(20, 20);
    const DcPoint pts[] = {{0, 0}, {16, 0}, {0, 16}};
    Region r = Region::polygon(pts, PolyFillMode::Alternate);
    r.combineXor(Region::rectangle({4, 4, 8, 8}));
    tri.selectClipRegion(&r);
    tri.selectPen(Pen::solid(black, 9));
    // Width 9 covers rows 4 to 12 here and columns 4 to 12 for the next line, so both strokes
    // would cross the hole and leave the triangle without the clip.
    tri.moveTo(0, 8);
    tri.lineTo(19, 8);
    tri.moveTo(8, 0);
    tri.lineTo(8, 19);
    tri.patBlt(0, 0, 3, 20, RasterOp::Blackness);
    auto inRegion = [](int x, int y) {
        return x + y < 16 && !(x >= 4 && x < 8 && y >= 4 && y < 8);
    };
    // Only pixels outside the region are checked, since the strokes do not cover all of its
    // inside. The two samples below show that something was drawn.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (!inRegion(x, y)) {
                EXPECT_EQ(tri.pixel(x, y), white) << x << "," << y;
            }
    EXPECT_EQ(tri.pixel(1, 10), black);
    // Just inside the slanted edge, as 6 + 9 = 15 is below 16, and one row below the hole.
    EXPECT_EQ(tri.pixel(6, 9), black);
}

TEST(QtRasterDC, EllipseAndArcStayInsideTheirBox)
{
    QtRasterDC dc(16, 16);
    dc.selectBrush(Brush::null());
    dc.ellipse(2, 3, 13, 14); // centre (7, 8), radius 5
    // Records which sides of the box the outline touches. Staying inside the box alone would also
    // accept an ellipse drawn too small.
    bool left = false, right = false, top = false, bottom = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (dc.pixel(x, y) == black) {
                EXPECT_TRUE(x >= 2 && x < 13 && y >= 3 && y < 14) << x << "," << y;
                left |= x == 2;
                right |= x == 12;
                top |= y == 3;
                bottom |= y == 13;
            }
    EXPECT_TRUE(left && right && top && bottom);
    EXPECT_EQ(dc.pixel(7, 8), white);

    // Filled: every row is one run, outline and brush meeting without gaps.
    const Color red = rgb(255, 0, 0);
    for (int size : {5, 11, 16, 29}) {
        QtRasterDC filled(32, 32);
        filled.selectBrush(Brush::solid(red));
        // The box is size / 2 + 1 rows high: 3, 6, 9 and 15 rows for the four sizes, which mixes
        // odd and even heights.
        filled.ellipse(1, 2, 1 + size, 2 + size / 2 + 1);
        for (int y = 0; y < 32; ++y) {
            int runs = 0;
            // Counts the places where a coloured stretch begins. Testing x == 0 first keeps x - 1
            // from being read as -1.
            for (int x = 0; x < 32; ++x)
                if (filled.pixel(x, y) != white && (x == 0 || filled.pixel(x - 1, y) == white))
                    ++runs;
            // Rows above and below the ellipse have no run at all, so at most one is asked for
            // rather than exactly one.
            EXPECT_LE(runs, 1) << "size " << size << " row " << y;
        }
        if (size > 5) {
            EXPECT_EQ(filled.pixel(1 + size / 2, 2 + (size / 2 + 1) / 2), red) << "size " << size;
        }
    }

    // From the ray to the right, counter-clockwise as seen (upwards), to the ray upwards.
    QtRasterDC arc(16, 16);
    // The last four numbers are points that only give directions from the centre (7, 8): (15, 8)
    // lies to the right and (7, 0) straight up, so the arc is the upper right quarter.
    arc.arc(2, 3, 13, 14, 15, 8, 7, 0);
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (arc.pixel(x, y) == black) {
                ++drawn;
                EXPECT_TRUE(x >= 7 && y <= 8) << x << "," << y;
            }
    // Makes sure the loop above had something to check, as an arc that drew nothing would pass it.
    EXPECT_GE(drawn, 5);
}

TEST(QtRasterDC, BlockTransfersCombineSourcePatternAndDestination)
{
    const QImage a = randomImage(8, 6, 9);
    const QImage b = randomImage(8, 6, 10);
    QtRasterDC src(a);
    QtRasterDC dst(b);
    // Destination (2, 1) takes source (1, 2), so destination pixel (x, y) pairs with source pixel
    // (x - 1, y + 1) in the comparison below.
    ASSERT_TRUE(dst.bitBlt(2, 1, 4, 3, &src, 1, 2, RasterOp::SrcInvert));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x < 6 && y >= 1 && y < 4;
            // Only the source's colour bits go into the XOR. With its FF alpha included, the
            // expected alpha would become zero.
            const QRgb want =
                in ? (b.pixel(x, y) ^ (a.pixel(x - 1, y + 1) & 0xFFFFFF)) : b.pixel(x, y);
            EXPECT_EQ(dst.image().pixel(x, y), want) << x << "," << y;
        }
    dst.bitBlt(2, 1, 4, 3, &src, 1, 2, RasterOp::SrcInvert);
    EXPECT_EQ(dst.image(), b);

    // The halftone brush inverts every other pixel.
    QtRasterDC half(4, 4);
    half.selectBrush(Brush::halftone());
    // Even pixels: black pattern XOR white = white; odd: white XOR white = black.
    half.patBlt(0, 0, 4, 4, RasterOp::PatInvert);
    expectPixels(
        half, [](int x, int y) { return (x + y) % 2 == 1; }, black, white);
    // Uses the destination alone, so the halftone brush still selected has no say and the
    // chequerboard simply swaps its colours.
    half.patBlt(0, 0, 4, 4, RasterOp::DstInvert);
    expectPixels(
        half, [](int x, int y) { return (x + y) % 2 == 0; }, black, white);

    // A copy within one surface reads the pixels as they were before it.
    QtRasterDC self(randomImage(10, 1, 4));
    const QImage before = self.image();
    // The areas overlap by eight pixels with a shift to the right. A plain left-to-right copy
    // would read pixels it had just written and spread column 0 along the row.
    self.bitBlt(1, 0, 9, 1, &self, 0, 0, RasterOp::SrcCopy);
    for (int x = 1; x < 10; ++x)
        EXPECT_EQ(self.image().pixel(x, 0), before.pixel(x - 1, 0));
}

// The only case of its suite, so ctest runs it before any test of the
// program has made the application.
TEST(QtRasterDCWithoutApplication, TextIsMeasuredByTheModelAndNotDrawn)
{
    // Running the whole program in one process can bring other tests first, and an application
    // made by them cannot be undone here, so the test is skipped instead of failing.
    if (QGuiApplication::instance())
        GTEST_SKIP() << "an earlier test in this process made the application";
    QtRasterDC dc(50, 30);
    LogFont f;
    f.height = -10;
    dc.selectFont(f);
    // Without a font database the extent is estimated: 15 for three letters, or half of the height
    // 10 for each.
    EXPECT_EQ(dc.textExtent(u"abc"), (DcSize{15, 10}));
    dc.textOut(2, 2, u"abc");
    expectPixels(
        dc, [](int, int) { return false; }, black, white);
}

TEST(QtRasterDC, SurfacesTooLargeToAllocateAreEmpty)
{
    // 2^60 pixels of four bytes each are far beyond what can be allocated, so QImage ends up null.
    QtRasterDC dc(1 << 30, 1 << 30);
    EXPECT_TRUE(dc.image().isNull());
    EXPECT_EQ(dc.deviceCaps(DeviceCap::HorzRes), 0);
    // Drawing on the empty surface must do nothing and must not write through a missing buffer.
    dc.moveTo(0, 0);
    dc.lineTo(100, 100);
    dc.fillRect({0, 0, 10, 10}, Brush::black());
    // Reading any pixel of an empty surface gives 0, the same value as black.
    EXPECT_EQ(dc.pixel(1, 1), 0u);
}

TEST(QtRasterDC, JapaneseFacesMapToTheInstalledIpaFonts)
{
    ensureGuiApplication();
    // Face names are matched in their full-width Japanese spelling as well as the Latin one.
    EXPECT_EQ(qtFaceName(u"ＭＳ ゴシック"), "IPAGothic");
    EXPECT_EQ(qtFaceName(u"MS Mincho"), "IPAMincho");
    LogFont f;
    f.height = -20;
    f.setFaceName(u"ＭＳ 明朝");
    // QFontInfo describes the font really chosen, not the one asked for, so these checks fail on a
    // machine without the IPA fonts.
    EXPECT_EQ(QFontInfo(qtFont(f)).family(), "IPAMincho");
    f.setFaceName(u"MS Gothic");
    EXPECT_EQ(QFontInfo(qtFont(f)).family(), "IPAGothic");
    // The height is still -20: a negative height sets the character size in pixels without its
    // sign.
    EXPECT_EQ(QFontInfo(qtFont(f)).pixelSize(), 20);

    // A positive height is the cell: ascent + descent.
    const QtFontMetrics& m = qtFontMetrics();
    f.height = 30;
    EXPECT_NEAR(m.metrics(f).height, 30, 1);
    // An explicit width is the half-width advance; full-width characters take two.
    f.height = -20;
    f.width = 6;
    const std::vector<int32_t> w = m.charWidths(f, u"a漢");
    // An assertion, because the next lines index both entries.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_NEAR(w[0], 6, 1);
    EXPECT_NEAR(w[1], 12, 1);
}

TEST(QtRasterDC, TextDrawsDarkPixelsOnlyWithinItsMeasuredExtent)
{
    ensureGuiApplication();
    struct Case {
        int escapement;
        uint32_t align;
    };
    // The escapement counts tenths of a degree, so 900 is a quarter turn.
    const Case cases[] = {{0, TextAlign::Bottom | TextAlign::Left},
                          {0, TextAlign::Top | TextAlign::Left},
                          {900, TextAlign::Bottom | TextAlign::Left}};
    for (const Case& c : cases) {
        QtRasterDC dc(160, 160);
        LogFont f;
        f.height = -24;
        f.escapement = c.escapement;
        f.setFaceName(u"ＭＳ ゴシック");
        dc.selectFont(f);
        dc.setTextAlign(c.align);
        dc.setBkMode(BkMode::Transparent);
        const std::u16string text = u"AB漢字";
        const DcSize ext = dc.textExtent(text);
        // Two half-width and two full-width characters at size 24 come to about 72, so 48 is a
        // loose lower bound that still catches missing or zero-width glyphs.
        EXPECT_GT(ext.cx, 24 * 2);
        EXPECT_GE(ext.cy, 24);
        dc.textOut(40, 100, text);
        // The cell in device space, one pixel of slack for rounding.
        DcRect cell;
        if (c.escapement == 0) {
            // With bottom alignment the anchor row 100 is the lower edge of the cell and the text
            // lies above it; with top alignment the cell begins there.
            const int top =
                (c.align & TextAlign::VerticalMask) == TextAlign::Bottom ? 100 - ext.cy : 100;
            cell = {40, top, 40 + ext.cx, top + ext.cy};
        } else { // turned a quarter counter-clockwise: the baseline runs up from the anchor
            // Width and height change places: the text's length runs upwards from row 100, and its
            // height lies to the left of column 40.
            cell = {40 - ext.cy, 100 - ext.cx, 40, 100};
        }
        int dark = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x)
                if (dc.pixel(x, y) != white) {
                    ++dark;
                    // right and bottom are one past the cell, so <= already allows one extra pixel
                    // there, and the -1 allows the same on the other two sides.
                    EXPECT_TRUE(x >= cell.left - 1 && x <= cell.right && y >= cell.top - 1 &&
                                y <= cell.bottom)
                        << "escapement " << c.escapement << " pixel " << x << "," << y;
                }
        // Guards against text that drew nothing, or next to nothing, and so passed the bounds
        // check.
        EXPECT_GT(dark, 100) << c.escapement;
    }
}

TEST(QtRasterDC, OpaqueTextFillsItsCellWithTheBackgroundColour)
{
    ensureGuiApplication();
    // Starts black so that the blue cell stands out, with white text so that a glyph drawn for the
    // spaces would show as a third colour.
    QtRasterDC dc(100, 40, black);
    LogFont f;
    f.height = -16;
    f.setFaceName(u"ＭＳ ゴシック");
    dc.selectFont(f);
    dc.setBkColor(rgb(0, 0, 255));
    dc.setTextColor(white);
    dc.textOut(10, 5, u"  "); // spaces: only the background shows
    const DcSize ext = dc.textExtent(u"  ");
    // No slack here, unlike the glyph test: the filled cell has to match textExtent exactly, with
    // the default alignment placing its top left corner at the anchor.
    expectPixels(
        dc, [&](int x, int y) { return x >= 10 && x < 10 + ext.cx && y >= 5 && y < 5 + ext.cy; },
        rgb(0, 0, 255), black);
}

} // namespace

TEST(QtRasterStrokes, OpaqueStrokesCoverTheirWidthAndTranslucentOnesShowThrough)
{
    QtRasterDC dc(60, 40, white);
    const DcPoint pts[] = {{10, 20}, {50, 20}};
    dc.strokePolyline(
        pts, StrokeStyle{4.0f, rgb(255, 0, 0), 255, nullptr, StrokeJoin::Round, StrokeCap::Round});
    // A 4-unit stroke centred on the middle of row 20 covers rows 19 … 21
    // in full and half of rows 18 and 22.
    for (int32_t y = 19; y <= 21; ++y)
        EXPECT_EQ(dc.pixel(30, y), rgb(255, 0, 0)) << y;
    // The stroke spans 18.5 to 22.5 from top to bottom. Half red over white leaves red at 255 and
    // green at about 127.5.
    for (int32_t y : {18, 22}) {
        EXPECT_EQ(redOf(dc.pixel(30, y)), 255);
        EXPECT_NEAR(greenOf(dc.pixel(30, y)), 128, 2) << y;
    }
    EXPECT_EQ(dc.pixel(30, 17), white);
    EXPECT_EQ(dc.pixel(30, 23), white);

    // Alpha 0x6E over black: 0x6E of the colour; a second pass over the
    // first darkens nothing and adds the rest of the way.
    QtRasterDC t(60, 40, black);
    const StrokeStyle marker{4.0f,    rgb(255, 255, 255), 0x6E,
                             nullptr, StrokeJoin::Bevel,  StrokeCap::Square};
    // Two points make one segment, so the bevel join does not come into play and only alpha
    // blending is measured, well away from the caps.
    t.strokePolyline(pts, marker);
    const int once = redOf(t.pixel(30, 20));
    EXPECT_NEAR(once, 0x6E, 1);
    // With once at 110, the second pass should give 110 + 110 · 145 / 255, about 172.5.
    t.strokePolyline(pts, marker);
    // 0x6E + once · (1 − 0x6E / 255)
    EXPECT_NEAR(redOf(t.pixel(30, 20)), 0x6E + once * (255 - 0x6E) / 255.0, 1.5);

    // Clipping holds.
    QtRasterDC c(60, 40, white);
    // The right edge is exclusive, so column 29 is the last that may be painted.
    c.intersectClipRect(0, 0, 30, 40);
    c.strokePolyline(
        pts, StrokeStyle{4.0f, rgb(0, 0, 255), 255, nullptr, StrokeJoin::Round, StrokeCap::Round});
    EXPECT_EQ(c.pixel(29, 20), rgb(0, 0, 255));
    EXPECT_EQ(c.pixel(31, 20), white);
}

TEST(QtRasterStrokes, TexturesTileFromTheDeviceOrigin)
{
    // A 2 × 1 texture: opaque red, then fully transparent.
    auto texture = std::make_shared<StrokeTexture>(StrokeTexture{2, 1, {0xFF0000FFu, 0x00000000u}});
    QtRasterDC dc(40, 20, white);
    const DcPoint pts[] = {{5, 10}, {35, 10}};
    // The style's own colour is 0, yet red is expected, so the texture has to take the place of
    // the colour.
    dc.strokePolyline(pts, StrokeStyle{3.0f, 0, 255, texture, StrokeJoin::Round, StrokeCap::Round});
    // Even columns take texel 0 and odd ones texel 1. Tiling from the stroke's start at x 5 would
    // put red on the odd columns instead. The range keeps clear of the round caps.
    for (int32_t x = 10; x < 30; ++x)
        EXPECT_EQ(dc.pixel(x, 10), x % 2 == 0 ? rgb(255, 0, 0) : white) << x;
}
