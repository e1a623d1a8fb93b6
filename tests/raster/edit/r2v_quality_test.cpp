// How well the conversion finds what was drawn. Drawing mode: the
// measuring sheet at 400 dpi, clean and with speckle and ragged edges,
// converted by the entry and scored against its known lines, arcs and
// circles. Contour mode: a sheet of straight strokes, wavy lines, ellipses
// and lobed blobs, and a map-like page of nested contour lines, matched to
// the drawn centre lines (every vertex and every drawn sample within 0.25
// mm, closed curves closed). The thresholds sit just below what the
// conversion reaches, so that a pass that gets worse fails; a failure
// prints the figures.

#include "cr2vlib/vr_error.h"
#include "platform/heap.h"
#include "r2vtool/r2v_entry.h"
#include "r2vtool/r2v_map_entry.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "tests/support/r2v_contour_truth.h"
#include "tests/support/r2v_truth.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<R2vShape> gFound;
double gPxPerMm = 1;

double mm(int32_t v)
{
    return v / 1024.0 / gPxPerMm;
}

void collect(int32_t kind, const int32_t* d, V_record*)
{
    R2vShape s;
    switch (kind & 15) {
    case R2V_KIND_LINE:
        s.kind = R2vShape::Line;
        s.a = {mm(d[0]), mm(d[1])};
        s.b = {mm(d[2]), mm(d[3])};
        break;
    case R2V_KIND_ARC:
        s.kind = R2vShape::Arc;
        s.centre = {mm(d[0]), mm(d[1])};
        s.radius = mm(d[2]);
        s.a = {mm(d[3]), mm(d[4])};
        s.b = {mm(d[5]), mm(d[6])};
        break;
    case R2V_KIND_CIRCLE:
        s.kind = R2vShape::Circle;
        s.centre = {mm(d[0]), mm(d[1])};
        s.radius = mm(d[2]);
        break;
    default: return; // filled triangles are no shapes of the sheet
    }
    gFound.push_back(s);
}

// The sheet's rows of patterns, as MakeTruthSheet lays them out.
enum Pattern { Lines, Arcs, Circles, Dashes, Crossings, Tees, Corners, Text, PatternCount };
const char* const kPatternNames[PatternCount] = {"lines",     "arcs", "circles", "dashes",
                                                 "crossings", "tees", "corners", "text"};

Pattern patternAt(R2vPoint p)
{
    const int row = static_cast<int>(std::floor(p.y / 25));
    const int column = static_cast<int>(std::floor(p.x / 25));
    if (row <= 2)
        return Lines;
    if (row >= 7)
        return Text;
    if (row < 6)
        return Pattern(row - 2);
    return column < 3 ? Crossings : column < 6 ? Tees : Corners;
}

Pattern patternOf(const R2vShape& s)
{
    if (s.kind != R2vShape::Line)
        return patternAt(s.centre);
    return patternAt({(s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2});
}

// The score of each pattern's own shapes and of what was found in its cells.
std::string breakdown(const R2vTruth& t, const std::vector<R2vShape>& found)
{
    std::array<R2vTruth, PatternCount> truths;
    std::array<std::vector<R2vShape>, PatternCount> founds;
    for (R2vTruth& part : truths) {
        part.dpi = t.dpi;
        part.ignore = t.ignore;
    }
    for (const R2vShape& s : t.shapes)
        truths[patternOf(s)].shapes.push_back(s);
    for (const R2vShape& s : found)
        founds[patternOf(s)].push_back(s);
    std::ostringstream out;
    for (int p = 0; p < PatternCount; ++p) {
        const R2vScore score = ScoreVectors(truths[p], founds[p]);
        out << kPatternNames[p] << ": " << score.matched << " of " << score.truth << " found, "
            << score.spurious << " spurious of " << score.found << "\n";
    }
    return out.str();
}

// Each conversion runs as inside a raster command: the toolbox and OGMM
// heaps exist, and the error log goes to a scratch folder of the test's own.
struct R2vQualityTest : ::testing::Test {
    std::filesystem::path scratch;

    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "r2vqXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        vrSetErrorLogFolder(scratch);
        ASSERT_EQ(ToolboxHeapBegin(), 1);
        ASSERT_EQ(QOV_initOGMMPool(), 1);
    }
    void TearDown() override
    {
        OGMMDestroyHeap();
        ToolboxHeapEnd();
        vrSetErrorLogFolder({});
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    }

    R2vScore run(const R2vTruth& t, const R2vNoise& noise, std::string* figures)
    {
        gFound.clear();
        gPxPerMm = t.PxPerMm();
        TPicture* picture = DrawTruth(t, noise);
        EXPECT_NE(picture, nullptr);
        if (!picture)
            return {};
        // What the vectorize command of the image layer sends by default:
        // tolerances 5 with the width, composed segments, alignment
        // promotion with a join distance of 50, five empty rectify vertices.
        gPoint vertices[5] = {};
        gPgon rectify{};
        rectify.vertexCount = 5;
        rectify.vertices = vertices;
        const int status =
            rastCadR2v(picture, 5.0, 1, 5.0, 1, 1, 1, collect, &rectify, 0, 0, 0, 50);
        (void)rastFreeImage(picture); // freeing a picture made here cannot fail
        EXPECT_EQ(status, VR_STATUS_DONE);
        const R2vScore score = ScoreVectors(t, gFound);
        std::ostringstream out;
        out << "recall " << score.Recall() << ", spurious " << score.SpuriousRate() << " ("
            << score.spurious << " of " << score.found << ")\n"
            << breakdown(t, gFound);
        *figures = out.str();
        return score;
    }
};

