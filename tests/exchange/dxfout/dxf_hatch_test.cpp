// Hatch output against ezdxf and dxflib: a fill with holes loop by loop,
// the pattern of every code (name, solid flag, scale and definition
// lines, by hand from the pattern tables), boundaries that follow the unit
// and scale while the pattern lines keep their millimetres, and fills the
// output cannot write.
#include "dxf_entity_harness.h"

#include "entities/fill.h"

#include <map>
#include <numbers>
#include <tuple>

namespace {

std::unique_ptr<CKRVFillSub> Boundary(int code, std::vector<tagDVT2D> points)
{
    auto b = std::make_unique<CKRVFillSub>();
    b->patternType = code;
    b->vertices = std::move(points);
    b->params.assign(static_cast<size_t>(FillPatternParamCount(code)), 0.0);
    return b;
}

// A 40 × 30 frame at (10, 10) with a triangular and a square hole.
CKRVFill FrameWithHoles(int code)
{
    CKRVFill fill;
    fill.layer = 3;
    fill.pen = 4;
    fill.boundaries.push_back(Boundary(code, {{10, 10}, {50, 10}, {50, 40}, {10, 40}}));
    fill.boundaries.push_back(Boundary(1, {{15, 15}, {25, 15}, {20, 25}}));
    fill.boundaries.push_back(Boundary(6, {{30, 20}, {40, 20}, {40, 30}, {30, 30}}));
    return fill;
}

// The loops of FrameWithHoles as ezdxf reports them, y flipped to 297 − y
// and multiplied by k.
Fields ExpectedLoops(double k)
{
    const std::vector<std::vector<std::pair<double, double>>> loops = {
        {{10, 10}, {50, 10}, {50, 40}, {10, 40}},
        {{15, 15}, {25, 15}, {20, 25}},
        {{30, 20}, {40, 20}, {40, 30}, {30, 30}},
    };
    Fields out = {std::to_string(loops.size())};
    for (const auto& loop : loops) {
        out.push_back("E" + std::to_string(loop.size()));
        for (size_t i = 0; i < loop.size(); ++i) {
            const auto [x1, y1] = loop[i];
            const auto [x2, y2] = loop[(i + 1) % loop.size()];
            out.insert(out.end(),
                       {"L", N(k * x1), N(k * (297 - y1)), N(k * x2), N(k * (297 - y2))});
        }
    }
    return out;
}

} // namespace

// In millimetres and in inches at scale 2 the loops shrink with the
// drawing, and so does the spacing of a line fill's lines (45° every
// 9.525 mm on the sheet, ANSI31 at scale 3 in millimetres), which run
// through the corner of the fill's box the screen starts from. Block form
// and model space read the same.
TEST(DxfHatch, FillWithHolesLoopByLoop)
{
    for (auto [unit, scale] : {std::pair{0, 1.0}, {1, 2.0}}) {
        EntityOutput out;
        out.exporter.settings.CNVUNIT = unit;
        out.exporter.scale = scale;
        tagDXFBLOCK block;
        block.name = u"H";
        block.layer = u"0";
        ASSERT_EQ(odWriteDxfBlockData(block), 1);
        CKRVFill fill = FrameWithHoles(1);
        fill.boundaries[0]->params = {45, 9.525};
        out.Current(fill);
        ASSERT_TRUE(out.exporter.WriteHatch(fill, u""));
        ASSERT_TRUE(out.exporter.WriteHatch(fill, u"H"));
        const OracleReport ezdxf = out.Read();
        ExpectCleanAudit(ezdxf);

        const double u = unit ? 1 / 25.4 : 1.0;
        const double k = u * scale;
        // Single-layer output without a layer table: the writer's layer
        // "0" and the short map of colour number 2.
        Fields want = {"HATCH", "0", "3", "ANSI31", "0", N(3 * scale)};
        const Fields loops = ExpectedLoops(k);
        want.insert(want.end(), loops.begin(), loops.end());
        want.insert(want.end(), {"1", "45", N(50 * k), N((297 - 40) * k), N(-6.735192090801863 * k),
                                 N(6.735192090801865 * k), "0"});
        ExpectSameLines({want}, SpaceOf(ezdxf, "MODEL", true), "model space");
        ExpectSameLines({want}, SpaceOf(ezdxf, "H", true), "block H");

        const OracleReport dxflib = ReadWithDxflib(out.dxf);
        ASSERT_TRUE(dxflib.ran);
        Fields dxflibWant = {"HATCH", "ANSI31", "0"};
        dxflibWant.insert(dxflibWant.end(), loops.begin(), loops.end());
        std::vector<Fields> read;
        for (const Fields& f : dxflib.Of("ENTITY"))
            if (f[0] == "MODEL") {
                Fields line = {f[1]};
                line.insert(line.end(), f.begin() + 5, f.end());
                read.push_back(std::move(line));
            }
        ExpectSameLines({dxflibWant}, read, "dxflib");
    }
}

