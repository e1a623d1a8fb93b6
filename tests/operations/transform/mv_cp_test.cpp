// The move and copy operations through the bench's view (2 client pixels a
// millimetre, the sheet's top-left at client 0, 50): clicks against
// coordinates worked out by hand, the undo record each leaves, typed input
// that does not read, coincident base points, the Ctrl+arrow nudges, and
// the raster mirror against a naive bit model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_scale.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/cline.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/select/selection_box.h"
#include "operations/transform/op_mv_cp.h"
#include "operations/transform/transform_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/picture_bench.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_bench.h"

namespace {

class MvCpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        Options().PointMode.on = 0;
        bench = std::make_unique<OperationBench>();
        CFsDoc& doc = Doc();
        doc.vectorMode = 1;
        ASSERT_TRUE(doc.AllocLayerTable());
        doc.layerCount = 1;
        doc.Layer(0).visible = 1;
        bench->Manager().UseFactoryTable(TransformFactoryTable());
    }
    void TearDown() override
    {
        bench.reset();
        ResetOptionValues();
    }
    CFsDoc& Doc() { return bench->Document(); }
    CKRsVtGrp& Root() { return *Doc().RootGroup(); }
    CKRVLine* AddLine(tagDVT2D a, tagDVT2D b, bool selected = true)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        CKRVLine* raw = line.get();
        EXPECT_GT(Root().AppendEntity(std::move(line), 1), 0);
        if (selected) {
            EXPECT_EQ(Doc().SelectEntity(Root().Count() - 1), 1);
        }
        return raw;
    }
    const CKRVLine& LineAt(int32_t i) { return static_cast<const CKRVLine&>(*Root().At(i)); }
    VCKOperate& Start(uint32_t command)
    {
        EXPECT_EQ(bench->Manager().CreateOperation(command, 0), 1);
        return *bench->Manager().MainOperation();
    }
    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }
    int32_t RecordType()
    {
        const CKUndoCmd* record = Doc().UndoManager().Current();
        return record ? record->GetType() : -1;
    }
    static void ExpectLine(const CKRVLine& line, tagDVT2D a, tagDVT2D b)
    {
        EXPECT_NEAR(line.start.x, a.x, 1e-9);
        EXPECT_NEAR(line.start.y, a.y, 1e-9);
        EXPECT_NEAR(line.end.x, b.x, 1e-9);
        EXPECT_NEAR(line.end.y, b.y, 1e-9);
    }

    std::unique_ptr<OperationBench> bench;
};

} // namespace

// Base (10, 10), target (30, 10): 20 mm to the right, moved or copied.
TEST_F(MvCpTest, BaseAndTargetMoveOrCopyTheSelection)
{
    for (const uint32_t command : {ID_EDIT_MOVE_NEW, ID_EDIT_COPY_NEW}) {
        SCOPED_TRACE(command);
        Root().Clear();
        Doc().selection.Empty();
        AddLine({20, 20}, {60, 30});
        VCKOperate& op = Start(command);
        EXPECT_EQ(op.GetTitle(), command == ID_EDIT_MOVE_NEW ? u"基点移動" : u"基点コピー");
        EXPECT_EQ(op.GetStatusPrompt(), u"基準点を指定してください。");
        Run({Click(10, 10)});
        ASSERT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetKeyInPrompt(),
                  command == ID_EDIT_MOVE_NEW ? u"移動先点を指定" : u"コピー先点を指定");
        Run({{.input = BenchInput::Move, .at = Mm(25, 12)}});
        Run({Click(30, 10)});
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(bench->Manager().MainOperation(), &op) << "stays installed";
        const bool moves = command == ID_EDIT_MOVE_NEW;
        EXPECT_EQ(RecordType(), moves ? 41 : 43);
        ASSERT_EQ(Root().Count(), moves ? 1 : 2);
        ExpectLine(LineAt(Root().Count() - 1), {40, 20}, {80, 30});
        if (!moves)
            ExpectLine(LineAt(0), {20, 20}, {60, 30});
        EXPECT_EQ(Doc().UndoManager().Undo(), 1);
        ASSERT_EQ(Root().Count(), 1);
        ExpectLine(LineAt(0), {20, 20}, {60, 30});
    }
}

