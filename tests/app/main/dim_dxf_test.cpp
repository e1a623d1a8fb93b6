// A horizontal dimension placed by the input operation, written by the
// single vector output (which explodes it into lines and one text) and
// read back by ezdxf: the strokes against points worked out by hand, the
// file's y running up from the sheet's bottom edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "entities/dimensions/dim_kinds.h"
#include "entities/group/group.h"
#include "environment/ck_profile.h"
#include "environment/option_values.h"
#include "exchange/single_output.h"
#include "operations/dimensions/op_in_ann_dim_ln.h"
#include "operations/program/program_factory.h"
#include "platform/process.h"
#include "resources/command_ids.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

BenchRow Click(double x, double y)
{
    return {.input = BenchInput::LeftDown, .at = Mm(x, y)};
}
BenchRow Move(double x, double y)
{
    return {.input = BenchInput::Move, .at = Mm(x, y)};
}

struct ReadEntity {
    std::string type;
    std::vector<std::string> fields; // after type, layer and colour
    double Num(size_t i) const
    {
        EXPECT_LT(i, fields.size()) << type;
        return i < fields.size() ? std::strtod(fields[i].c_str(), nullptr) : NAN;
    }
};

TEST(DimDxf, PlacedHorizontalDimensionReadsBackAsItsStrokes)
{
    ResetOptionValues();
    ScratchFolder folder;
    Options().PointMode.on = 0;
    Options().ParamFileName = (folder.path() / "test.cnv").u16string();
    const CkProfile p(folder.path() / "test.cnv");
    ASSERT_TRUE(p.WriteInt(u"CNVSINGLE", u"VECTONLY", 1));
    OperationBench bench;
    bench.Manager().UseFactoryTable(ProgramFactoryTable());
    bench.Frame().optionLists[kDimChainCombo] = 1;
    CFsDoc& doc = bench.Document();
    ASSERT_TRUE(doc.AllocLayerTable());
    const auto rows = static_cast<uint32_t>(std::lround(100 * doc.pixelsPerMmY));
    const auto columns = static_cast<uint32_t>(std::lround(200 * doc.pixelsPerMmX));
    ASSERT_EQ(doc.Layer(0).CreateBlankImage(columns, rows, 200, 200), 1);
    ASSERT_TRUE(doc.CreateMissingLayers());
    doc.MakeEngineLayerCurrent(0);
    const double height = rows / doc.pixelsPerMmY;

    ASSERT_EQ(bench.Manager().CreateOperation(ID_INPUT_DIM_LENGTH_H, 0), 1);
    const BenchRow clicks[] = {Click(20, 60), Click(80, 40), Move(50, 20), Click(50, 20)};
    bench.Run(clicks);
    ASSERT_EQ(doc.RootGroup()->Count(), 1);
    const auto& dim = dynamic_cast<const CKRVDiml&>(*doc.RootGroup()->At(0));
    // What the dimension took from the settings, which the strokes below
    // are worked out from.
    ASSERT_EQ(dim.m_dGap, 1.0);
    ASSERT_EQ(dim.m_dOverrun, 1.0);
    ASSERT_EQ(dim.m_nTerm1, 1);
    ASSERT_EQ(dim.m_nTerm2, 1);
    ASSERT_EQ(dim.m_dTermSize1, 3.0);
    ASSERT_EQ(dim.m_dTermSize2, 3.0);

    const auto dxf = folder.path() / "dim.dxf";
    const auto report = folder.path() / "dim.txt";
    ASSERT_EQ(ExportVectorFile(doc, dxf), 1);
    // Debian's interpreter: the one on PATH may be another without ezdxf.
    const ProcessResult run =
        runProcess({"/usr/bin/python3", TM_DXF_ENTITY_SCRIPT, dxf.string(), report.string()});
    ASSERT_TRUE(run.exitedWith(0));
    std::vector<ReadEntity> read;
    std::ifstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::string field;
        std::istringstream split(line);
        while (std::getline(split, field, '\t'))
            f.push_back(field);
        if (f.size() >= 5 && f[0] == "ENTITY" && f[1] == "MODEL")
            read.push_back({f[2], std::vector<std::string>(f.begin() + 5, f.end())});
    }

    using Segment = std::tuple<double, double, double, double>;
    auto normal = [](double ax, double ay, double bx, double by) {
        auto r = [](double v) { return std::round(v * 1e6) / 1e6; };
        if (std::tie(bx, by) < std::tie(ax, ay))
            std::swap(ax, bx), std::swap(ay, by);
        return Segment{r(ax), r(ay), r(bx), r(by)};
    };
    // The dimension line at y 20; the extension lines from 1 mm off the
    // measured points to 1 mm past the line; open arrows of 3 mm at 10
    // degrees with their tips on the line's ends.
    const double pi = 3.14159265358979323846;
    const double c = 3 * std::cos(pi / 18), s = 3 * std::sin(pi / 18);
    const double y = height - 20;
    const std::multiset<Segment> want = {
        normal(20, y, 80, y),
        normal(20, height - 59, 20, height - 19),
        normal(80, height - 39, 80, height - 19),
        normal(20, y, 20 + c, y - s),
        normal(20, y, 20 + c, y + s),
        normal(80, y, 80 - c, y - s),
        normal(80, y, 80 - c, y + s),
    };
    std::multiset<Segment> got;
    int texts = 0;
    for (const ReadEntity& e : read) {
        if (e.type == "LINE")
            got.insert(normal(e.Num(0), e.Num(1), e.Num(2), e.Num(3)));
        else if (e.type == "MTEXT" || e.type == "TEXT")
            ++texts;
        else
            ADD_FAILURE() << "unexpected " << e.type;
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(texts, 1);
}

} // namespace