// What a clean sheet reaches: every shape but one thin quarter arc, whose
// radius comes out a pixel large, and nothing besides.
TEST_F(R2vQualityTest, CleanSheet)
{
    std::string figures;
    const R2vScore score = run(MakeTruthSheet(400), {}, &figures);
    EXPECT_GE(score.Recall(), 0.98) << figures;
    EXPECT_LE(score.SpuriousRate(), 0.02) << figures;
}

// Speckle and nicked and bumped edges: pinholes are ink, spurs are
// dropped and the pieces of a broken stroke joined; left are a dashed line
// found in pieces and the clean sheet's thin quarter arc.
TEST_F(R2vQualityTest, SheetWithSpeckleAndRaggedEdges)
{
    std::string figures;
    const R2vScore score = run(MakeTruthSheet(400), {40, 0.2, 7}, &figures);
    EXPECT_GE(score.Recall(), 0.96) << figures;
    EXPECT_LE(score.SpuriousRate(), 0.08) << figures;
}

// A crossing drawn as four arms from its centre (round caps meeting
// there): each arm ends where one of the others already ends. This used to
// end the conversion with an internal error, the landing on that end
// cutting the arm into a piece of no length.
TEST_F(R2vQualityTest, CrossingDrawnAsFourArms)
{
    constexpr double pi = std::numbers::pi;
    R2vTruth t;
    t.widthMm = 75; // the crossing cell of the sheet where this showed
    t.heightMm = 175;
    const R2vPoint c{62.5, 162.5};
    for (int arm = 0; arm < 4; ++arm) {
        const double a = (55 + arm * 90) * pi / 180;
        t.shapes.push_back(
            r2v_truth_detail::line(c, {c.x + 9 * std::cos(a), c.y - 9 * std::sin(a)}, 4));
    }
    std::string figures;
    const R2vScore score = run(t, {}, &figures);
    EXPECT_EQ(score.matched, 4) << figures;
    EXPECT_EQ(score.spurious, 0) << figures;
}

std::vector<std::vector<ContourPoint>> gContours;
std::vector<int32_t> gContourKinds;
double gContourPxPerMm = 1;
// Applied to the drawn picture before the conversion when set.
void (*gDegrade)(TPicture*) = nullptr;

// Flips each edge pixel (one whose 4-neighbours differ from it) with
// probability 1/4: a scanner's one-pixel ragged edges.
void roughen(TPicture* p)
{
    const int64_t w = p->columns, h = p->rows;
    std::vector<uint8_t> bits(size_t(w * h), 0);
    std::vector<int32_t> sline(size_t(w) + 5);
    for (int64_t y = 0; y < h; ++y) {
        ReadSlineTPicture(p, uint32_t(y), sline.data(), 0, uint32_t(w - 1), nullptr);
        for (const int32_t* r = sline.data(); r[0] >= 0; r += 2)
            for (int32_t x = r[0]; x < r[1]; ++x)
                bits[size_t(y * w + x)] = 1;
    }
    std::mt19937 rng(7);
    for (int64_t y = 1; y + 1 < h; ++y)
        for (int64_t x = 1; x + 1 < w; ++x) {
            const uint8_t b = bits[size_t(y * w + x)];
            const bool edge =
                bits[size_t(y * w + x - 1)] != b || bits[size_t(y * w + x + 1)] != b ||
                bits[size_t((y - 1) * w + x)] != b || bits[size_t((y + 1) * w + x)] != b;
            if (edge && rng() % 4 == 0)
                ASSERT_EQ(FillSpanTPicture(p, uint32_t(y), uint32_t(x), uint32_t(x), b ? 0 : 1), 1);
        }
}

void collectContour(int32_t kind, const void* data)
{
    std::vector<ContourPoint> line;
    if (kind == R2V_KIND_LINE) {
        const auto* v = static_cast<const int32_t*>(data);
        line = {{v[0] / 1024.0 / gContourPxPerMm, v[1] / 1024.0 / gContourPxPerMm},
                {v[2] / 1024.0 / gContourPxPerMm, v[3] / 1024.0 / gContourPxPerMm}};
    } else {
        const auto* v = static_cast<const double*>(data);
        for (int32_t i = 0; i < static_cast<int32_t>(v[1]); ++i)
            line.push_back({v[2 + 2 * i] / gContourPxPerMm, v[3 + 2 * i] / gContourPxPerMm});
    }
    gContours.push_back(line);
    gContourKinds.push_back(kind);
}