// Every pattern code: name, solid flag, scale, and the definition lines
// (angle, base, offset, dash count and dashes) written out from the
// pattern tables; AR-SAND's first line in eighths, AR-CONC's first line
// scaled by 1.5 with its offset turned into the drawing's frame.
TEST(DxfHatch, PatternOfEveryCode)
{
    const double e = 19.04999999999998, ed = 19.0500000000; // dashes go out with "%.10f"
    const double cr = 1.5 * std::hypot(15.7344, -22.47105);
    const double ca = 50 * std::numbers::pi / 180 + std::atan2(-22.47105, 15.7344);
    struct Case {
        std::vector<int> codes;
        Fields head;  // name, solid, scale, line count
        Fields first; // the first definition line, when there is one
    };
    const double h = std::sin(std::numbers::pi / 4); // across 45° lines, per mm
    // The line fills' own angles and spacings (below): lines through the
    // box's corner (8, 8), at y 297 − 8 in the file.
    const std::vector<Case> cases = {
        {{0, 15}, {"SOLID", "1", "0", "0"}, {}},
        {{1}, {"ANSI31", "0", "3", "1"}, {"45", "8", "289", N(-h * 9.525), N(h * 9.525), "0"}},
        {{9, 10, 11},
         {"ANSI31", "0", "3", "1"},
         {"45", "0", "0", N(-6.735192090801863), N(6.735192090801865), "0"}},
        {{2}, {"ANSI37", "0", "2", "2"}, {"45", "8", "289", N(-h * 6.35), N(h * 6.35), "0"}},
        {{3}, {"ANSI32", "0", "1", "2"}, {"45", "8", "289", N(-h * 9.525), N(h * 9.525), "0"}},
        {{4, 5},
         {"AR-SAND", "0", "8", "4"},
         {"37.5", "0", "0", N(-0.2 * 0.125), N(6.115 * 0.125), "6", "0", N(-4.826 * 0.125), "0",
          N(-5.3975 * 0.125), "0", N(-5.159375 * 0.125)}},
        {{6, 7},
         {"AR-CONC", "0", N(2.0 / 3.0), "13"},
         {"50", "0", "0", N(cr * std::cos(ca)), N(cr * std::sin(ca)), "2", N(2.8575 * 1.5),
          N(-31.4325 * 1.5)}},
        {{8}, {"EARTH", "0", "3", "6"}, {"0", "0", "0", N(e), N(e), "2", N(ed), N(-ed)}},
        {{12}, {"GRATE", "0", "3", "2"}, {"0", "0", "0", "0", N(2.381249999999999), "0"}},
        {{13}, {"BRICK", "0", "3", "3"}, {"0", "0", "0", "0", N(e), "0"}},
        {{14}, {"ANSI34", "0", N(8 / 19.05), "3"}, {"45", "8", "289", N(-h * 8), N(h * 8), "0"}},
    };
    const std::map<int, std::vector<double>> lineParams = {
        {1, {45, 9.525}}, {2, {45, 135, 6.35, 6.35}}, {3, {45, 4, 5.525}}, {14, {45, 4, 2}}};
    EntityOutput out;
    std::vector<Fields> want;
    for (const Case& c : cases)
        for (int code : c.codes) {
            CKRVFill fill;
            fill.boundaries.push_back(Boundary(code, {{0, 0}, {8, 0}, {8, 8}}));
            if (lineParams.count(code))
                fill.boundaries[0]->params = lineParams.at(code);
            // A second boundary of another code does not change the pattern.
            fill.boundaries.push_back(Boundary(code == 2 ? 3 : 2, {{1, 1}, {2, 1}, {2, 2}}));
            out.Current(fill);
            ASSERT_EQ(out.exporter.WriteEntity(u""), 1) << code;
            Fields w = {"HATCH", c.head[0], c.head[1], c.head[2]};
            w.insert(w.end(), c.head.begin() + 3, c.head.end());
            w.insert(w.end(), c.first.begin(), c.first.end());
            want.push_back(w);
        }
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);
    std::vector<Fields> got;
    for (Fields f : SpaceOf(ezdxf, "MODEL")) {
        // Keep name, solid, scale, the line count and the first line.
        Fields g = {f[0], f[1], f[2], f[3]};
        size_t at = 5; // after the loop count
        for (int loop = 0; loop < 2; ++loop)
            at += 1 + 5 * static_cast<size_t>(std::stoi(f[at].substr(1)));
        g.push_back(f[at]);
        if (std::stoi(f[at]) > 0) {
            const size_t dashes = static_cast<size_t>(std::stoi(f[at + 6]));
            g.insert(g.end(), f.begin() + static_cast<long>(at) + 1,
                     f.begin() + static_cast<long>(at + 7 + dashes));
        }
        got.push_back(g);
    }
    ExpectSameLines(want, got, "patterns");
}

