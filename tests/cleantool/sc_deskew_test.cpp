// Deskew: pages drawn at known skews (text across and down the page, long
// lines, a page of 14 inches and more, a page without a resolution) come
// back straight, with Leptonica's skew finder as an outside reader of the
// same pages; the clusters against hand-computed tables; the page turn
// against a direct per-pixel model; and every allocation failing in turn
// leaves the page as it was.
#include "cleantool/sc_deskew.h"

#include "cleantool/drawing_page.h"
#include "cleantool/skewed_page.h"
#include "cr2vlib/vr_error.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_fixture.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture_undo.h"
#include "support/counting_new.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Text rows give the skew to within a cluster's width.
constexpr double kTolerance = 0.004;

BitModel modelOf(const TPicture* p)
{
    BitModel m(p->rows, p->columns);
    const std::vector<int32_t> runs = pictureRuns(p);
    for (size_t i = 0; i < runs.size(); i += 3)
        for (int32_t x = runs[i + 1]; x < runs[i + 2]; ++x)
            m.at(uint32_t(x), uint32_t(runs[i])) = 1;
    return m;
}

// The turn computed pixel by pixel from its definition: output (x, y) takes
// the source pixel at
//   ((cx 2^15 + (x - cx) C - (y - cy) S) >> 15, (cy 2^15 + (x - cx) S + (y - cy) C) >> 15)
// with C and S the cosine and sine in 1/32768, rounded.
BitModel turnedModel(const BitModel& m, double angle)
{
    BitModel out(m.rows, m.columns);
    const int64_t C = int64_t(std::cos(angle) * 32768 + 0.5);
    const int64_t S = int64_t(std::sin(angle) * 32768 + 0.5);
    const int64_t cx = m.columns / 2, cy = m.rows / 2;
    for (int64_t y = 0; y < m.rows; ++y)
        for (int64_t x = 0; x < m.columns; ++x) {
            const int64_t xs = (cx * 32768 + (x - cx) * C - (y - cy) * S) >> 15;
            const int64_t ys = (cy * 32768 + (x - cx) * S + (y - cy) * C) >> 15;
            if (xs >= 0 && ys >= 0 && xs < m.columns && ys < m.rows &&
                m.at(uint32_t(xs), uint32_t(ys)))
                out.at(uint32_t(x), uint32_t(y)) = 1;
        }
    return out;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class ScDeskewTest : public ToolboxTest {
protected:
    ScratchFolder logs;

    void SetUp() override
    {
        ToolboxTest::SetUp();
        vrSetErrorLogFolder(logs.path());
    }
    void TearDown() override
    {
        vrSetErrorLogFolder({});
        ToolboxTest::TearDown();
    }
};

// Slots fill in order; an angle within the tolerance of a slot's mean
// joins it (mean (count mean + angle) / (count + 1), two counts a sample);
// a full table gives up its lightest slot.
TEST_F(ScDeskewTest, ClustersJoinNearAnglesAndReplaceTheLightest)
{
    scClusterReset(0.35, 0, 100, 100);
    scClusterAdd(0.010, 0.005, 5);
    scClusterAdd(0.012, 0.005, 3);
    scClusterAdd(-0.020, 0.005, 9);
    const scAngleCluster* t = scClusterTable();
    EXPECT_EQ(t[0].count, 4);
    EXPECT_EQ(t[0].weight, 8);
    EXPECT_DOUBLE_EQ(t[0].mean, (2 * 0.010 + 0.012) / 3);
    EXPECT_EQ(t[1].count, 2);
    EXPECT_EQ(t[1].weight, 9);
    double angle = 1;
    EXPECT_EQ(scClusterBest(3, &angle), 4); // the heavier -0.020 has one sample only
    EXPECT_DOUBLE_EQ(angle, (2 * 0.010 + 0.012) / 3);
    EXPECT_EQ(scClusterBest(1, &angle), 2);
    EXPECT_DOUBLE_EQ(angle, -0.020);
    angle = 5;
    EXPECT_EQ(scClusterBest(5, &angle), 0);
    EXPECT_EQ(angle, 5); // untouched

    scClusterReset(0.35, 0, 100, 100);
    for (int i = 0; i < SC_CLUSTER_SLOTS; ++i)
        scClusterAdd(0.02 * i - 0.2, 0.005, i == 7 ? 1 : 10 + i);
    scClusterAdd(0.3, 0.005, 4);
    EXPECT_EQ(t[7].count, 2);
    EXPECT_EQ(t[7].weight, 4);
    EXPECT_DOUBLE_EQ(t[7].mean, 0.3);

    // A mean within 1e-8 of zero is reported as zero.
    scClusterReset(0.35, 0, 100, 100);
    scClusterAdd(1e-9, 0.005, 1);
    angle = 1;
    EXPECT_EQ(scClusterBest(1, &angle), 2);
    EXPECT_EQ(angle, 0.0);
}

TEST_F(ScDeskewTest, TurnMatchesTheDirectModel)
{
    std::mt19937 rng(11);
    for (const double angle : {0.0, 0.03, -0.05, 0.3, -0.6}) {
        const BitModel m = randomModel(71, 97, rng);
        PictureHandle p(pictureFromModel(m));
        ASSERT_EQ(RotateImage(p.get(), angle), 1) << angle;
        EXPECT_EQ(modelOf(p.get()), turnedModel(m, angle)) << angle;
        if (angle == 0.0)
            EXPECT_EQ(modelOf(p.get()), m);
    }
}

// A picture that records undo keeps the turn as one step it can go back on.
TEST_F(ScDeskewTest, TurnUnderUndoCanBeUndone)
{
    std::mt19937 rng(12);
    const BitModel m = randomModel(64, 80, rng);
    PictureHandle p(pictureFromModel(m));
    ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
    ASSERT_EQ(RotateImage(p.get(), 0.2), 1);
    EXPECT_EQ(modelOf(p.get()), turnedModel(m, 0.2));
    (void)UndoToggleTPicture(p.get());
    EXPECT_EQ(modelOf(p.get()), m);
}

// Every allocation of the turn fails in turn: the page is either turned
// whole or left exactly as it was, never cleared.
TEST_F(ScDeskewTest, EveryAllocationFailureOfTheTurnKeepsThePage)
{
    std::mt19937 rng(13);
    const BitModel m = randomModel(150, 170, rng);
    const BitModel expected = turnedModel(m, 0.07);
    bool turned = false;
    int failures = 0;
    for (long n = 1; n < 400 && !turned; ++n) {
        PictureHandle p(pictureFromModel(m));
        heapFailNthAllocation(n);
        const int ok = RotateImage(p.get(), 0.07);
        heapFailNthAllocation(0);
        if (ok) {
            turned = true;
            EXPECT_EQ(modelOf(p.get()), expected);
        } else {
            ++failures;
            EXPECT_EQ(modelOf(p.get()), m) << n;
        }
    }
    EXPECT_TRUE(turned);
    EXPECT_GT(failures, 3);
}

struct SkewCase {
    const char* name;
    SkewedPage page;
};

// The pages: 8 x 6 inches at 150 dpi unless said otherwise.
std::vector<SkewCase> skewCases()
{
    return {
        {"text across, descending", {900, 1200, 150, 0.030, 15}},
        {"text across, rising", {900, 1200, 150, -0.021, 15, true, false, 0, 2}},
        {"text down, descending", {1200, 900, 150, 0.025, 15, true, true, 0, 3}},
        {"text down, rising", {1200, 900, 150, -0.035, 15, true, true, 0, 4}},
        {"lines only, descending", {900, 1200, 150, 0.020, 15, false, false, 6}},
        {"lines only, rising", {1200, 900, 150, -0.040, 15, false, false, 5}},
        {"text and lines", {900, 1200, 150, 0.012, 15, true, false, 4, 5}},
        {"300 dpi text", {1500, 1300, 300, -0.015, 30, true, false, 0, 6}},
    };
}

TEST_F(ScDeskewTest, PagesAtKnownSkewsComeBackStraight)
{
    [[maybe_unused]] int compared = 0;
    for (const SkewCase& c : skewCases()) {
        PictureHandle page(makeSkewedPage(c.page));
        ASSERT_NE(page, nullptr) << c.name;
#if defined(TM_HAVE_LEPTONICA)
        // The outside reader sees the skew that was drawn.
        double lept = 0, confidence = 0;
        if (leptonicaSkew(page.get(), &lept, &confidence) && confidence > 3) {
            EXPECT_NEAR(lept, c.page.skew, 0.004) << c.name;
            ++compared;
        }
#endif
        double angle = 1;
        TPicture* result = Deskew(page.get(), &angle);
        ASSERT_EQ(result, page.get()) << c.name;
        EXPECT_NEAR(angle, c.page.skew, kTolerance) << c.name;
        // Measured again, the turned page is straight.
        double residual = 1;
        ASSERT_EQ(Deskew(page.get(), &residual), page.get()) << c.name;
        EXPECT_NEAR(residual, 0.0, kTolerance) << c.name;
#if defined(TM_HAVE_LEPTONICA)
        if (leptonicaSkew(page.get(), &lept, &confidence) && confidence > 3)
            EXPECT_NEAR(lept, 0.0, 0.004) << c.name;
#endif
    }
#if defined(TM_HAVE_LEPTONICA)
    // It finds rows across the page; those down the page it leaves alone.
    EXPECT_GE(compared, 5);
#endif
}

// A page of 14 inches or more is turned by the toolbox rotation, which
// gives a new picture.
TEST_F(ScDeskewTest, LargePageIsTurnedIntoANewPicture)
{
    const SkewedPage s{1000, 1500, 100, 0.022, 12, true, false, 0, 7};
    PictureHandle page(makeSkewedPage(s));
    ASSERT_NE(page, nullptr);
    double angle = 0;
    TPicture* result = Deskew(page.get(), &angle);
    ASSERT_NE(result, nullptr);
    replacedBy(page, result);
    EXPECT_EQ(std::make_pair(page->rows, page->columns), std::make_pair(1000u, 1500u));
    EXPECT_NEAR(angle, s.skew, kTolerance);
    double residual = 1;
    ASSERT_NE(Deskew(page.get(), &residual), nullptr);
    EXPECT_NEAR(residual, 0.0, kTolerance);
}

// A file without a resolution gives a picture of 0 dpi: it is measured as a
// 300 dpi page (the thresholds' reference), not divided by.
TEST_F(ScDeskewTest, PageWithoutResolutionIsMeasured)
{
    SkewedPage s{900, 1200, 150, 0.03, 15, true, false, 0, 8};
    PictureHandle page(makeSkewedPage(s));
    ASSERT_NE(page, nullptr);
    (void)rastSetImageDPI(page.get(), 0, 0);
    double angle = 0;
    ASSERT_EQ(Deskew(page.get(), &angle), page.get());
    EXPECT_NEAR(angle, s.skew, kTolerance);
}

// Nothing to measure, or nothing to turn: the picture, its content and its
// undo recording stay as they were and the angle is 0.
TEST_F(ScDeskewTest, StraightOrEmptyPagesAreLeftAlone)
{
    struct Case {
        const char* name;
        SkewedPage page;
    };
    const Case cases[] = {
        {"blank", {600, 500, 150, 0.0, 15, false}},
        {"straight text", {900, 1200, 150, 0.0, 15, true}},
    };
    for (const Case& c : cases) {
        PictureHandle page(makeSkewedPage(c.page));
        ASSERT_NE(page, nullptr);
        // A few specks.
        for (uint32_t k = 1; k < 6; ++k)
            ASSERT_EQ(FillSpanTPicture(page.get(), 50 * k, 40 * k, 40 * k + 1, 1), 1);
        const BitModel before = modelOf(page.get());
        ASSERT_EQ(UndoProtectTPicture(page.get()), 1);
        double angle = 1;
        EXPECT_EQ(Deskew(page.get(), &angle), page.get()) << c.name;
        EXPECT_EQ(angle, 0.0) << c.name;
        EXPECT_EQ(modelOf(page.get()), before) << c.name;
        EXPECT_TRUE(TPictureRecordsUndo(page.get())) << c.name;
    }
    double angle = 1;
    EXPECT_EQ(Deskew(nullptr, &angle), nullptr);
    EXPECT_EQ(angle, 0.0);
}

// Every allocation fails in turn, in the measurement (the object levels,
// the histogram buffers, the grid, the vectorizer of the line measurement)
// and in the turn: Deskew either finishes with the right angle or answers
// null with the page as it was, the angle 0 and rast error 1, and the
// process goes on; the buffers' failure is in the error log.
TEST_F(ScDeskewTest, EveryAllocationFailureLeavesThePageAsItWas)
{
    struct Case {
        const char* name;
        SkewedPage page;
        long limit;
    };
    const Case cases[] = {
        {"text", {500, 700, 150, 0.03, 15, true, false, 0, 9}, 1500},
        {"lines", {700, 700, 150, -0.03, 15, false, false, 4, 10}, 6000},
    };
    bool bufferLogged = false;
    for (const Case& c : cases) {
        PictureHandle original(makeSkewedPage(c.page));
        ASSERT_NE(original, nullptr);
        const BitModel before = modelOf(original.get());
        const size_t blocks = heapBlockCount(ToolboxHeapHandle());
        bool finished = false;
        int failures = 0;
        for (long n = 1; n < c.limit && !finished; ++n) {
            PictureHandle page(CopyTPicture(original.get()));
            ASSERT_NE(page, nullptr);
            rastClearLastError();
            double angle = 1;
            heapFailNthAllocation(n);
            TPicture* result = Deskew(page.get(), &angle);
            heapFailNthAllocation(0);
            if (result) {
                finished = true;
                EXPECT_NEAR(angle, c.page.skew, kTolerance) << c.name << " " << n;
            } else {
                ++failures;
                EXPECT_EQ(angle, 0.0) << c.name << " " << n;
                EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY) << c.name << " " << n;
                EXPECT_EQ(modelOf(page.get()), before) << c.name << " " << n;
            }
            EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), blocks) << c.name << " " << n;
            bufferLogged =
                bufferLogged || readFile(vrErrorLogPath()).find("vrobjsch - Insufficient memory") !=
                                    std::string::npos;
        }
        EXPECT_TRUE(finished) << c.name;
        EXPECT_GT(failures, 10) << c.name;
    }
    EXPECT_TRUE(bufferLogged);
}

