// Fills made by the operation, written by the single vector output and
// read back by ezdxf: the HATCH's pattern and its boundary paths, edge by
// edge, against the picked loops' corners by hand (the file's y runs up
// from the sheet's bottom edge, 100 mm below its top).
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "environment/ck_profile.h"
#include "exchange/single_output.h"
#include "platform/process.h"
#include "tests/operations/fill/fill_fixture.h"

namespace {

using Fields = std::vector<std::string>;

class FillDxf : public FillTest {
public:
    FillDxf()
    {
        Options().ParamFileName = (scratch / "test.cnv").u16string();
        const CkProfile p(scratch / "test.cnv");
        EXPECT_TRUE(p.WriteInt(u"CNVSINGLE", u"VECTONLY", 1));
    }

    // The HATCH entities of the model space, after type, layer and colour.
    std::vector<Fields> Hatches()
    {
        const auto dxf = scratch / "fill.dxf";
        const auto report = scratch / "fill.txt";
        std::filesystem::remove(dxf);
        EXPECT_EQ(ExportVectorFile(Doc(), dxf), 1);
        // Debian's interpreter: the one on PATH may be another without ezdxf.
        const ProcessResult run =
            runProcess({"/usr/bin/python3", TM_DXF_ENTITY_SCRIPT, dxf.string(), report.string()});
        EXPECT_TRUE(run.exitedWith(0)) << describe(run);
        std::vector<Fields> out;
        std::ifstream in(report);
        std::string line;
        while (std::getline(in, line)) {
            Fields f;
            std::string field;
            std::istringstream split(line);
            while (std::getline(split, field, '\t'))
                f.push_back(field);
            if (f.size() >= 5 && f[0] == "ENTITY" && f[1] == "MODEL" && f[2] == "HATCH")
                out.emplace_back(f.begin() + 5, f.end());
        }
        return out;
    }
};

double Num(const Fields& f, size_t i)
{
    EXPECT_LT(i, f.size());
    return i < f.size() ? std::strtod(f[i].c_str(), nullptr) : 0.0;
}

struct Edge {
    tagDVT2D a, b;
};

bool Same(tagDVT2D p, tagDVT2D q)
{
    return std::fabs(p.x - q.x) < 1e-9 && std::fabs(p.y - q.y) < 1e-9;
}

// The path at field `at` ("E<n>", then "L" x1 y1 x2 y2 for each edge)
// against the polygon of `corners` (sheet millimetres): the edges chain
// end to start all the way round, and those of non-zero length are the
// polygon's sides, each once, whichever corner the path starts at and
// whichever way it runs (the boundary's consecutive equal points give
// edges of length zero). The position after the path.
size_t ExpectPath(const Fields& f, size_t at, const std::vector<tagDVT2D>& corners)
{
    EXPECT_EQ(f.at(at).substr(0, 1), "E");
    const size_t n = size_t(std::atoi(f.at(at).c_str() + 1));
    ++at;
    std::vector<Edge> edges;
    for (size_t i = 0; i < n; ++i, at += 5) {
        EXPECT_EQ(f.at(at), "L");
        edges.push_back(
            {{Num(f, at + 1), 100 - Num(f, at + 2)}, {Num(f, at + 3), 100 - Num(f, at + 4)}});
    }
    std::vector<bool> used(corners.size());
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        EXPECT_TRUE(Same(e.b, edges[(i + 1) % edges.size()].a)) << "edge " << i;
        if (Same(e.a, e.b))
            continue;
        bool side = false;
        for (size_t k = 0; k < corners.size() && !side; ++k) {
            const tagDVT2D p = corners[k], q = corners[(k + 1) % corners.size()];
            if (!used[k] && ((Same(e.a, p) && Same(e.b, q)) || (Same(e.a, q) && Same(e.b, p))))
                used[k] = side = true;
        }
        EXPECT_TRUE(side) << "edge " << i << " (" << e.a.x << ", " << e.a.y << ")-(" << e.b.x
                          << ", " << e.b.y << ")";
    }
    for (size_t k = 0; k < used.size(); ++k)
        EXPECT_TRUE(used[k]) << "side " << k << " missing";
    return at;
}

} // namespace

// Two rectangles hatched with "シングル" make one HATCH of two paths with
// ANSI31's single line family; the same rectangle with "塗りつぶし" a
// solid HATCH without pattern lines.
TEST_F(FillDxf, PatternAndBoundaryPaths)
{
    const std::vector<tagDVT2D> first{{20, 20}, {80, 20}, {80, 60}, {20, 60}};
    const std::vector<tagDVT2D> second{{120, 30}, {170, 30}, {170, 80}, {120, 80}};
    AddPolygon(first);
    AddPolygon(second);
    (void)StartFill(0, 1);
    Run({Click(50, 40), Click(145, 50)});
    Place();
    ASSERT_EQ(Root().Count(), 9);

    std::vector<Fields> hatches = Hatches();
    ASSERT_EQ(hatches.size(), 1u);
    const Fields& single = hatches[0];
    EXPECT_EQ(single.at(0), "ANSI31");
    EXPECT_EQ(single.at(1), "0");
    ASSERT_EQ(single.at(3), "2");
    size_t at = ExpectPath(single, 4, first);
    at = ExpectPath(single, at, second);
    // One family of lines at 45°.
    ASSERT_EQ(single.at(at), "1");
    EXPECT_EQ(Num(single, at + 1), 45);

    // The fill goes again: the first rectangle alone, solid.
    ASSERT_NE(Undo().Undo(), 0);
    Pattern(0);
    Run({Click(50, 40)});
    Place();
    hatches = Hatches();
    ASSERT_EQ(hatches.size(), 1u);
    const Fields& solid = hatches[0];
    EXPECT_EQ(solid.at(0), "SOLID");
    EXPECT_EQ(solid.at(1), "1");
    ASSERT_EQ(solid.at(3), "1");
    at = ExpectPath(solid, 4, first);
    EXPECT_EQ(solid.at(at), "0");
}