// An empty command line reads as code 1: shown as an input error, not
// taken as a point at either step, and nothing moves.
TEST_F(MvCpTest, AnEmptyCommandLineIsAnInputErrorAndMovesNothing)
{
    AddLine({20, 20}, {60, 30});
    VCKOperate& op = Start(ID_EDIT_MOVE_NEW);
    const BenchRow empty{.input = BenchInput::Typed, .text = u""};
    Run({empty});
    EXPECT_EQ(op.GetStep(), 0);
    Run({Click(10, 10), empty});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(bench->Frame().inputErrors, (std::vector<int>{1, 1}));
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
    ExpectLine(LineAt(0), {20, 20}, {60, 30});
}

// Ctrl+Right three times from step 0: the first press starts at the
// selection box's corner (x0, y1), the next two move the target 1 / zoom
// mm each; the pointer follows the target.
TEST_F(MvCpTest, CtrlArrowsStartAtTheBoxCornerAndNudgeTheTarget)
{
    AddLine({20, 20}, {60, 30});
    VCKOperate& op = Start(ID_EDIT_MOVE_NEW);
    DBox box;
    ASSERT_EQ(GetSelectionBox(Doc(), box, 0), 1);
    const BenchRow right{.input = BenchInput::Key, .command = CMD_CTRL_RIGHT};
    Run({right});
    EXPECT_EQ(op.GetStep(), 1);
    Run({right, right});
    ASSERT_FALSE(bench->Window().warps.empty());
    DcPoint want;
    bench->View().DrawingToDevice({box.minX + 2, box.maxY}, want);
    EXPECT_EQ(bench->Window().warps.back(), want);
    EXPECT_EQ(op.GetStep(), 1);
}