namespace {

// A page of 600 x 800 pixels at the given resolution with one thick stroke
// from (x0, y0) to (x1, y1), three pixels across its length.
PictureHandle strokePage(double dpi, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    PictureHandle p(AllocTPicture(600, 800));
    (void)rastSetImageDPI(p.get(), dpi, dpi);
    const int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int32_t i = 0; i <= steps; ++i) {
        const int32_t x = x0 + int32_t(std::lround(double(x1 - x0) * i / steps));
        const int32_t y = y0 + int32_t(std::lround(double(y1 - y0) * i / steps));
        const bool flat = std::abs(x1 - x0) >= std::abs(y1 - y0);
        for (int32_t d = -1; d <= 1; ++d)
            EXPECT_EQ(
                flat ? FillSpanTPicture(p.get(), uint32_t(y + d), uint32_t(x), uint32_t(x), 1)
                     : FillSpanTPicture(p.get(), uint32_t(y), uint32_t(x - 1), uint32_t(x + 1), 1),
                1);
    }
    return p;
}

// Drawings as a scanner gives them (frame, title block, a part with a bore
// and centre lines, dimension figures, notes; ragged edges), A4 across at
// 300 dpi. Turned by 0.2 to 2 degrees, the skew is found to within 0.0005
// rad, the least angle Deskew applies, and the page comes back straight;
// upright, the page is measured at 0 and left as it was (a reading of
// 0.001 turned such a page and moved its edges by a tenth of a
// millimetre). Leptonica's skew finder reads the same pages, to within
// its own precision.
TEST_F(ScDeskewTest, DrawingsTurnedByKnownAnglesComeBackStraight)
{
    constexpr double kLeast = 0.0005;
    struct Case {
        double degrees;
        uint32_t seed;
    };
    const Case cases[] = {{0.2, 1}, {-0.4, 2}, {0.7, 3}, {1.0, 4}, {-1.1, 5}, {1.1, 6},
                          {1.5, 7}, {-2.0, 8}, {0, 1},   {0, 2},   {0, 3},    {0, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, seed " << c.seed);
        DrawingPage d;
        d.skew = c.degrees * M_PI / 180;
        d.seed = c.seed;
        PictureHandle page(makeDrawingPage(d));
        ASSERT_NE(page, nullptr);
#if defined(TM_HAVE_LEPTONICA)
        double lept = 0, confidence = 0;
        ASSERT_TRUE(leptonicaSkew(page.get(), &lept, &confidence));
        EXPECT_NEAR(lept, d.skew, 2 * kLeast); // its sweep is coarser
#endif
        const BitModel before = modelOf(page.get());
        double angle = 1;
        ASSERT_EQ(Deskew(page.get(), &angle), page.get());
        if (c.degrees == 0) {
            EXPECT_EQ(angle, 0.0);
            EXPECT_EQ(modelOf(page.get()), before);
            continue;
        }
        EXPECT_NEAR(angle, d.skew, kLeast);
        double residual = 1;
        ASSERT_EQ(scMeasureSkew(page.get(), &residual), 1);
        EXPECT_EQ(residual, 0.0);
    }
}

// A sheet without text rows: a frame drawn 0.7 to 1.4 mm wide with a
// title block of cells 0.5 mm wide joined to it, too heavy to be a line,
// with strokes 6 to 22 pixels across. Only the frame's own measurement can
// find the skew: a stroke limit of 8 pixels at 300 dpi passed over a
// frame of 0.7 mm at either resolution, and the page read 0.
TEST_F(ScDeskewTest, FrameAndTitleBlockWithoutText)
{
    struct Case {
        double dpi, pen, degrees;
    };
    static const Case kCases[] = {{400, 0.7, 1.0},  {400, 0.7, -1.1}, {300, 0.7, 0.7},
                                  {300, 1.0, -0.7}, {400, 1.4, 0.4},  {300, 1.4, -1.5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.dpi << " dpi, pen " << c.pen << " mm, " << c.degrees << " degrees");
        const double degrees = c.degrees, dpi = c.dpi, ppm = dpi / 25.4, W = 297, H = 210;
        const auto rows = uint32_t(std::lround(H * ppm)), columns = uint32_t(std::lround(W * ppm));
        PictureHandle page(AllocTPicture(rows, columns));
        ASSERT_NE(page, nullptr);
        (void)rastSetImageDPI(page.get(), dpi, dpi);
        const SkewedPage turn{rows, columns, dpi, degrees * M_PI / 180, 1};
        const drawing_page_detail::Sheet s{page.get(), turn, ppm};
        const auto stroke = [&](double x0, double y0, double x1, double y1, double pen) {
            ASSERT_TRUE(drawing_page_detail::stroke(s, x0, y0, x1, y1, pen));
        };
        stroke(10, 10, W - 10, 10, c.pen);
        stroke(W - 10, 10, W - 10, H - 10, c.pen);
        stroke(W - 10, H - 10, 10, H - 10, c.pen);
        stroke(10, H - 10, 10, 10, c.pen);
        const double tx = W - 10 - 150, ty = H - 10 - 80;
        for (int r = 0; r < 10; ++r)
            stroke(tx, ty + 8 * r, W - 10, ty + 8 * r, 0.5);
        for (int k = 0; k < 6; ++k)
            stroke(tx + 25 * k, ty, tx + 25 * k, H - 10, 0.5);
        double angle = 1;
        ASSERT_EQ(scMeasureSkew(page.get(), &angle), 1);
        EXPECT_NEAR(angle, turn.skew, 0.0005);
    }
}

} // namespace