// A 50 mm square at (10, 10) filled with parallel lines, written as R12,
// which draws the lines themselves: every LINE ezdxf reads runs at the
// fill's angle, lies a whole number of spacings from the corner the screen
// starts from, and the pieces of each line cover the square's chord there
// (worked out by clipping the line to the square); every line inside the
// square is there, none outside it.
TEST(DxfHatch, R12DrawsTheLineFillsOwnAngleAndSpacing)
{
    const struct {
        double angle, spacing;
    } cases[] = {{0, 5}, {30, 1}, {45, 2}, {120, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << "° every " << c.spacing << " mm");
        EntityOutput out;
        ASSERT_EQ(odWriteDxfHeaderStrData(u"$ACADVER", u"AC1009"), 1);
        CKRVFill fill;
        fill.boundaries.push_back(Boundary(1, {{10, 10}, {60, 10}, {60, 60}, {10, 60}}));
        fill.boundaries[0]->params = {c.angle, c.spacing};
        ASSERT_EQ(out.Write(fill), 1);
        const OracleReport ezdxf = out.Read();
        ExpectCleanAudit(ezdxf);
        // The output's frame: y up, the square from (10, 237) to (60, 287);
        // the screen starts at the sheet corner (60, 60) below 90°, (60, 10)
        // above.
        const double a = c.angle * std::numbers::pi / 180;
        const double dx = std::cos(a), dy = std::sin(a), nx = -dy, ny = dx;
        const double cx = 60, cy = c.angle <= 90 ? 237 : 287;
        std::map<long, double> covered; // line number → length of its pieces
        for (const Fields& f : SpaceOf(ezdxf, "MODEL")) {
            ASSERT_EQ(f[0], "LINE");
            const double x1 = std::stod(f[1]), y1 = std::stod(f[2]);
            const double x2 = std::stod(f[3]), y2 = std::stod(f[4]);
            const double length = std::hypot(x2 - x1, y2 - y1);
            ASSERT_GT(length, 0);
            EXPECT_NEAR(std::fabs((x2 - x1) * nx + (y2 - y1) * ny) / length, 0, 1e-9);
            const double k = ((x1 - cx) * nx + (y1 - cy) * ny) / c.spacing;
            EXPECT_NEAR(k, std::round(k), 1e-6);
            covered[std::lround(k)] += length;
        }
        // The chord of the square on line k: the line clipped to it.
        auto chord = [&](long k) {
            const double px = cx + double(k) * c.spacing * nx, py = cy + double(k) * c.spacing * ny;
            double t0 = -1e9, t1 = 1e9;
            for (auto [p, d, lo, hi] : {std::tuple{px, dx, 10.0, 60.0}, {py, dy, 237.0, 287.0}}) {
                if (std::fabs(d) < 1e-12) {
                    if (p < lo || p > hi)
                        return 0.0;
                    continue;
                }
                const double ta = (lo - p) / d, tb = (hi - p) / d;
                t0 = std::max(t0, std::min(ta, tb));
                t1 = std::min(t1, std::max(ta, tb));
            }
            return std::max(0.0, t1 - t0);
        };
        size_t inside = 0;
        for (long k = -200; k <= 200; ++k) {
            const double want = chord(k);
            const auto got = covered.find(k);
            // A line along an edge of the square may go either way.
            const double across = std::fabs(double(k) * c.spacing);
            const bool onEdge =
                (c.angle == 0 || c.angle == 90) && (across < 1e-9 || std::fabs(across - 50) < 1e-9);
            if (want > 1e-6 && !onEdge) {
                ++inside;
                ASSERT_NE(got, covered.end()) << "line " << k << " missing";
                EXPECT_NEAR(got->second, want, 1e-6) << "line " << k;
            } else if (got != covered.end() && !onEdge) {
                ADD_FAILURE() << "line " << k << " outside the square";
            }
        }
        EXPECT_GE(inside, size_t(50 / c.spacing) - 1);
    }
}

