// The grid input through the view: each click stores where a grid point
// lies on the scan and its survey coordinates, worked out by hand through
// the rotated, flipped frame; the view zooms from point to point; the
// point dialog ends the input and the active layer's raster is corrected
// under one undo step, read back through libtiff.
//
// Scale 1/1000 with a 20 m grid: a grid cell is 20 mm on the sheet. The
// frame has its origin at (10, 90) mm, a quarter turn and the flip, and
// origin offsets 1000 and 2000 m: a sheet point p lies in the frame at
// x = (p.y − 90), y = (p.x − 10), which at 1/1000 are metres.
#include <gtest/gtest.h>

#include <memory>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "operations/survey/op_measure_sur.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"
#include "tests/operations/survey/survey_fixture.h"

namespace {

GridPoint Point(int32_t number, tagDVT2D target, int32_t enabled = 1)
{
    GridPoint p;
    p.number = number;
    p.target = target;
    p.enabled = enabled;
    return p;
}

class GridInputTest : public SurveyTest {
protected:
    void SetUp() override
    {
        SurveyTest::SetUp();
        values.numerator = 1;
        values.denominator = 1000;
        values.offsetX = 1000;
        values.offsetY = 2000;
        values.originX = 10;
        values.originY = 90;
        values.rotation = kPi / 2;
        values.flip = 1;
        StoreCoordinateValues(Doc(), values);
        Doc().survey.gridX = Doc().survey.gridY = 20;
        // Point 3 is left out of the correction.
        Doc().gridPoints = {Point(1, {40, 30}), Point(2, {80, 30}), Point(3, {120, 30}, 0),
                            Point(4, {80, 70})};
        Doc().gridCorrection = 1;
        Frame().lastCommand = ID_MODIFY_WARPING2;
    }
    VCKOpMeasureSur& Start()
    {
        auto op = std::make_unique<VCKOpMeasureSur>(&bench->View(), VCKOpMeasureSur::kGridInput,
                                                    VCKOpMeasureSur::kNone, values,
                                                    PlaceOf(bench->View()));
        VCKOpMeasureSur* raw = op.get();
        EXPECT_EQ(bench->Install(std::move(op), ID_MODIFY_WARPING2), 1);
        return *raw;
    }
    void ExpectView(double zoom, double cx, double cy)
    {
        EXPECT_NEAR(bench->View().zoom, zoom, 1e-9);
        EXPECT_NEAR(bench->View().centerX, cx, 1e-9);
        EXPECT_NEAR(bench->View().centerY, cy, 1e-9);
    }
    // The three points in use clicked where the table puts them.
    void EnterAll() { Run({Click(42.5, 31.5), Click(81.5, 28.5), Click(78.5, 72.5)}); }
    CKUndoMgr& Undo() { return Doc().UndoManager(); }

