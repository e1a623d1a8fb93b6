// Radius and diameter dimension input on the operation bench: the circle
// picked, the point on it, the dimension point pressed and released; the
// leader drawn out of the circle; step back. Values by hand for a circle
// of radius 20 about (50, 50).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/dimensions/op_in_ann_dim_r.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr uint32_t kLeft = 0x01;

BenchRow Down(double x, double y)
{
    return {.input = BenchInput::LeftDown, .at = Mm(x, y)};
}
BenchRow Up(double x, double y)
{
    return {.input = BenchInput::LeftUp, .at = Mm(x, y)};
}
const BenchRow kRight[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};

void ExpectPoint(tagDVT2D got, tagDVT2D want, const char* what, double tolerance = 1e-6)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

class DimRTest : public ::testing::Test {
protected:
    DimRTest()
    {
        ResetOptionValues();
        setSettingsFolder(settings.path());
        Options().PointMode.on = 0;
        bench = std::make_unique<OperationBench>();
        bench->Manager().UseFactoryTable(DimensionFactoryTable());
        EXPECT_TRUE(doc().AllocLayerTable());
        doc().layerCount = 1;
        doc().Layer(0).visible = 1;
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = {50, 50};
        circle->radius = 20;
        EXPECT_GT(root().AppendEntity(std::move(circle), 1), 0);
    }
    ~DimRTest() override
    {
        bench.reset();
        setSettingsFolder({});
        ResetOptionValues();
    }
    CFsDoc& doc() { return bench->Document(); }
    CKRsVtGrp& root() { return *doc().RootGroup(); }
    VCKOpInAnnDimR& Start(uint32_t command)
    {
        EXPECT_EQ(bench->Manager().CreateOperation(command, 0), 1);
        auto* op = dynamic_cast<VCKOpInAnnDimR*>(bench->Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }

    ScratchFolder settings;
    std::unique_ptr<OperationBench> bench;
};

// The rim at 45° (up and right on the sheet) is (50 + 10√2, 50 − 10√2).
const double kH = 10 * std::sqrt(2.0);

// Radius: the dimension runs from the centre through the rim to the
// dimension point; a dimension point beyond the centre gives kind 11. The
// dimension points lie on the 45° line on the bench's half-millimetre
// pixels.
TEST_F(DimRTest, RadiusFromTheCentreThroughTheRim)
{
    struct Case {
        const char* name;
        tagDVT2D place;
        int kind;
    };
    const Case cases[] = {
        {"outside on the ray", {71, 29}, 10},
        {"inside on the ray", {57, 43}, 10},
        {"beyond the centre", {43, 57}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VCKOpInAnnDimR& op = Start(ID_INPUT_DIM_RADIUS);
        EXPECT_EQ(op.GetTitle(), u"半径寸法");
        EXPECT_EQ(op.GetKeyInPrompt(), u"円、円弧を指定");
        const int32_t before = root().Count();
        Run({Move(70, 50), Down(70, 50), Up(70, 50)});
        ASSERT_EQ(op.GetStep(), 2);
        Run({Move(50 + kH, 50 - kH), Down(50 + kH, 50 - kH), Up(50 + kH, 50 - kH)});
        ASSERT_EQ(op.GetStep(), 3);
        Run({Move(c.place.x, c.place.y), Down(c.place.x, c.place.y)});
        EXPECT_EQ(op.GetStep(), 6);
        Run({Up(c.place.x, c.place.y)});
        ASSERT_EQ(root().Count(), before + 1);
        const auto* dim = dynamic_cast<const CKRVDimr*>(root().At(before));
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->m_nDimStyle, c.kind);
        ExpectPoint(dim->m_ptCentre, {50, 50}, "P0");
        ExpectPoint(dim->m_ptOnCircle, {50 + kH, 50 - kH}, "P1");
        ExpectPoint(dim->m_ptAnchor, c.place, "P2");
        EXPECT_NEAR(dim->GetMeasuredValue(0), 20, 1e-9);
        EXPECT_EQ(op.GetStep(), 0);
    }
}

// Diameter: the line turns with the cursor about the centre until the
// press; its value is twice the radius and its ends are opposite on the
// circle.
TEST_F(DimRTest, DiameterTurnsWithTheCursor)
{
    VCKOpInAnnDimR& op = Start(ID_INPUT_DIM_DIAMETER);
    EXPECT_EQ(op.GetTitle(), u"直径寸法");
    Run({Move(70, 50), Down(70, 50), Up(70, 50)});
    ASSERT_EQ(op.GetStep(), 3);
    Run({Move(50, 90), Move(50 + kH, 50 - kH), Down(50 + kH, 50 - kH), Up(50 + kH, 50 - kH)});
    ASSERT_EQ(root().Count(), 2);
    const auto* dim = dynamic_cast<const CKRVDimd*>(root().At(1));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->m_nDimStyle, 13);
    ExpectPoint(dim->m_ptCentre, {50, 50}, "P0");
    const tagDVT2D p1 = dim->m_ptOnCircle, q = dim->OppositePoint();
    EXPECT_NEAR(std::hypot(p1.x - 50, p1.y - 50), 20, 1e-9);
    // The ends lie on the 45° diameter, one each way.
    EXPECT_NEAR(std::fabs(p1.x - 50), kH, 1e-6);
    EXPECT_NEAR(p1.x - 50, -(p1.y - 50), 1e-6);
    EXPECT_NEAR(p1.x + q.x, 100, 1e-9);
    EXPECT_NEAR(dim->GetMeasuredValue(0), 40, 1e-9);
}