// Tiles and bricks written as R12, which draws their dashed sides as
// pieces: every LINE ezdxf reads lies on a side of a block of the screen's
// grid (worked out here from the fill's angle, block size and gaps, turned
// about the box's centre, every other row of bricks shifted by half a
// block), and together they are as long as those sides within the square.
TEST(DxfHatch, R12DrawsTilesAndBricksAsTheScreenDoes)
{
    const struct {
        int code;
        std::vector<double> params; // angle, block height, width, gap along, gap across
    } cases[] = {{12, {30, 6, 10, 2, 3}}, {13, {0, 5, 12, 1, 1}}, {13, {75, 4, 9, 0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " at " << c.params[0] << "°");
        EntityOutput out;
        ASSERT_EQ(odWriteDxfHeaderStrData(u"$ACADVER", u"AC1009"), 1);
        CKRVFill fill;
        fill.boundaries.push_back(Boundary(c.code, {{20, 20}, {120, 20}, {120, 120}, {20, 120}}));
        fill.boundaries[0]->params = c.params;
        ASSERT_EQ(out.Write(fill), 1);
        const OracleReport ezdxf = out.Read();
        ExpectCleanAudit(ezdxf);

        // The screen's grid on the sheet (y down).
        const bool bricks = c.code == 13;
        const double a = c.params[0] * std::numbers::pi / 180;
        const double cs = std::cos(a), sn = std::sin(a);
        const double high = c.params[1], wide = c.params[2];
        const double du = wide + c.params[3], dv = high + c.params[4];
        const double w = 100 * (std::fabs(cs) + std::fabs(sn)) + (bricks ? wide : 0);
        const double h = 100 * (std::fabs(sn) + std::fabs(cs));
        auto at = [&](double u, double v) {
            return tagDVT2D{70 + u * cs + v * sn, 70 + v * cs - u * sn};
        };
        std::vector<std::pair<tagDVT2D, tagDVT2D>> sides;
        for (int row = 0; - h / 2 + row * dv < h / 2; ++row) {
            const double v = -h / 2 + row * dv;
            const double u0 = -w / 2 + (bricks && row % 2 == 1 ? wide / 2 : 0);
            for (int col = 0; u0 + col * du < w / 2; ++col) {
                const double u = u0 + col * du;
                const tagDVT2D p[4] = {at(u, v), at(u, v + high), at(u + wide, v + high),
                                       at(u + wide, v)};
                for (int k = 0; k < 4; ++k)
                    sides.push_back({p[k], p[(k + 1) % 4]});
            }
        }
        // A side's length inside the square.
        auto clipped = [](tagDVT2D p, tagDVT2D q) {
            double t0 = 0, t1 = 1;
            for (auto [from, d] : {std::pair{p.x, q.x - p.x}, {p.y, q.y - p.y}}) {
                if (std::fabs(d) < 1e-12) {
                    if (from < 20 || from > 120)
                        return 0.0;
                    continue;
                }
                const double ta = (20 - from) / d, tb = (120 - from) / d;
                t0 = std::max(t0, std::min(ta, tb));
                t1 = std::min(t1, std::max(ta, tb));
            }
            return std::max(0.0, t1 - t0) * std::hypot(q.x - p.x, q.y - p.y);
        };
        // A side along the square's own edge may be drawn or not (it
        // coincides with the boundary): left out on both sides.
        auto onEdge = [](tagDVT2D p, tagDVT2D q) {
            for (double e : {20.0, 120.0})
                if ((std::fabs(p.x - e) < 1e-9 && std::fabs(q.x - e) < 1e-9) ||
                    (std::fabs(p.y - e) < 1e-9 && std::fabs(q.y - e) < 1e-9))
                    return true;
            return false;
        };
        double want = 0;
        for (const auto& [p, q] : sides)
            want += onEdge(p, q) ? 0 : clipped(p, q);
        auto onSide = [&](tagDVT2D m) {
            for (const auto& [p, q] : sides) {
                const double len = std::hypot(q.x - p.x, q.y - p.y);
                const double t = ((m.x - p.x) * (q.x - p.x) + (m.y - p.y) * (q.y - p.y)) / len;
                const double off =
                    std::fabs((m.x - p.x) * (q.y - p.y) - (m.y - p.y) * (q.x - p.x)) / len;
                if (off < 1e-6 && t > -1e-6 && t < len + 1e-6)
                    return true;
            }
            return false;
        };
        double got = 0;
        size_t pieces = 0, astray = 0;
        for (const Fields& f : SpaceOf(ezdxf, "MODEL")) {
            ASSERT_EQ(f[0], "LINE");
            const tagDVT2D p{std::stod(f[1]), 297 - std::stod(f[2])};
            const tagDVT2D q{std::stod(f[3]), 297 - std::stod(f[4])};
            if (onEdge(p, q))
                continue;
            got += std::hypot(q.x - p.x, q.y - p.y);
            ++pieces;
            astray += onSide({(p.x + q.x) / 2, (p.y + q.y) / 2}) && onSide(p) && onSide(q) ? 0 : 1;
        }
        EXPECT_GT(pieces, 100u);
        EXPECT_EQ(astray, 0u);
        EXPECT_NEAR(got, want, 1e-6 * want);
    }
}

// R12 draws a fill as pieces up to a limit: a fill past it (a 400 mm
// square of AR-SAND, or tiles 1e-300 mm wide in 20 × 10 mm, which came out
// as 200,000 lines and 18 MB) is left out of the file whole and named among
// the entities not written, as the warning says; a small one beside it is
// written whole and named nowhere, and the R2000 HATCH of the large one is
// whole.
TEST(DxfHatch, R12FillPastTheLimitIsLeftOutAndNamed)
{
    const struct {
        const char* name;
        int code;
        std::vector<tagDVT2D> corners;
        std::vector<double> params; // empty: the pattern's own
    } cases[] = {
        {"sand", 4, {{0, 0}, {400, 0}, {400, 400}, {0, 400}}, {}},
        {"fine tiles", 12, {{30, 0}, {50, 0}, {50, 10}, {30, 10}}, {0, 1e-300, 1e-300, 0, 0}},
    };
    for (const auto& c : cases)
        for (const bool r12 : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (r12 ? " R12" : " R2000"));
            EntityOutput out;
            if (r12)
                ASSERT_EQ(odWriteDxfHeaderStrData(u"$ACADVER", u"AC1009"), 1);
            CKRVFill small, large;
            small.boundaries.push_back(Boundary(4, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
            large.boundaries.push_back(Boundary(c.code, c.corners));
            if (!c.params.empty())
                large.boundaries[0]->params = c.params;
            out.exporter.passIndex = 7;
            ASSERT_EQ(out.Write(small), 1);
            EXPECT_TRUE(out.exporter.unwritten.empty());
            out.exporter.passIndex = 8;
            ASSERT_EQ(out.Write(large), 1);
            if (!r12) {
                EXPECT_TRUE(out.exporter.unwritten.empty());
                continue;
            }
            ASSERT_EQ(out.exporter.unwritten.size(), 1u);
            EXPECT_EQ(out.exporter.unwritten[0].index, 8);
            EXPECT_EQ(out.exporter.unwritten[0].type, kTypeFill);
            const OracleReport ezdxf = out.Read();
            ExpectCleanAudit(ezdxf);
            const std::vector<Fields> pieces = SpaceOf(ezdxf, "MODEL");
            EXPECT_FALSE(pieces.empty()) << "the small fill";
            size_t astray = 0;
            for (const Fields& f : pieces)
                for (size_t i = 1; i < f.size(); i += 2)
                    astray += std::stod(f[i]) <= 20 + 1e-9 ? 0 : 1; // x within the small one
            EXPECT_EQ(astray, 0u) << "pieces of the fill told unwritten";
            EXPECT_LT(std::filesystem::file_size(out.dxf), 1u << 20);
        }
}

// A fill without boundaries cannot be written and stops the output.
TEST(DxfHatch, FillWithoutBoundariesStops)
{
    EntityOutput out;
    CKRVFill fill;
    out.Current(fill);
    EXPECT_FALSE(out.exporter.WriteHatch(fill, u""));
    EXPECT_EQ(out.exporter.WriteEntity(u""), 0);
}