    CoordinateValues values;
};

TEST_F(GridInputTest, EachClickStoresThePointAndZoomsToTheNext)
{
    VCKOpMeasureSur& op = Start();
    EXPECT_TRUE(op.GridInput());
    ASSERT_EQ(op.Working().size(), 3u);
    EXPECT_EQ(op.Working()[2].number, 4);
    EXPECT_EQ(op.GetTitle(), u"方眼補正");
    EXPECT_EQ(op.GetKeyInPrompt(), u"No.1を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"No.1を指定");
    // Half a cell (10 mm) about (40, 30) on the 200 × 100 mm sheet.
    ExpectView(5, 0.2, 0.3);
    EXPECT_DOUBLE_EQ(op.StoredZoom(), 5);

    struct Case {
        tagDVT2D click;
        int32_t surveyX, surveyY;
        double cx, cy; // the view's centre afterwards
        const char16_t* prompt;
    };
    const Case cases[] = {
        // frame (−58.5, 32.5) m: truncated −58, 32
        {{42.5, 31.5}, 942, 2032, 0.4, 0.3, u"No.2を指定"},
        // frame (−61.5, 71.5)
        {{81.5, 28.5}, 939, 2071, 0.4, 0.7, u"No.4を指定"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        Run({Click(c.click.x, c.click.y)});
        const GridPoint& entry = op.Working()[i];
        EXPECT_NEAR(entry.entered.x, c.click.x, 0.06);
        EXPECT_NEAR(entry.entered.y, c.click.y, 0.06);
        EXPECT_EQ(entry.surveyX, c.surveyX);
        EXPECT_EQ(entry.surveyY, c.surveyY);
        EXPECT_EQ(entry.done, 1);
        EXPECT_EQ(op.Current(), i + 1);
        EXPECT_EQ(op.GetKeyInPrompt(), c.prompt);
        ExpectView(5, c.cx, c.cy);
        // The document's own way back from survey metres lands within the
        // metre the truncation dropped.
        tagDVT2D back{};
        Doc().SurveyToDrawing({double(entry.surveyX), double(entry.surveyY)}, back);
        EXPECT_LT(std::abs(back.x - entry.entered.x), 1.0);
        EXPECT_LT(std::abs(back.y - entry.entered.y), 1.0);
    }
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::WarpingGraph), 0u);
}

TEST_F(GridInputTest, PointDialogCancelledLeavesTheLastPointOpen)
{
    VCKOpMeasureSur& op = Start();
    const BitModel before = saved(Layer());
    EnterAll();
    // The view back where the command began, the points in the document.
    ExpectView(1, 0.5, 0.5);
    ASSERT_EQ(Dialogs().ShownCount(DialogKind::WarpingGraph), 1u);
    const auto& shown = Dialogs().Shown<CDlgWarpingGraph>(DialogKind::WarpingGraph);
    ASSERT_EQ(shown.points.size(), 4u);
    EXPECT_EQ(shown.points[0].surveyX, 942);
    EXPECT_EQ(shown.points[3].surveyX, 983); // frame (−17.5, 68.5)
    EXPECT_EQ(shown.points[3].surveyY, 2068);
    EXPECT_EQ(shown.points[3].done, 1);
    EXPECT_EQ(shown.points[2].done, 0) << "left out";
    EXPECT_EQ(Doc().gridPoints[3].surveyY, 2068);
    // Cancelled: point 4 again, nothing corrected.
    EXPECT_EQ(op.Current(), 2u);
    EXPECT_EQ(op.GetKeyInPrompt(), u"No.4を指定");
    EXPECT_TRUE(op.GridInput());
    EXPECT_TRUE(saved(Layer()) == before);
    EXPECT_EQ(Undo().Current(), nullptr) << "no undo step";

    // Entered again and confirmed: the correction, one undo step.
    Answer(DialogKind::WarpingGraph, {});
    Run({Click(78.5, 72.5)});
    EXPECT_FALSE(op.GridInput());
    EXPECT_EQ(Doc().gridCorrection, 0);
    EXPECT_EQ(Frame().posted, std::vector<uint32_t>{CMD_SELECT});
    const BitModel corrected = saved(Layer());
    EXPECT_FALSE(corrected == before);
    ASSERT_NE(Undo().Current(), nullptr);
    EXPECT_EQ(Undo().Current()->GetType(), 60);
    EXPECT_FALSE(Layer().hasSelection);
    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_TRUE(saved(Layer()) == before) << "undone";
    ASSERT_NE(Undo().Redo(), 0);
    EXPECT_TRUE(saved(Layer()) == corrected) << "redone";
}

TEST_F(GridInputTest, CorrectionMovesTheEnteredPointsOntoTheGrid)
{
    // A 3 × 3 pixel mark where each point is found on the scan, nothing
    // else (5 pixels a millimetre).
    BitModel marks(kRows, kColumns);
    const tagDVT2D found[] = {{42.5, 31.5}, {81.5, 28.5}, {78.5, 72.5}};
    const tagDVT2D target[] = {{40, 30}, {80, 30}, {80, 70}};
    for (const tagDVT2D& p : found) {
        const auto x = uint32_t(p.x * kPpm), y = uint32_t(p.y * kPpm);
        fillRect(marks, x - 1, y - 1, x + 1, y + 1);
    }
    loadModel(Layer(), marks, "marks.tif");
    Layer().blank = 0;
    Start();
    Answer(DialogKind::WarpingGraph, {});
    EnterAll();
    const BitModel after = saved(Layer());
    const auto blackNear = [&](tagDVT2D p) {
        const auto x = int(p.x * kPpm), y = int(p.y * kPpm);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (after.at(uint32_t(x + dx), uint32_t(y + dy)))
                    return true;
        return false;
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(blackNear(target[i])) << "the mark on its grid point";
        EXPECT_FALSE(blackNear(found[i])) << "and gone from where it was";
    }
}

TEST_F(GridInputTest, BlankLayerIsNotWarpedButTheStepIsKept)
{
    Start();
    const BitModel before = saved(Layer());
    Layer().blank = 1;
    Answer(DialogKind::WarpingGraph, {});
    EnterAll();
    EXPECT_TRUE(saved(Layer()) == before);
    ASSERT_NE(Undo().Current(), nullptr);
    EXPECT_EQ(Undo().Current()->GetType(), 60);
}

TEST_F(GridInputTest, StepBackGoesToThePreviousPointThenToThePointDialog)
{
    for (GridPoint& p : Doc().gridPoints)
        p.done = 1;
    VCKOpMeasureSur& op = Start();
    Run({Click(42.5, 31.5)});
    ExpectView(5, 0.4, 0.3);
    Run(RightClick());
    EXPECT_EQ(op.Current(), 0u);
    ExpectView(5, 0.2, 0.3);
    // At the first point: the point dialog with every point not done.
    Answer(DialogKind::WarpingGraph, {});
    Run(RightClick());
    ASSERT_EQ(Dialogs().ShownCount(DialogKind::WarpingGraph), 1u);
    for (const GridPoint& p : Dialogs().Shown<CDlgWarpingGraph>(DialogKind::WarpingGraph).points)
        EXPECT_EQ(p.done, 0);
    EXPECT_TRUE(op.GridInput());
    EXPECT_EQ(op.Current(), 0u);
    EXPECT_EQ(op.GetKeyInPrompt(), u"No.1を指定");
    // Cancelled there: the spacing dialog, then "座標管理"; both cancelled
    // hand back to selection.
    Run(RightClick());
    EXPECT_EQ(ShownKinds(),
              (std::vector<DialogKind>{DialogKind::WarpingGraph, DialogKind::WarpingGraph,
                                       DialogKind::Distance, DialogKind::SetMeasure2}));
    EXPECT_FALSE(op.GridInput());
    EXPECT_EQ(Frame().posted, std::vector<uint32_t>{CMD_SELECT});
}

} // namespace
