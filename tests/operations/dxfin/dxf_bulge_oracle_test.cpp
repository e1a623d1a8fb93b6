// Polyline bulges against ezdxf (Debian's python3-ezdxf, an outside reader
// of the same values): every vertex the conversion puts between two
// vertices lies on the arc ezdxf makes of the bulge, strictly inside it,
// 10° after the one before, and there are as many as 10° steps fit in.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "operations/dxfin/dxf_entity_convert.h"
#include "platform/process.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Segment {
    double x1, y1, x2, y2, bulge;
};

struct OracleArc {
    double cx = 0, cy = 0, radius = 0, start = 0, end = 0;
};

std::vector<OracleArc> ArcsByEzdxf(const std::vector<Segment>& segments)
{
    ScratchFolder folder;
    const std::filesystem::path report = folder / "arcs.txt";
    std::vector<std::string> argv = {"/usr/bin/python3", TM_BULGE_ARC_SCRIPT, report.string()};
    for (const Segment& s : segments)
        for (double v : {s.x1, s.y1, s.x2, s.y2, s.bulge}) {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", v);
            argv.push_back(text);
        }
    const ProcessResult run = runProcess(argv);
    EXPECT_TRUE(run.exitedWith(0)) << run.message;
    std::vector<OracleArc> arcs;
    std::ifstream in(report);
    OracleArc arc;
    while (in >> arc.cx >> arc.cy >> arc.radius >> arc.start >> arc.end)
        arcs.push_back(arc);
    return arcs;
}

// The counter-clockwise angle from a to b in [0, 2π).
double Ccw(double a, double b)
{
    double d = std::fmod(b - a, 2 * kPi);
    return d < 0 ? d + 2 * kPi : d;
}

TEST(DxfBulgeOracle, VerticesOnTheArcEzdxfMakes)
{
    const std::vector<Segment> segments = {
        {0, 0, 2, 0, 1},
        {0, 0, 2, 0, -1},
        {0, 0, 2, 0, 0.1},
        {3, -1, 7, 4, 0.5},
        {3, -1, 7, 4, -0.5},
        {-5, 2, -5, 8, 1.5},
        {0, 0, 2, 0, 2.41421356237309505},
        {1, 1, -4, 2, -3},
        {0, 0, 10, 10, 12},
        {0, 0, 1, 0, 0.02},
    };
    const std::vector<OracleArc> arcs = ArcsByEzdxf(segments);
    ASSERT_EQ(arcs.size(), segments.size());
    const double step = 10 * kPi / 180;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const OracleArc& arc = arcs[i];
        SCOPED_TRACE(testing::Message() << "bulge " << s.bulge);
        tagDXFPOLYLINE record;
        record.vertices.resize(2);
        record.vertices[0].position = {s.x1, s.y1, 0};
        record.vertices[0].bulge = s.bulge;
        record.vertices[1].position = {s.x2, s.y2, 0};
        const std::vector<tagDVT2D> v = DxfPolylineVertices(record, DxfSheetMap{});
        const double sweep = Ccw(arc.start, arc.end);
        const size_t inner = static_cast<size_t>(std::ceil(sweep / step - 1e-9)) - 1;
        ASSERT_EQ(v.size(), inner + 2);
        // Walked from the first vertex: counter-clockwise for a positive
        // bulge, which ezdxf starts its arc at, clockwise for a negative.
        const double from = s.bulge > 0 ? arc.start : arc.end;
        for (size_t k = 1; k + 1 < v.size(); ++k) {
            const double x = v[k].x, y = -v[k].y; // back to y up
            EXPECT_NEAR(std::hypot(x - arc.cx, y - arc.cy), arc.radius, 1e-9 * arc.radius) << k;
            const double a = std::atan2(y - arc.cy, x - arc.cx);
            const double along = s.bulge > 0 ? Ccw(from, a) : Ccw(a, from);
            EXPECT_NEAR(along, step * double(k), 1e-9) << k;
            EXPECT_LT(along, sweep) << k;
        }
    }
}

// A closed polyline's last vertex bows the side back to the first: a
// circle drawn as two vertices with bulge -1 each (as LibreCAD's library
// draws them) is a whole circle, both halves on ezdxf's arcs.
TEST(DxfBulgeOracle, ClosingSideOfAClosedPolylineKeepsItsBulge)
{
    const std::vector<Segment> halves = {{4, 1, 0, 1, -1}, {0, 1, 4, 1, -1}};
    const std::vector<OracleArc> arcs = ArcsByEzdxf(halves);
    ASSERT_EQ(arcs.size(), 2u);
    tagDXFPOLYLINE record;
    record.flags = 1;
    record.vertices.resize(2);
    record.vertices[0].position = {4, 1, 0};
    record.vertices[0].bulge = -1;
    record.vertices[1].position = {0, 1, 0};
    record.vertices[1].bulge = -1;
    const std::vector<tagDVT2D> v = DxfPolylineVertices(record, DxfSheetMap{});
    // Each half: its first vertex and 17 steps of 10° strictly inside.
    ASSERT_EQ(v.size(), 36u);
    for (size_t k = 0; k < v.size(); ++k) {
        const OracleArc& arc = arcs[k < 18 ? 0 : 1];
        EXPECT_NEAR(std::hypot(v[k].x - arc.cx, -v[k].y - arc.cy), arc.radius, 1e-9) << k;
    }
    // Clockwise, the first half runs below the chord and the closing one
    // above it.
    EXPECT_NEAR(-v[9].y, -1, 1e-9);
    EXPECT_NEAR(-v[27].y, 3, 1e-9);

    // Open, the same last bulge bows nothing.
    record.flags = 0;
    EXPECT_EQ(DxfPolylineVertices(record, DxfSheetMap{}).size(), 19u);
}

} // namespace