// b1 = (20, 20), b2 = (30, 20), t1 = (50, 50), t2 = (50, 70): scale 2 and
// a quarter turn, so the base segment lands on the target segment. A
// second base point on the first is refused and the step stays.
TEST_F(MvCpTest, TwoPointScaleRefusesCoincidentBasePointsAndLandsOnTheTarget)
{
    AddLine({20, 20}, {30, 20});
    VCKOperate& op = Start(ID_EDIT_MOVE_2P);
    Run({Click(20, 20), Click(20, 20)});
    EXPECT_EQ(op.GetStep(), 1) << "coincident base points refused";
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
    Run({Click(30, 20)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.GetStatusPrompt(), u"移動先点１を指定してください。");
    Run({Click(50, 50), Click(50, 70)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(RecordType(), 41);
    ASSERT_EQ(Root().Count(), 1);
    ExpectLine(LineAt(0), {50, 50}, {50, 70});
}

// Mirror in the horizontal line y = 50: the copy of (20, 20)-(60, 30)
// lies at (20, 80)-(60, 70); a selected construction line is left out.
TEST_F(MvCpTest, HorizontalMirrorCopyAddsTheMirroredSelection)
{
    AddLine({20, 20}, {60, 30});
    auto cline = std::make_unique<CKRVCline>();
    cline->first = {0, 0};
    cline->second = {10, 10};
    ASSERT_GT(Root().AppendEntity(std::move(cline), 1), 0);
    ASSERT_EQ(Doc().SelectEntity(1), 1);
    VCKOperate& op = Start(ID_EDIT_COPY_HMIRROR);
    EXPECT_FALSE(Root().At(1)->IsSelected());
    EXPECT_EQ(op.GetStatusPrompt(), u"対称基準点を指定してください。");
    Run({Click(100, 50)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(RecordType(), 43);
    ASSERT_EQ(Root().Count(), 3);
    ExpectLine(LineAt(0), {20, 20}, {60, 30});
    ExpectLine(LineAt(2), {20, 80}, {60, 70});
}

// Two equal axis points mirror nothing; the operation waits at step 1 for
// another second point.
TEST_F(MvCpTest, TwoPointMirrorWithEqualPointsWaits)
{
    AddLine({20, 20}, {60, 30});
    VCKOperate& op = Start(ID_EDIT_MOVE_2PMIRROR);
    Run({Click(10, 10), Click(10, 10)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
    ExpectLine(LineAt(0), {20, 20}, {60, 30});
    // The axis y = x through (10, 10) and (20, 20) exchanges the coordinates.
    Run({Click(20, 20)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(RecordType(), 41);
    ExpectLine(LineAt(0), {20, 20}, {30, 60});
}

namespace {

constexpr uint32_t kColumns = 1000, kRows = 500;

class MvCpRasterTest : public PictureBenchTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        Options().PointMode.on = 0;
        PictureBenchTest::SetUp();
        fillRect(picture, 100, 100, 300, 105); // a bar
        fillRect(picture, 100, 100, 105, 160); // and its leg
        ASSERT_NO_FATAL_FAILURE(OpenBench(picture, "shape.tif", 1));
        bench->Manager().UseFactoryTable(TransformFactoryTable());
    }
    void SelectShape()
    {
        const gPoint a{90, 90}, b{310, 170};
        ASSERT_EQ(Layer().SelectWindow(&a, &b, 0), 1);
    }
    BitModel Pixels() { return whole(Layer()); }
    // Row y mirrored about pixel row c goes to 2c − y.
    BitModel MirroredRows(double c) const
    {
        BitModel m(kRows, kColumns);
        for (uint32_t y = 0; y < kRows; ++y)
            for (uint32_t x = 0; x < kColumns; ++x)
                if (picture.at(x, y)) {
                    const double to = 2 * c - y;
                    if (to >= 0 && to < kRows)
                        m.at(x, static_cast<uint32_t>(to)) = 1;
                }
        return m;
    }
    static int Differing(const BitModel& a, const BitModel& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.px.size(); ++i)
            n += (a.px[i] != 0) != (b.px[i] != 0);
        return n;
    }

    BitModel picture{kRows, kColumns};
};

} // namespace

// Mirrored in the row of y = 50 mm (pixel row 250): the copy keeps the
// source, the move leaves only the mirrored shape; undo gives the picture
// back.
TEST_F(MvCpRasterTest, HorizontalMirrorFollowsTheBitModel)
{
    struct Case {
        uint32_t command;
        bool copies;
    };
    for (const Case& k : {Case{ID_EDIT_COPY_HMIRROR, true}, Case{ID_EDIT_MOVE_HMIRROR, false}}) {
        SCOPED_TRACE(k.command);
        SelectShape();
        VCKOperate& op = *[&] {
            EXPECT_EQ(bench->Manager().CreateOperation(k.command, 0), 1);
            return bench->Manager().MainOperation();
        }();
        bench->Run(std::vector<BenchRow>{Click(100, 50)});
        EXPECT_EQ(op.GetStep(), 0);
        const CKUndoCmd* record = Doc().UndoManager().Current();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetType(), 58);
        const BitModel mirrored = MirroredRows(250);
        const BitModel want = k.copies ? orModels(picture, mirrored) : mirrored;
        EXPECT_EQ(Differing(Pixels(), want), 0);
        ASSERT_EQ(Doc().UndoManager().Undo(), 1);
        EXPECT_EQ(Differing(Pixels(), picture), 0);
    }
}

// The raster move mirror erases its source before mirroring; when the
// mirror then fails (an axis the interpreter cannot place), the layer is
// put back and no record of the failed change stays.
TEST_F(MvCpRasterTest, AFailedMirrorMoveLosesNoPixels)
{
    SelectShape();
    ASSERT_EQ(bench->Manager().CreateOperation(ID_EDIT_MOVE_HMIRROR, 0), 1);
    VCKOperate& op = *bench->Manager().MainOperation();
    const int32_t records = Doc().UndoManager().RecordCount();
    const tagDVT2D far{10, 1e308}; // infinite in pixels
    EXPECT_EQ(op.OnPoint(0, {}, far, far), 0);
    EXPECT_EQ(Differing(Pixels(), picture), 0);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records);
}

// r1 = (20, 20), r2 = (30, 20), destination (50, 50), the angle point
// straight above it on the screen: r1 goes to (50, 50) and the line turns
// a quarter counter-clockwise as seen about it, its size unchanged.
TEST_F(MvCpTest, FreeAlignTurnsTheReferenceOntoTheDestinationAxis)
{
    AddLine({20, 20}, {30, 20});
    VCKOperate& op = Start(ID_EDIT_MOVE_FREE);
    EXPECT_EQ(op.GetTitle(), u"２点基準合わせ");
    Run({Click(20, 20), Click(30, 20)});
    EXPECT_EQ(op.GetStatusPrompt(), u"移動先点を指定してください。");
    Run({Click(50, 50)});
    EXPECT_EQ(op.GetStatusPrompt(), u"角度点を指定してください。");
    Run({Click(50, 40)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(RecordType(), 41);
    ExpectLine(LineAt(0), {50, 50}, {50, 40});
}

// In vector mode the scale dialog takes one percentage: 50 % and a target
// 10 mm right of the base halve the line about the base and move it 10 mm.
// Cancel returns to step 0 with nothing changed.
TEST_F(MvCpTest, RateScalesByTheDialogsPercentageThenMoves)
{
    AddLine({20, 20}, {60, 20});
    ScriptedDialogHost& host = scriptedDialogHost();
    host.shown.clear();
    host.Queue(DialogKind::InputScale, {{}, kIdCancel});
    host.Queue(DialogKind::InputScale, {{{"xRatio", 50.0}}, kIdOk});
    VCKOperate& op = Start(ID_EDIT_MOVE_RATE);
    EXPECT_EQ(op.GetTitle(), u"倍率拡縮移動");
    Run({Click(20, 20)});
    EXPECT_EQ(op.GetStep(), 0) << "cancelled";
    Run({Click(20, 20)});
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_EQ(host.ShownCount(DialogKind::InputScale), 2u);
    const auto& shown = host.Shown<CDlgInputScale>(DialogKind::InputScale, 1);
    EXPECT_EQ(shown.xRatio, 100) << "opened at 100 %";
    EXPECT_EQ(shown.yRatio, 100);
    EXPECT_EQ(shown.separateXY, 0);
    EXPECT_FALSE(shown.FieldEnabled("yRatio"));
    EXPECT_EQ(shown.XLabel(), u"XY方向");
    Run({Click(30, 20)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(RecordType(), 41);
    ExpectLine(LineAt(0), {30, 20}, {50, 20});
    host.Clear(DialogKind::InputScale);
    host.shown.clear();
}

// The scale dialog's model: separate percentages are kept each in range;
// one percentage gives both.
TEST(InputScaleDialog, OnePercentageGivesBothAndSeparateOnesStayApart)
{
    ScriptedDialogHost host;
    host.Queue(DialogKind::InputScale, {{{"xRatio", 250.0}}, kIdOk});
    CDlgInputScale one(100, 100, 0);
    EXPECT_EQ(host.Show(one), kIdOk);
    EXPECT_EQ(one.xRatio, 250);
    EXPECT_EQ(one.yRatio, 250);
    host.Queue(DialogKind::InputScale, {{{"xRatio", 200.0}, {"yRatio", 0.00001}}, kIdOk});
    host.Queue(DialogKind::InputScale, {{{"yRatio", 30.0}}, kIdOk});
    CDlgInputScale two(100, 100, 1);
    EXPECT_EQ(host.Show(two), kIdOk) << "below the range the dialog stays open";
    EXPECT_EQ(two.xRatio, 200);
    EXPECT_EQ(two.yRatio, 30);
}

// Shift once during the two-point scale shows the ghosts from step 1 on;
// a second press hides them.
TEST_F(MvCpTest, ShiftSwitchesTheGhostsOfTheTwoPointScale)
{
    AddLine({20, 20}, {30, 20});
    VCKOperate& op = Start(ID_EDIT_COPY_2P);
    EXPECT_EQ(op.IsMovePreviewShown(), 0);
    Run({Click(20, 20)});
    EXPECT_EQ(op.IsMovePreviewShown(), 0);
    op.OnShiftKey(16, 1, &bench->View());
    op.OnShiftKey(16, 0, &bench->View());
    EXPECT_EQ(op.IsMovePreviewShown(), 1);
    EXPECT_EQ(op.PreviewCopyCount(), 1);
    op.OnShiftKey(16, 1, &bench->View());
    op.OnShiftKey(16, 0, &bench->View());
    EXPECT_EQ(op.IsMovePreviewShown(), 0);
}