// The line measurement of one object, against the angle of the drawn
// stroke: lines are folded to the nearest axis, so a vertical one reads 0;
// lines steeper than 20 degrees from their axis, lines no longer than the
// minimum length and nearly level lines hugging the page edge are passed
// over.
TEST_F(ScDeskewTest, LineAnglesFoldedToTheNearestAxis)
{
    struct Case {
        const char* name;
        int32_t x0, y0, x1, y1;
        double minLength;
        bool found;
        double angle;
    };
    const Case cases[] = {
        {"level", 100, 300, 700, 300, 100, true, 0.0},
        {"vertical", 400, 100, 400, 500, 100, true, 0.0},
        {"descending", 100, 200, 700, 230, 100, true, std::atan(30.0 / 600)},
        {"rising", 100, 230, 700, 200, 100, true, -std::atan(30.0 / 600)},
        {"leaning right at the foot", 400, 100, 420, 500, 100, true, -std::atan(20.0 / 400)},
        {"leaning left at the foot", 420, 100, 400, 500, 100, true, std::atan(20.0 / 400)},
        {"30 degrees", 100, 100, 600, 389, 100, false, 0},
        {"at the top edge", 100, 4, 700, 4, 100, false, 0},
        {"at the bottom edge", 100, 596, 700, 596, 100, false, 0},
        {"at the left edge", 4, 100, 4, 500, 100, false, 0},
        {"shorter than the minimum", 300, 300, 379, 300, 100, false, 0},
        {"near the edge but clear of it", 100, 12, 700, 12, 100, true, 0.0},
    };
    ASSERT_EQ(QOV_initOGMMPool(), 1);
    for (const Case& c : cases) {
        PictureHandle page = strokePage(100, c.x0, c.y0, c.x1, c.y1);
        scObjectLevel* l0 = scBuildLevels(page.get(), 0, 0);
        ASSERT_NE(l0, nullptr) << c.name;
        ASSERT_EQ(l0->count, 1) << c.name;
        double angle = 7;
        const int32_t count = scMeasureObjectAngle(page.get(), l0->array[0], 0.3490658503988659,
                                                   c.minLength, 1, 0, &angle);
        if (c.found) {
            EXPECT_GE(count, 2) << c.name;
            EXPECT_NEAR(angle, c.angle, 0.004) << c.name;
        } else {
            EXPECT_EQ(count, 0) << c.name;
            EXPECT_EQ(angle, 7) << c.name;
        }
        scFreeLevels(l0);
    }
}