// With the button held after the rim click, dragging away from the circle
// farther than the text box switches to the leader (kind 19); the commit
// writes kind 23.
TEST_F(DimRTest, DragOutOfTheCircleDrawsALeader)
{
    VCKOpInAnnDimR& op = Start(ID_INPUT_DIM_RADIUS);
    Run({Move(70, 50), Down(70, 50), Up(70, 50), Move(50 + kH, 50 - kH), Down(50 + kH, 50 - kH)});
    ASSERT_EQ(op.GetStep(), 3);
    Run({Move(50 + 2 * kH, 50 - 2 * kH, kLeft), Move(50 + 4 * kH, 50 - 4 * kH, kLeft),
         Up(50 + 4 * kH, 50 - 4 * kH)});
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_EQ(root().Count(), 1);
    Run({Down(50 + 4 * kH, 50 - 4 * kH), Up(50 + 4 * kH, 50 - 4 * kH)});
    ASSERT_EQ(root().Count(), 2);
    const auto* dim = dynamic_cast<const CKRVDimr*>(root().At(1));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->m_nDimStyle, 23);
    EXPECT_NEAR(dim->GetMeasuredValue(0), 20, 1e-9);
}

// A click on nothing picks nothing; a right click at step 3 goes back to
// step 2 for the radius and to step 0 for the diameter; undo and redo of a
// placed radius give the saved files before and after it.
TEST_F(DimRTest, StepBackAndUndoRedo)
{
    VCKOpInAnnDimR& radius = Start(ID_INPUT_DIM_RADIUS);
    Run({Down(150, 50), Up(150, 50)});
    EXPECT_EQ(radius.GetStep(), 0);
    Run({Down(70, 50), Up(70, 50), Down(50, 30), Up(50, 30)});
    ASSERT_EQ(radius.GetStep(), 3);
    bench->Run(kRight);
    EXPECT_EQ(radius.GetStep(), 2);

    VCKOpInAnnDimR& diameter = Start(ID_INPUT_DIM_DIAMETER);
    Run({Down(70, 50), Up(70, 50)});
    ASSERT_EQ(diameter.GetStep(), 3);
    bench->Run(kRight);
    EXPECT_EQ(diameter.GetStep(), 0);

    Start(ID_INPUT_DIM_RADIUS);
    const std::vector<uint8_t> before = SavedDocumentBytes(doc(), settings / "before.tm");
    Run({Move(70, 50), Down(70, 50), Up(70, 50), Move(50, 30), Down(50, 30), Up(50, 30),
         Move(50, 10), Down(50, 10), Up(50, 10)});
    ASSERT_EQ(root().Count(), 2);
    EXPECT_EQ(doc().UndoManager().Current()->GetType(), kDimCommitUndo);
    ExpectUndoRedoBytes(doc(), settings / "after.tm", before);
}

} // namespace

namespace {

// Typed points pick the circle, fix the rim point, press and commit.
TEST_F(DimRTest, TypedPointsActAsClicks)
{
    VCKOpInAnnDimR& op = Start(ID_INPUT_DIM_RADIUS);
    Run({{.input = BenchInput::Typed, .text = u"70,-50"}});
    ASSERT_EQ(op.GetStep(), 2);
    Run({{.input = BenchInput::Typed, .text = u"50,-30"}});
    ASSERT_EQ(op.GetStep(), 3);
    Run({{.input = BenchInput::Typed, .text = u"50,-10"}});
    ASSERT_EQ(op.GetStep(), 6);
    Run({{.input = BenchInput::Typed, .text = u"50,-10"}});
    ASSERT_EQ(root().Count(), 2);
    const auto* dim = dynamic_cast<const CKRVDimr*>(root().At(1));
    ASSERT_NE(dim, nullptr);
    ExpectPoint(dim->m_ptOnCircle, {50, 30}, "P1");
    ExpectPoint(dim->m_ptAnchor, {50, 10}, "P2");
    EXPECT_NEAR(dim->GetMeasuredValue(0), 20, 1e-9);
}

} // namespace