const double kWidthsMm[8] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.7, 1.0, 1.4};

struct R2vContourQualityTest : R2vQualityTest {
    ContourScore runContours(const ContourTruth& t, double smoothing, std::string* figures,
                             double tolerance = 0.25)
    {
        gContours.clear();
        gContourKinds.clear();
        gContourPxPerMm = t.PxPerMm();
        TPicture* picture = DrawContours(t);
        EXPECT_NE(picture, nullptr);
        if (!picture)
            return {};
        if (gDegrade)
            gDegrade(picture);
        const int status =
            rastMapR2v(picture, 5.0, kWidthsMm, smoothing, 1, 1, 1, 0, 'M', collectContour);
        (void)rastFreeImage(picture); // freeing a picture made here cannot fail
        EXPECT_EQ(status, VR_STATUS_DONE);
        const ContourScore score = ScoreContours(t, gContours, tolerance);
        std::ostringstream out;
        out << score.matched << " of " << score.truth << " matched in " << score.pieces
            << " pieces, " << score.spurious << " spurious of " << score.found << "; missed:";
        for (int m : score.missed)
            out << " " << m;
        *figures = out.str();
        return score;
    }
};

// Every shape of the clean sheet is found, with nothing besides, at the
// smoothing values a user picks; a smoothing of 5 pixels (0.32 mm) lets
// the polylines cut across the curves by up to that much.
TEST_F(R2vContourQualityTest, CleanSheet)
{
    const ContourTruth t = MakeContourSheet(400);
    for (const double smoothing : {1.0, 2.0, 5.0}) {
        SCOPED_TRACE(smoothing);
        std::string figures;
        const double tolerance = smoothing < 5 ? 0.25 : 0.25 + smoothing / t.PxPerMm();
        const ContourScore score = runContours(t, smoothing, &figures, tolerance);
        EXPECT_EQ(score.matched, score.truth) << figures;
        EXPECT_EQ(score.spurious, 0) << figures;
        // Straight strokes are lines, curves are polylines.
        for (size_t i = 0; i < gContours.size(); ++i)
            if (gContourKinds[i] == R2V_KIND_LINE)
                EXPECT_EQ(gContours[i].size(), 2u);
    }
}

// The map-like page: nested contour lines 1.5 mm apart and wavy lines.
// Where a drawn ring's skeleton splits around a pinhole, two pieces run
// side by side and leave a gap at their far ends: two of the 50 rings
// miss so. Nothing is found off the lines.
TEST_F(R2vContourQualityTest, ContourMap)
{
    const ContourTruth t = MakeContourMap(120, 80, 400);
    std::string figures;
    const ContourScore score = runContours(t, 2, &figures);
    EXPECT_GE(score.matched, score.truth - 2) << figures;
    EXPECT_EQ(score.spurious, 0) << figures;
}

// Ragged edges on the sheet and on the map: the conversion finishes (a
// piece of no length once freed a junction that unfinished lines still
// named), no result has a segment of no length (a line from a point to
// itself, a polyline vertex repeated), and every result lies on a drawn
// contour.
TEST_F(R2vContourQualityTest, RaggedPagesGiveNoDegenerateSegments)
{
    struct Case {
        const char* name;
        ContourTruth truth;
        double smoothing;
    };
    const Case cases[] = {
        {"sheet", MakeContourSheet(400), 2},
        {"map", MakeContourMap(120, 80, 400), 1},
        {"map, smoothing 5", MakeContourMap(120, 80, 400), 5},
        {"sheet, smoothing 1", MakeContourSheet(400), 1},
        {"map, smoothing 2", MakeContourMap(120, 80, 400), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string figures;
        gDegrade = roughen;
        const ContourScore score =
            runContours(c.truth, c.smoothing, &figures, 0.25 + c.smoothing / c.truth.PxPerMm());
        gDegrade = nullptr;
        int degenerate = 0, segments = 0, shorter = 0;
        for (const std::vector<ContourPoint>& line : gContours) {
            EXPECT_GE(line.size(), 2u);
            for (size_t i = 0; i + 1 < line.size(); ++i) {
                ++segments;
                degenerate += line[i].x == line[i + 1].x && line[i].y == line[i + 1].y;
                shorter += std::hypot(line[i + 1].x - line[i].x, line[i + 1].y - line[i].y) < 0.3;
            }
        }
        EXPECT_GT(segments, 0);
        EXPECT_EQ(degenerate, 0) << figures;
        // Few segments are shorter than 0.3 mm at any smoothing: the
        // polylines keep no vertex the smoothing does not need, a ragged
        // edge's one-pixel steps are none, and pinholes and bumps make no
        // loops and stubs (a third of the segments were shorter at a
        // smoothing of 5, three in five at 1).
        EXPECT_LT(shorter, segments / 10) << shorter << " of " << segments;
        EXPECT_LE(score.spurious, 1) << figures;
    }
}

} // namespace