// Row slopes through the object grid, on rows of eight letter blocks 6 x 12
// at 150 dpi, the fifth to eighth one pixel lower. With a pitch of 12 the
// first and last centres are 84 apart (more than half an inch, 75): slope
// 1 / 84, seven letters on the line before the last, so one cluster of
// weight 7; the transposed frame gives it negated. A pitch of 9 spans 63,
// five letters are too few, and blocks twice as wide as tall are not
// letters: no slope.
TEST_F(ScDeskewTest, RowSlopesOfChainedLetters)
{
    struct Case {
        const char* name;
        int32_t letters, pitch, width;
        int32_t negate;
        int32_t count, weight;
        double angle;
    };
    const Case cases[] = {
        {"half an inch and more", 8, 12, 6, 0, 2, 7, 1.0 / 84},
        {"transposed frame", 8, 12, 6, 1, 2, 7, -1.0 / 84},
        {"shorter than half an inch", 8, 9, 6, 0, 0, 0, 0},
        {"five letters", 5, 20, 6, 0, 0, 0, 0},
        {"wide blocks", 8, 40, 24, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PictureHandle page(AllocTPicture(300, 500));
        (void)rastSetImageDPI(page.get(), 150, 150);
        for (int32_t k = 0; k < c.letters; ++k) {
            const int32_t x = 100 + c.pitch * k, y = 200 + k / 4;
            for (int32_t r = y; r < y + 12; ++r)
                ASSERT_EQ(FillSpanTPicture(page.get(), uint32_t(r), uint32_t(x),
                                           uint32_t(x + c.width - 1), 1),
                          1);
        }
        scObjectLevel* l0 = scBuildLevels(page.get(), 0, 0);
        ASSERT_NE(l0, nullptr) << c.name;
        scObjectGrid grid{};
        ASSERT_EQ(scBinObjects(l0, 0, 5, 150, &grid), 1) << c.name;
        EXPECT_EQ(scDeskewRows(l0, &grid, 12, 12, c.negate), 1) << c.name;
        double angle = 7;
        EXPECT_EQ(scClusterBest(1, &angle), c.count) << c.name;
        EXPECT_EQ(scClusterTable()[0].weight, c.weight) << c.name;
        if (c.count)
            EXPECT_DOUBLE_EQ(angle, c.angle) << c.name;
        scFreeGrid(&grid);
        scFreeLevels(l0);
    }
}

namespace {

// The profiles' sharpness counted pixel by pixel, as the measure defines
// it: every other ink pixel (x, y) of every other row goes to row bin
// round((y - x t) / 2) and column bin round((x + y t) / 2).
int64_t modelSharpness(const BitModel& m, double t)
{
    const int64_t rowPad = int64_t(std::ceil(std::fabs(t) * double(m.columns))) / 2 + 2;
    const int64_t columnPad = int64_t(std::ceil(std::fabs(t) * double(m.rows))) / 2 + 2;
    std::vector<int64_t> rowBins(size_t(m.rows / 2 + 2 * rowPad)),
        columnBins(size_t(m.columns / 2 + 2 * columnPad));
    for (uint32_t y = 0; y < m.rows; y += 2)
        for (uint32_t x = 0; x < m.columns; x += 2)
            if (m.at(x, y)) {
                ++rowBins.at(size_t(std::lround((double(y) - double(x) * t) / 2) + rowPad));
                ++columnBins.at(size_t(std::lround((double(x) + double(y) * t) / 2) + columnPad));
            }
    int64_t sum = 0;
    for (const auto* bins : {&rowBins, &columnBins})
        for (size_t i = 1; i < bins->size(); ++i)
            sum += ((*bins)[i] - (*bins)[i - 1]) * ((*bins)[i] - (*bins)[i - 1]);
    return sum;
}

// The sharpest slope of the model: 41 slopes 0.0004 apart about the angle,
// then 21 slopes 0.00004 apart about the best; the first best wins, and on
// a tie the one nearer the angle.
double modelRefine(const BitModel& m, double angle)
{
    double best = angle;
    int64_t bestScore = -1;
    const auto sweep = [&](double from, double step, int steps) {
        for (int i = 0; i <= steps; ++i) {
            const double t = from + step * i;
            const int64_t score = modelSharpness(m, t);
            if (score > bestScore ||
                (score == bestScore && std::fabs(t - angle) < std::fabs(best - angle))) {
                bestScore = score;
                best = t;
            }
        }
    };
    sweep(angle - 0.008, 0.0004, 40);
    sweep(best - 0.0004, 0.00004, 20);
    return best;
}

} // namespace

// Slopes where a column's offset lies on a half (t = 1/4, 1/2000) take
// the pixel-by-pixel path; the others the runs of one shift. Odd sizes
// leave a last row and column of their own; pages of 65536 pixels and
// more along a profile count in 32 bits.
TEST_F(ScDeskewTest, ProfileSharpnessMatchesThePixelModel)
{
    std::mt19937 rng(11);
    std::vector<BitModel> pages = {randomModel(301, 517, rng), randomModel(64, 2301, rng),
                                   randomModel(2050, 33, rng), randomModel(7, 70001, rng),
                                   randomModel(70001, 5, rng)};
    PictureHandle text(makeSkewedPage({900, 1200, 150, 0.030, 15}));
    ASSERT_NE(text, nullptr);
    pages.push_back(modelOf(text.get()));
    BitModel black(97, 131);
    std::fill(black.px.begin(), black.px.end(), uint8_t(1));
    pages.push_back(black);
    for (size_t k = 0; k < pages.size(); ++k) {
        PictureHandle p(pictureFromModel(pages[k]));
        ASSERT_NE(p, nullptr);
        for (double t : {0.0, 0.25, -0.25, 0.0005, -0.0005, 0.5, 0.0301, -0.0172, 0.3491, -0.3395,
                         1e-9, 0.1234567})
            EXPECT_EQ(scProfileSharpness(p.get(), t), modelSharpness(pages[k], t))
                << "page " << k << ", t " << t;
    }
}

// The refined angle is the model's to the bit, on drawn pages at their
// skew and beside it, and on random content.
TEST_F(ScDeskewTest, RefinedAngleIsThePixelModels)
{
    struct Case {
        SkewedPage page;
        double start;
    };
    const Case cases[] = {
        {{900, 1200, 150, 0.030, 15}, 0.0288},
        {{900, 1200, 150, -0.021, 15, true, false, 0, 2}, -0.0235},
        {{900, 1200, 150, 0.012, 15, true, false, 4, 5}, 0.0101},
        {{1200, 900, 150, -0.040, 15, false, false, 5}, -0.0372},
        {{901, 1199, 150, 0.2, 15, true, false, 0, 7}, 0.197},
    };
    for (const Case& c : cases) {
        PictureHandle p(makeSkewedPage(c.page));
        ASSERT_NE(p, nullptr);
        const BitModel m = modelOf(p.get());
        EXPECT_EQ(scRefineSkew(p.get(), c.start), modelRefine(m, c.start)) << c.page.skew;
    }
    std::mt19937 rng(5);
    const BitModel noise = randomModel(333, 411, rng);
    PictureHandle p(pictureFromModel(noise));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(scRefineSkew(p.get(), 0.01), modelRefine(noise, 0.01));
    // A page without ink keeps the angle.
    PictureHandle empty(AllocTPicture(50, 70));
    EXPECT_EQ(scRefineSkew(empty.get(), 0.01), 0.01);
}

// Memory running out in the C++ allocations of the measurement (the
// profiles' counts, the objects' tables) is reported as any other
// shortage: no exception leaves the call, the angle is 0, the page as it
// was and rast error 1 set.
TEST_F(ScDeskewTest, EveryFailingAllocationOfTheMeasurementIsReported)
{
    PictureHandle page(makeSkewedPage({600, 800, 100, 0.03, 10}));
    ASSERT_NE(page, nullptr);
    const BitModel before = modelOf(page.get());
    double angle = 1;
    int result = 0;
    const long total = armed(LONG_MAX, [&] { result = scMeasureSkew(page.get(), &angle); });
    ASSERT_EQ(result, 1);
    ASSERT_GT(total, 0);
    // Some 60 allocations across the call, and each of the last ones (the
    // profiles' counts come last).
    std::vector<long> failing;
    for (long n = 1; n <= total; n += std::max(1L, total / 60))
        failing.push_back(n);
    for (long n = std::max(1L, total - 12); n <= total; ++n)
        failing.push_back(n);
    int failures = 0;
    for (const long n : failing) {
        rastClearLastError();
        angle = 1;
        bool threw = false;
        armed(n, [&] {
            try {
                result = scMeasureSkew(page.get(), &angle);
            } catch (...) {
                threw = true;
            }
        });
        ASSERT_FALSE(threw) << "allocation " << n;
        if (result == 0) {
            ++failures;
            EXPECT_EQ(angle, 0.0) << "allocation " << n;
            EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY) << "allocation " << n;
        }
        ASSERT_EQ(modelOf(page.get()), before) << "allocation " << n;
    }
    EXPECT_GT(failures, 0);
}
