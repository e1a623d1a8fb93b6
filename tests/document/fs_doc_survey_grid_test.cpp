// The survey grid of a 420 × 297 mm sheet (one image pixel a millimetre)
// against grids worked out by hand, and, for a turned and flipped frame,
// against crossings turned onto the sheet here.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "document/survey_frame.h"
#include "tests/document/fs_doc_object_support.h"

namespace {

constexpr double kW = 420, kH = 297;

bool near(tagDVT2D a, tagDVT2D b, double tolerance = 1e-9)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// The segment a–b, either way round.
bool isLine(const SurveyGridLine& l, tagDVT2D a, tagDVT2D b)
{
    return (near(l.from, a) && near(l.to, b)) || (near(l.from, b) && near(l.to, a));
}

} // namespace

class SurveyGrid : public DocObjectTest {
protected:
    std::unique_ptr<CFsDoc> owned;

    void SetUp() override
    {
        DocObjectTest::SetUp();
        owned = std::make_unique<CFsDoc>();
        CFsDoc& doc = *owned;
        ASSERT_TRUE(doc.AllocLayerTable());
        ASSERT_EQ(doc.Layer(0).CreateBlankImage(kW, kH, 25.4, 25.4), 1);
        ASSERT_TRUE(doc.CreateMissingLayers());
        doc.resolutionX = doc.resolutionY = 25.4;
        doc.pixelsPerMmX = doc.pixelsPerMmY = 1;
    }
    void TearDown() override
    {
        owned.reset();
        DocObjectTest::TearDown();
    }

    CFsDoc& build(int32_t spacing, int32_t num, int32_t den)
    {
        CFsDoc& doc = *owned;
        doc.survey.gridX = doc.survey.gridY = spacing;
        doc.scaleNumerator = num;
        doc.scaleDenominator = den;
        frame.viewUpdates.clear();
        doc.BuildSurveyGrid();
        return doc;
    }
};

// At 1:1 a 100 m grid is 100 m apart on the sheet: only the lines through
// the frame origin meet it, along its left and top edges, and the one
// crossing, the corner, is not inside.
TEST_F(SurveyGrid, AtFullScaleOnlyTheEdgeLinesAndNoLabels)
{
    CFsDoc& doc = build(100, 1, 1);
    ASSERT_EQ(doc.surveyGridLines.size(), 2u);
    EXPECT_TRUE(isLine(doc.surveyGridLines[0], {0, 0}, {0, kH}));
    EXPECT_TRUE(isLine(doc.surveyGridLines[1], {0, 0}, {kW, 0}));
    ASSERT_EQ(doc.surveyCrossings.size(), 1u);
    EXPECT_EQ(doc.surveyCrossings[0].kept, 0);
    EXPECT_TRUE(doc.surveyLabels.empty());
    EXPECT_TRUE(doc.gridPoints.empty());
    EXPECT_EQ(doc.survey.gridShown, 1);
    ASSERT_EQ(frame.viewUpdates.size(), 1u);
    EXPECT_EQ(frame.viewUpdates[0].hint, 0);
}

// At 1:1000 100 m is 100 mm: lines at x = 0 … 400 and y = 0 … 200 across
// the sheet; the eight crossings inside are numbered row by row from the
// top, with survey metres = origin + sheet mm.
TEST_F(SurveyGrid, AtOneToThousandTheCrossingsAreNumberedByRows)
{
    owned->survey.originX = 5000;
    owned->survey.originY = 7000;
    CFsDoc& doc = build(100, 1, 1000);

    ASSERT_EQ(doc.surveyGridLines.size(), 8u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(isLine(doc.surveyGridLines[size_t(i)], {100.0 * i, 0}, {100.0 * i, kH})) << i;
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(isLine(doc.surveyGridLines[size_t(5 + j)], {0, 100.0 * j}, {kW, 100.0 * j}))
            << j;

    EXPECT_EQ(doc.surveyCrossings.size(), 15u); // 5 columns × 3 rows, kept first
    ASSERT_EQ(doc.surveyLabels.size(), 8u);
    ASSERT_EQ(doc.gridPoints.size(), 8u);
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        const tagDVT2D at{100.0 * (n % 4 + 1), 100.0 * (n / 4 + 1)};
        const SurveyLabel& label = doc.surveyLabels[size_t(n)];
        EXPECT_EQ(label.number, n + 1);
        EXPECT_TRUE(near(label.drawing, at));
        EXPECT_TRUE(near(label.frame, at));
        EXPECT_EQ(label.surveyX, 5000 + int32_t(at.x));
        EXPECT_EQ(label.surveyY, 7000 + int32_t(at.y));
        EXPECT_EQ(label.shown, 1);
        EXPECT_EQ(doc.surveyCrossings[size_t(n)].kept, 1);
        EXPECT_TRUE(near(doc.surveyCrossings[size_t(n)].drawing, at));

        const GridPoint& p = doc.gridPoints[size_t(n)];
        EXPECT_EQ(p.number, n + 1);
        EXPECT_EQ(p.done, 0);
        EXPECT_EQ(p.enabled, 1);
        EXPECT_TRUE(near(p.target, at));
        EXPECT_EQ(p.grid[0], 5000 + at.x);
        EXPECT_EQ(p.grid[1], 7000 + at.y);
        EXPECT_EQ(p.grid[2], n + 1);
    }
    for (size_t i = 8; i < doc.surveyCrossings.size(); ++i)
        EXPECT_EQ(doc.surveyCrossings[i].kept, 0) << i;
}

