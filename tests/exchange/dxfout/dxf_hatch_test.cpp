// Hatch output against ezdxf and dxflib: a fill with holes loop by loop,
// the pattern of every code (name, solid flag, scale and definition
// lines, by hand from the pattern tables), boundaries that follow the unit
// and scale while the pattern lines keep their millimetres, and fills the
// output cannot write.
#include "dxf_entity_harness.h"

#include "entities/fill.h"

#include <numbers>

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
// drawing; ANSI31's line follows the unit (millimetre spacing under inch
// loops would leave the hatch empty) but not the scale. Block form and
// model space read the same.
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
        const CKRVFill fill = FrameWithHoles(1);
        out.Current(fill);
        ASSERT_TRUE(out.exporter.WriteHatch(fill, u""));
        ASSERT_TRUE(out.exporter.WriteHatch(fill, u"H"));
        const OracleReport ezdxf = out.Read();
        ExpectCleanAudit(ezdxf);

        const double u = unit ? 1 / 25.4 : 1.0;
        const double k = u * scale;
        // Single-layer output without a layer table: the writer's layer
        // "0" and the short map of colour number 2.
        Fields want = {"HATCH", "0", "3", "ANSI31", "0", "3"};
        const Fields loops = ExpectedLoops(k);
        want.insert(want.end(), loops.begin(), loops.end());
        want.insert(want.end(), {"1", "45", "0", "0", N(-6.735192090801863 * u),
                                 N(6.735192090801865 * u), "0"});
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
    const std::vector<Case> cases = {
        {{0, 15}, {"SOLID", "1", "0", "0"}, {}},
        {{1, 9, 10, 11},
         {"ANSI31", "0", "3", "1"},
         {"45", "0", "0", N(-6.735192090801863), N(6.735192090801865), "0"}},
        {{2},
         {"ANSI37", "0", "3", "2"},
         {"45", "0", "0", N(-6.735192090801862), N(6.735192090801865), "0"}},
        {{3},
         {"ANSI32", "0", "3", "2"},
         {"45", "0", "0", N(-20.20557627240559), N(20.20557627240559), "0"}},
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
        {{14},
         {"ANSI34", "0", "3", "4"},
         {"45", "0", "0", N(-40.41115254481119), N(40.41115254481119), "0"}},
    };
    EntityOutput out;
    std::vector<Fields> want;
    for (const Case& c : cases)
        for (int code : c.codes) {
            CKRVFill fill;
            fill.boundaries.push_back(Boundary(code, {{0, 0}, {8, 0}, {8, 8}}));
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

// A fill without boundaries cannot be written and stops the output.
TEST(DxfHatch, FillWithoutBoundariesStops)
{
    EntityOutput out;
    CKRVFill fill;
    out.Current(fill);
    EXPECT_FALSE(out.exporter.WriteHatch(fill, u""));
    EXPECT_EQ(out.exporter.WriteEntity(u""), 0);
}
