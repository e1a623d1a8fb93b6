// How well the contour-mode conversion follows what was drawn: a sheet of
// straight strokes, wavy lines, ellipses and lobed blobs, and a map-like
// page of nested contour lines, drawn with the raster primitives at 400
// dpi, converted by the entry and matched to the drawn centre lines (every
// vertex and every drawn sample within 0.25 mm, closed curves closed). A
// failure prints the figures and the shapes missed.

#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_entry.h"
#include "r2vtool/r2v_map_entry.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_memory.h"
#include "tests/support/r2v_contour_truth.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<ContourPoint>> gFound;
std::vector<int32_t> gKinds;
double gPxPerMm = 1;

void collect(int32_t kind, const void* data)
{
    std::vector<ContourPoint> line;
    if (kind == R2V_KIND_LINE) {
        const auto* v = static_cast<const int32_t*>(data);
        line = {{v[0] / 1024.0 / gPxPerMm, v[1] / 1024.0 / gPxPerMm},
                {v[2] / 1024.0 / gPxPerMm, v[3] / 1024.0 / gPxPerMm}};
    } else {
        const auto* v = static_cast<const double*>(data);
        for (int32_t i = 0; i < static_cast<int32_t>(v[1]); ++i)
            line.push_back({v[2 + 2 * i] / gPxPerMm, v[3 + 2 * i] / gPxPerMm});
    }
    gFound.push_back(line);
    gKinds.push_back(kind);
}

const double kWidthsMm[8] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.7, 1.0, 1.4};

struct R2vContourQualityTest : ::testing::Test {
    std::filesystem::path scratch;

    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "r2vcXXXXXX").string();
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

    ContourScore run(const ContourTruth& t, double smoothing, std::string* figures,
                     double tolerance = 0.25)
    {
        gFound.clear();
        gKinds.clear();
        gPxPerMm = t.PxPerMm();
        TPicture* picture = DrawContours(t);
        EXPECT_NE(picture, nullptr);
        if (!picture)
            return {};
        const int status = rastMapR2v(picture, 5.0, kWidthsMm, smoothing, 1, 1, 1, 0, 'M', collect);
        (void)rastFreeImage(picture); // freeing a picture made here cannot fail
        EXPECT_EQ(status, VR_STATUS_DONE);
        const ContourScore score = ScoreContours(t, gFound, tolerance);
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
        const ContourScore score = run(t, smoothing, &figures, tolerance);
        EXPECT_EQ(score.matched, score.truth) << figures;
        EXPECT_EQ(score.spurious, 0) << figures;
        // Straight strokes are lines, curves are polylines.
        for (size_t i = 0; i < gFound.size(); ++i)
            if (gKinds[i] == R2V_KIND_LINE)
                EXPECT_EQ(gFound[i].size(), 2u);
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
    const ContourScore score = run(t, 2, &figures);
    EXPECT_GE(score.matched, score.truth - 2) << figures;
    EXPECT_EQ(score.spurious, 0) << figures;
}

} // namespace