// Survey metres come from the frame's millimetres through six decimals and
// are then truncated: at 1:19 a 1 m grid is 52.63… mm apart, and the
// crossing k columns right of the origin is k metres on even where
// 19 · 52.63… / 1000 falls a hair short of k.
TEST_F(SurveyGrid, SurveyMetresOfTheLabels)
{
    const struct {
        int32_t spacing, num, den;
        double sheetStep; // mm, by hand
        int32_t labels;   // columns × rows inside
    } cases[] = {
        {75, 1, 500, 150, 2 * 1},
        {1, 1, 19, 1000.0 / 19, 7 * 5},
        {3, 1, 35, 3000.0 / 35, 4 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.den);
        owned->survey.originX = -20;
        owned->survey.originY = 40;
        CFsDoc& doc = build(c.spacing, c.num, c.den);
        ASSERT_EQ(doc.surveyLabels.size(), size_t(c.labels));
        for (const SurveyLabel& label : doc.surveyLabels) {
            const int k = int(std::lround(label.drawing.x / c.sheetStep));
            const int m = int(std::lround(label.drawing.y / c.sheetStep));
            EXPECT_NEAR(label.drawing.x, k * c.sheetStep, 1e-9);
            EXPECT_NEAR(label.drawing.y, m * c.sheetStep, 1e-9);
            EXPECT_EQ(label.surveyX, -20 + k * c.spacing) << label.number;
            EXPECT_EQ(label.surveyY, 40 + m * c.spacing) << label.number;
        }
        // The first crossing right of the origin, in the first row.
        EXPECT_EQ(doc.surveyLabels[0].surveyX, -20 + c.spacing);
    }
}

// A frame at (150, 120) mm turned by 30° with its y axis flipped, a 50 m
// grid at 1:1000: every crossing of the grid turned onto the sheet here
// that falls inside is a label, in rows from the top; the grid lines are
// every 50 mm of the frame box the sheet's corners span.
TEST_F(SurveyGrid, TurnedAndFlippedFrameAgainstCrossingsTurnedHere)
{
    const double a = std::numbers::pi / 6;
    owned->survey.offsetX = 150;
    owned->survey.offsetY = 120;
    owned->survey.rotation = a;
    owned->survey.flip = 1;
    owned->survey.originX = 1000;
    owned->survey.originY = 2000;
    CFsDoc& doc = build(50, 1, 1000);

    // Frame (x, y) on the sheet: flip y, turn by a, move to the offset.
    const auto onSheet = [&](double x, double y) {
        y = -y;
        return tagDVT2D{x * std::cos(a) - y * std::sin(a) + 150,
                        x * std::sin(a) + y * std::cos(a) + 120};
    };
    std::vector<std::tuple<double, double, int, int>> expected; // sheet y, x, i, j
    for (int i = -20; i <= 20; ++i)
        for (int j = -20; j <= 20; ++j) {
            const tagDVT2D p = onSheet(50.0 * i, 50.0 * j);
            if (p.x > 0 && p.x < kW && p.y > 0 && p.y < kH)
                expected.emplace_back(p.y, p.x, i, j);
        }
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 20u);
    ASSERT_EQ(doc.surveyLabels.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n) {
        const auto [y, x, i, j] = expected[n];
        const SurveyLabel& label = doc.surveyLabels[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(label.number, int32_t(n) + 1);
        EXPECT_TRUE(near(label.drawing, {x, y}, 1e-9));
        EXPECT_TRUE(near(label.frame, {50.0 * i, 50.0 * j}, 1e-9));
        EXPECT_EQ(label.surveyX, 1000 + 50 * i);
        EXPECT_EQ(label.surveyY, 2000 + 50 * j);
    }

    // The sheet's corners in the frame: turned back by a, y flipped.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const tagDVT2D c : {tagDVT2D{0, 0}, {kW, 0}, {kW, kH}, {0, kH}}) {
        const double dx = c.x - 150, dy = c.y - 120;
        const double fx = dx * std::cos(a) + dy * std::sin(a);
        const double fy = -(dy * std::cos(a) - dx * std::sin(a));
        minX = std::min(minX, fx), maxX = std::max(maxX, fx);
        minY = std::min(minY, fy), maxY = std::max(maxY, fy);
    }
    std::vector<double> verticals, horizontals;
    for (const SurveyGridLine& l : doc.surveyGridLines) {
        if (std::fabs(l.from.x - l.to.x) < 1e-9)
            verticals.push_back(l.from.x);
        else if (std::fabs(l.from.y - l.to.y) < 1e-9)
            horizontals.push_back(l.from.y);
        else
            ADD_FAILURE() << "a slanted grid line in the frame";
    }
    std::sort(verticals.begin(), verticals.end());
    std::sort(horizontals.begin(), horizontals.end());
    const auto multiples = [](double lo, double hi) {
        std::vector<double> v;
        for (int k = int(std::ceil(lo / 50)); k * 50.0 <= hi; ++k)
            v.push_back(k * 50.0);
        return v;
    };
    const auto expectSame = [](const std::vector<double>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    };
    expectSame(verticals, multiples(minX, maxX));
    expectSame(horizontals, multiples(minY, maxY));
}

