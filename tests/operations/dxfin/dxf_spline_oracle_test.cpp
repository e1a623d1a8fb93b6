// Splines against ezdxf (Debian's python3-ezdxf, an outside reader of the
// same file, run by /usr/bin/python3 with spline_points.py): read by the
// reader and converted by the append, each curve passes through the points
// ezdxf evaluates at the same parameters, whatever its degree, knots and
// weights.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entities/nurbs.h"
#include "exchange/dxfin/dxf_reader.h"
#include "platform/process.h"
#include "tests/operations/dxfin/fake_dxf_tables.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(DxfSplineOracle, CurvesThroughThePointsEzdxfEvaluates)
{
    ScratchFolder folder;
    const std::filesystem::path file = folder / "splines.dxf", report = folder / "points.txt";
    const ProcessResult run =
        runProcess({"/usr/bin/python3", TM_SPLINE_POINTS_SCRIPT, file.string(), report.string()});
    ASSERT_TRUE(run.exitedWith(0)) << run.message;
    std::vector<std::vector<double>> expected;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::istringstream values(line);
        expected.emplace_back();
        for (double v; values >> v;)
            expected.back().push_back(v);
    }
    DxfInputDatabase db;
    ASSERT_TRUE(db.Read(file)) << db.error();
    ASSERT_EQ(db.EntityCount(), expected.size());
    ASSERT_EQ(expected.size(), 6u);
    FakeDxfTables tables;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        tagDXFSPLINE record;
        ASSERT_TRUE(db.Get(i, record));
        DxfConversion conversion = MakeConversion(tables);
        auto curve = ConvertDxfSpline(record, conversion);
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->degree, record.degree);
        const std::vector<double>& row = expected[i];
        ASSERT_EQ(row.size(), 27u);
        for (size_t k = 0; k < row.size(); k += 3) {
            tagDVT2D point;
            EvaluatePoint(*curve, row[k], FindKnotSpan(*curve, row[k]), point);
            EXPECT_NEAR(point.x, row[k + 1], 1e-9) << "t " << row[k];
            EXPECT_NEAR(point.y, -row[k + 2], 1e-9) << "t " << row[k]; // y down on the sheet
        }
    }
}

} // namespace