// Both conversions against each other and against the sheet itself.
TEST_F(SurveyGrid, FrameConversionsInvertEachOther)
{
    SurveyFrame sheet;
    EXPECT_TRUE(near(ToRotatedFrame(sheet, {12.5, -3}), {12.5, -3}));
    SurveyFrame f;
    f.offsetX = -40;
    f.offsetY = 75;
    f.rotation = 2.1;
    for (const int32_t flip : {0, 1}) {
        f.flip = flip;
        for (const tagDVT2D p : {tagDVT2D{0, 0}, {300, 10}, {-50, 250}}) {
            EXPECT_TRUE(near(FromRotatedFrame(f, ToRotatedFrame(f, p)), p, 1e-9));
            EXPECT_TRUE(near(ToRotatedFrame(f, FromRotatedFrame(f, p)), p, 1e-9));
        }
    }
    // A quarter turn takes the frame's x axis down the sheet.
    f.rotation = std::numbers::pi / 2;
    f.flip = 0;
    EXPECT_TRUE(near(FromRotatedFrame(f, {10, 0}), {-40, 85}, 1e-9));
    EXPECT_TRUE(near(ToRotatedFrame(f, {-40, 85}), {10, 0}, 1e-9));
}

// A new spacing replaces every cache and the grid points; nothing of the
// old grid stays.
TEST_F(SurveyGrid, RebuildingReplacesTheCaches)
{
    CFsDoc& doc = build(100, 1, 1000);
    ASSERT_EQ(doc.surveyLabels.size(), 8u);
    doc.gridPoints[0].enabled = 0;
    doc.survey.gridShown = 0;

    build(75, 1, 500);
    EXPECT_EQ(doc.survey.gridShown, 1);
    ASSERT_EQ(doc.surveyGridLines.size(), 5u); // x = 0, 150, 300; y = 0, 150
    for (const SurveyGridLine& l : doc.surveyGridLines) {
        const double at = std::fabs(l.from.x - l.to.x) < 1e-9 ? l.from.x : l.from.y;
        EXPECT_NEAR(std::fmod(at, 150), 0, 1e-9) << at;
    }
    EXPECT_EQ(doc.surveyCrossings.size(), 6u);
    ASSERT_EQ(doc.surveyLabels.size(), 2u);
    ASSERT_EQ(doc.gridPoints.size(), 2u);
    EXPECT_TRUE(near(doc.surveyLabels[1].drawing, {300, 150}));
    EXPECT_EQ(doc.gridPoints[0].enabled, 1);
    EXPECT_TRUE(near(doc.gridPoints[1].target, {300, 150}));
}

// Spacings or scales that leave no positive step, or a step so fine that
// the grid could not be counted, are refused: the build ends with the old
// grid gone and none shown.
TEST_F(SurveyGrid, SpacingsWithoutAPositiveStepAreRefused)
{
    const struct {
        int32_t gridX, gridY, num, den;
    } cases[] = {
        {0, 100, 1, 1000},    {100, 0, 1, 1000},     {-100, 100, 1, 1000},
        {100, -5, 1, 1000},   {100, 100, 0, 1000},   {100, 100, 1, 0},
        {100, 100, -1, 1000}, {1, 1, 1, 1000000000}, // 0.000001 mm apart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.gridX << " " << c.gridY << " " << c.num << "/" << c.den);
        CFsDoc& doc = build(100, 1, 1000);
        ASSERT_EQ(doc.surveyLabels.size(), 8u);
        doc.survey.gridX = c.gridX;
        doc.survey.gridY = c.gridY;
        doc.scaleNumerator = c.num;
        doc.scaleDenominator = c.den;
        doc.BuildSurveyGrid();
        EXPECT_TRUE(doc.surveyGridLines.empty());
        EXPECT_TRUE(doc.surveyCrossings.empty());
        EXPECT_TRUE(doc.surveyLabels.empty());
        EXPECT_TRUE(doc.gridPoints.empty());
        EXPECT_EQ(doc.survey.gridShown, 0);
    }
}
