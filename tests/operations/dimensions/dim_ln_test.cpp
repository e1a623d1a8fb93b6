// Linear and ordinate dimension input on the operation bench: clicks,
// moves, typed points and the right button through the view, and the
// dimensions appended checked against definition points and measured
// values worked out by hand (y runs down the sheet).
//
// The bench shows 2 client pixels a millimetre, so whole and half
// millimetres arrive exactly. Typed absolute points count y up from the
// sheet's bottom edge, which on the bench is its top edge: "x,-y" is the
// point (x, y).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/face_names.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/dimensions/op_in_ann_dim_ln.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr uint32_t kCtrl = 0x08;

const BenchRow kRight[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};

void ExpectPoint(tagDVT2D got, tagDVT2D want, const char* what, double tolerance = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

class DimLnTest : public ::testing::Test {
protected:
    DimLnTest()
    {
        ResetOptionValues();
        setSettingsFolder(settings.path());
        Options().PointMode.on = 0; // the clicks as they come
        bench = std::make_unique<OperationBench>();
        bench->Manager().UseFactoryTable(DimensionFactoryTable());
        bench->Frame().optionLists[kDimChainCombo] = 1; // single unless a test says
        EXPECT_TRUE(doc().AllocLayerTable());
        doc().layerCount = 2;
        for (int32_t i = 0; i < 2; ++i)
            doc().Layer(i).visible = 1;
    }
    ~DimLnTest() override
    {
        bench.reset();
        setSettingsFolder({});
        ResetOptionValues();
    }

    CFsDoc& doc() { return bench->Document(); }
    CKRsVtGrp& root() { return *doc().RootGroup(); }
    VCKOpInAnnDimLn& Start(uint32_t command)
    {
        EXPECT_EQ(bench->Manager().CreateOperation(command, 0), 1);
        auto* op = dynamic_cast<VCKOpInAnnDimLn*>(bench->Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }
    const CKRVDiml& Dim(int32_t i)
    {
        const auto* d = dynamic_cast<const CKRVDiml*>(root().At(i));
        EXPECT_NE(d, nullptr);
        return *d;
    }

    ScratchFolder settings;
    std::unique_ptr<OperationBench> bench;
};

// One dimension per command and mouse path, against the feet of the
// measured points on the dimension line and the distance between them.
TEST_F(DimLnTest, EachDirectionPlacesItsDimensionLineThroughThePlacement)
{
    // Aligned: u = (60, −20)/√4000, n = (20, 60)/√4000; the placement
    // (50, 55) lies E = ((50, 55) − (80, 40))·n = √4000·3/40 along n from
    // the second point, which moves the feet by E·n = (1.5, 4.5).
    struct Case {
        const char* name;
        uint32_t command;
        tagDVT2D h, i;
        std::vector<BenchRow> placement;
        tagDVT2D p2, p3;
        double value;
    };
    const Case cases[] = {
        {"horizontal",
         ID_INPUT_DIM_LENGTH_H,
         {20, 60},
         {80, 40},
         {Move(50, 20), Click(50, 20)},
         {20, 20},
         {80, 20},
         60},
        {"horizontal below",
         ID_INPUT_DIM_LENGTH_H,
         {20, 60},
         {80, 40},
         {Move(50, 90), Click(50, 90)},
         {20, 90},
         {80, 90},
         60},
        {"vertical",
         ID_INPUT_DIM_LENGTH_V,
         {20, 60},
         {80, 40},
         {Move(100, 50), Click(100, 50)},
         {100, 60},
         {100, 40},
         20},
        {"automatic above: horizontal",
         ID_INPUT_DIM_LENGTH_F,
         {20, 60},
         {80, 40},
         {Move(50, 20), Click(50, 20)},
         {20, 20},
         {80, 20},
         60},
        {"automatic beside: vertical",
         ID_INPUT_DIM_LENGTH_F,
         {20, 60},
         {80, 40},
         {Move(5, 50), Click(5, 50)},
         {5, 60},
         {5, 40},
         20},
        {"automatic inside: aligned",
         ID_INPUT_DIM_LENGTH_F,
         {20, 60},
         {80, 40},
         {Move(50, 55), Click(50, 55)},
         {21.5, 64.5},
         {81.5, 44.5},
         std::sqrt(4000.0)},
        {"Ctrl holds aligned outside the box",
         ID_INPUT_DIM_LENGTH_F,
         {20, 60},
         {80, 40},
         {Move(50, 55), Move(50, 55 + 40, kCtrl), Click(50, 95)},
         {20 + 1.5 + 12, 60 + 4.5 + 36},
         {80 + 1.5 + 12, 40 + 4.5 + 36},
         std::sqrt(4000.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VCKOpInAnnDimLn& op = Start(c.command);
        const int32_t before = root().Count();
        Run({Click(c.h.x, c.h.y), Click(c.i.x, c.i.y)});
        EXPECT_EQ(op.GetStep(), 5);
        EXPECT_EQ(op.GetKeyInPrompt(), u"寸法線位置を指定");
        Run(c.placement);
        ASSERT_EQ(root().Count(), before + 1);
        const CKRVDiml& d = Dim(before);
        EXPECT_EQ(d.m_nDimStyle, 2);
        ExpectPoint(d.m_ptDef1, c.h, "P0");
        ExpectPoint(d.m_ptDef2, c.i, "P1");
        ExpectPoint(d.m_ptFoot1, c.p2, "P2");
        ExpectPoint(d.m_ptFoot2, c.p3, "P3");
        ExpectPoint(d.m_ptLine1, c.p2, "P4");
        ExpectPoint(d.m_ptLine2, c.p3, "P5");
        ExpectPoint(d.m_ptLineMid, 0.5 * (c.p2 + c.p3), "P10");
        EXPECT_NEAR(d.GetMeasuredValue(0), c.value, 1e-9);
        // The text stands centred over the middle of the dimension line.
        const tagDVT2D centre =
            0.25 * (d.m_ptTextBox[0] + d.m_ptTextBox[1] + d.m_ptTextBox[2] + d.m_ptTextBox[3]);
        const tagDVT2D along = c.p3 - c.p2;
        EXPECT_NEAR((centre.x - d.m_ptLineMid.x) * along.x + (centre.y - d.m_ptLineMid.y) * along.y,
                    0.0, 1e-6);
        EXPECT_EQ(op.GetStep(), 0) << "single mode restarts";
    }
}

// The second point straight below the first measures no horizontal
// distance: the click is ignored. Two points 1e-7 apart in y measured
// along themselves give an exactly horizontal dimension.
TEST_F(DimLnTest, ZeroDistanceIsIgnoredAndNearlyLevelBecomesLevel)
{
    VCKOpInAnnDimLn& op = Start(ID_INPUT_DIM_LENGTH_H);
    Run({Click(40, 60), Click(40, 30)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(root().Count(), 0);

    VCKOpInAnnDimLn& any = Start(ID_INPUT_DIM_LENGTH_F);
    Run({Typed(u"20,-50"), Typed(u"80,-50.0000001"), Move(50, 30, kCtrl), Click(50, 30)});
    ASSERT_EQ(root().Count(), 1);
    const CKRVDiml& d = Dim(0);
    EXPECT_EQ(d.m_ptFoot1.y, d.m_ptFoot2.y);
    EXPECT_EQ(d.m_ptFoot1.y, 30.0);
    EXPECT_EQ(d.GetMeasuredValue(0), 60.0);
    EXPECT_EQ(any.GetStep(), 0);
}

// Continuous mode: the second dimension starts at the first one's second
// point and lies on its dimension line whatever the height of its clicks;
// the chain goes on until a right click abandons it, which leaves the
// committed dimensions alone.
TEST_F(DimLnTest, ContinuousChainStaysOnTheFirstLine)
{
    bench->Frame().optionLists[kDimChainCombo] = 0;
    VCKOpInAnnDimLn& op = Start(ID_INPUT_DIM_LENGTH_H);
    Run({Click(20, 60), Click(60, 50), Move(40, 20), Click(40, 20)});
    ASSERT_EQ(root().Count(), 1);
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_EQ(op.m_committed, 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"測定点２を指定");

    Run({Move(100, 70), Click(100, 70)});
    EXPECT_EQ(op.GetStep(), 11);
    EXPECT_EQ(op.GetKeyInPrompt(), u"配置を確認");
    Run({Move(90, 30), Click(90, 5)});
    ASSERT_EQ(root().Count(), 2);
    EXPECT_EQ(op.GetStep(), 3);

    const CKRVDiml& first = Dim(0);
    const CKRVDiml& second = Dim(1);
    ExpectPoint(first.m_ptFoot1, {20, 20}, "first P2");
    ExpectPoint(first.m_ptFoot2, {60, 20}, "first P3");
    ExpectPoint(second.m_ptDef1, {60, 50}, "second P0");
    ExpectPoint(second.m_ptDef2, {100, 70}, "second P1");
    ExpectPoint(second.m_ptFoot1, {60, 20}, "second P2");
    ExpectPoint(second.m_ptFoot2, {100, 20}, "second P3");
    EXPECT_NEAR(first.GetMeasuredValue(0), 40, 1e-9);
    EXPECT_NEAR(second.GetMeasuredValue(0), 40, 1e-9);
    EXPECT_EQ(first.m_nChainState, 2);
    EXPECT_EQ(second.m_nChainState, 1);
    EXPECT_EQ(op.ChainStart(), 0);

    bench->Run(kRight);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.m_committed, 0);
    EXPECT_EQ(op.ChainLinks(), 0);
    EXPECT_EQ(op.ChainStart(), -1);
    EXPECT_EQ(root().Count(), 2);
}

// An aligned chain keeps its direction u = (0.8, −0.6): the next point
// (100, 10) is measured by its foot on the chain's line, 44 from the
// previous end, not by its distance from it. The first line lies
// E = ((30, 35) − (60, 30))·(0.6, 0.8) = −14 along n from the points.
TEST_F(DimLnTest, AlignedChainKeepsItsDirection)
{
    bench->Frame().optionLists[kDimChainCombo] = 0;
    VCKOpInAnnDimLn& op = Start(ID_INPUT_DIM_LENGTH_F);
    Run({Click(20, 60), Click(60, 30), Move(30, 35), Click(30, 35)});
    ASSERT_EQ(root().Count(), 1);
    ASSERT_EQ(op.GetStep(), 3);
    EXPECT_NEAR(Dim(0).GetMeasuredValue(0), 50, 1e-9);
    Run({Move(100, 10), Click(100, 10), Click(100, 10)});
    ASSERT_EQ(root().Count(), 2);
    const CKRVDiml& second = Dim(1);
    ExpectPoint(second.m_ptDef1, {60, 30}, "P0");
    ExpectPoint(second.m_ptDef2, {100, 10}, "P1");
    ExpectPoint(second.m_ptFoot1, {51.6, 18.8}, "P2");
    ExpectPoint(second.m_ptFoot2, {86.8, -7.6}, "P3");
    EXPECT_NEAR(second.GetMeasuredValue(0), 44, 1e-9);
}

// Ordinate dimensions from one origin: the first (kind 3) shows the
// origin mark when asked, the following ones (kind 4) measure from the
// same origin foot with no start terminator.
TEST_F(DimLnTest, OrdinateChainMeasuresFromOneOrigin)
{
    bench->Frame().optionLists[kDimDirectionCombo] = 1; // horizontal
    bench->Frame().optionLists[kDimOriginCombo] = 1;    // origin shown
    VCKOpInAnnDimLn& op = Start(ID_INPUT_DIM_RUN);
    EXPECT_EQ(op.GetTitle(), u"累進寸法");
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 111, 108}));
    Run({Click(20, 60), Click(50, 40), Move(50, 20), Click(50, 20)});
    ASSERT_EQ(root().Count(), 1);
    EXPECT_EQ(op.GetStep(), 3) << "the ordinate input always goes on";
    Run({Click(90, 70), Click(90, 70), Click(130, 45), Click(130, 45)});
    ASSERT_EQ(root().Count(), 3);

    const double values[] = {30, 70, 110};
    const double ends[] = {50, 90, 130};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CKRVDiml& d = Dim(i);
        EXPECT_EQ(d.m_nDimStyle, i == 0 ? 3 : 4);
        ExpectPoint(d.m_ptOrigin, {20, 20}, "P11, the origin's foot");
        ExpectPoint(d.m_ptFoot2, {ends[i], 20}, "P3");
        EXPECT_NEAR(d.GetMeasuredValue(0), values[i], 1e-9);
        EXPECT_TRUE(d.m_bDimFlags & kDimTermDir);
    }
    EXPECT_EQ(Dim(0).m_nTerm1, 3);
    EXPECT_TRUE(Dim(0).m_bDimFlags & kDimExtLine1);
    EXPECT_EQ(Dim(1).m_nTerm1, 0);
    EXPECT_EQ(Dim(2).m_nTerm1, 0);

    // Another direction restarts the input.
    bench->Frame().optionLists[kDimDirectionCombo] = 2;
    (void)op.OnOptionCommand(kDimDirectionCombo);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.m_committed, 0);
    EXPECT_EQ(op.OptionIndex(), 2);
}

// Right clicks go back to the step each placement step was entered from.
TEST_F(DimLnTest, StepBackReturnsToTheStepThePlacementCameFrom)
{
    VCKOpInAnnDimLn& op = Start(ID_INPUT_DIM_LENGTH_H);
    Run({Click(20, 60), Click(80, 40)});
    ASSERT_EQ(op.GetStep(), 5);
    bench->Run(kRight);
    EXPECT_EQ(op.GetStep(), 2);
    Run({Click(70, 40), Move(50, 20), Click(50, 20)});
    ASSERT_EQ(root().Count(), 1);
    EXPECT_NEAR(Dim(0).GetMeasuredValue(0), 50, 1e-9);
    Run({Click(20, 60)});
    EXPECT_EQ(op.GetStep(), 2);
    bench->Run(kRight);
    EXPECT_EQ(op.GetStep(), 0);
}

// Undo and redo of a placed dimension give the saved files before and
// after it.
TEST_F(DimLnTest, UndoAndRedoAreByteIdentical)
{
    VCKOpInAnnDimLn& op = Start(ID_INPUT_DIM_LENGTH_V);
    (void)op;
    const std::vector<uint8_t> before = SavedDocumentBytes(doc(), settings / "before.tm");
    const int32_t records = doc().UndoManager().RecordCount();
    Run({Click(20, 60), Click(80, 40), Move(100, 50), Click(100, 50)});
    ASSERT_EQ(root().Count(), 1);
    EXPECT_EQ(doc().UndoManager().RecordCount(), records + 1);
    EXPECT_EQ(doc().UndoManager().Current()->GetType(), kDimCommitUndo);
    EXPECT_EQ(doc().IsModified(), 1);
    ExpectUndoRedoBytes(doc(), settings / "after.tm", before);
}

} // namespace

namespace {

// With automatic reversal on, a value text wider than the dimension line
// less twice the arrow's reach (cos 10° · 3 mm at each end) turns the
// terminators outward (flag 0x08 cleared); a roomy line or the option off
// keeps them inside.
TEST_F(DimLnTest, CrowdedTextTurnsTheTerminatorsOutward)
{
    struct Case {
        const char* name;
        double secondX;
        uint8_t autoReverse;
        bool inside;
    };
    const Case cases[] = {
        {"4 mm, automatic", 24, 1, false},
        {"60 mm, automatic", 80, 1, true},
        {"4 mm, option off", 24, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options().DimComm.autoReverseTerms = c.autoReverse;
        Start(ID_INPUT_DIM_LENGTH_H);
        const int32_t before = root().Count();
        Run({Click(20, 60), Click(c.secondX, 60), Move(22, 30), Click(22, 30)});
        ASSERT_EQ(root().Count(), before + 1);
        const CKRVDiml& d = Dim(before);
        const double width = std::hypot(d.m_ptTextBox[1].x - d.m_ptTextBox[0].x,
                                        d.m_ptTextBox[1].y - d.m_ptTextBox[0].y);
        ASSERT_GT(width, 0.0);
        const double room = (c.secondX - 20) - 2 * 3 * std::cos(3.14159265358979323846 / 18);
        ASSERT_EQ(width > room, c.secondX == 24) << "the cases straddle the rule";
        EXPECT_EQ((d.m_bDimFlags & kDimTermDir) != 0, c.inside);
    }
}

// A user text that holds the previous dimension's value shows the new
// value in its place when a chained dimension is built.
TEST_F(DimLnTest, OverrideTextFollowsTheChainedValue)
{
    bench->Frame().optionLists[kDimChainCombo] = 0;
    VCKOpInAnnDimLn& op = Start(ID_INPUT_DIM_LENGTH_H);
    Run({Click(20, 60), Click(60, 50), Move(40, 20), Click(40, 20)});
    ASSERT_EQ(root().Count(), 1);
    ASSERT_EQ(Dim(0).m_strText, u"40.000"); // three decimals by default
    const std::u16string mine = u"約40.000mm";
    op.SetTextOverride(&mine);
    Run({Move(85, 70), Click(85, 70)});
    ASSERT_EQ(op.GetStep(), 11);
    ASSERT_TRUE(op.TextOverride().has_value());
    EXPECT_EQ(*op.TextOverride(), u"約25.000mm");
    Run({Click(85, 70)});
    ASSERT_EQ(root().Count(), 2);
    EXPECT_NEAR(Dim(1).GetMeasuredValue(0), 25, 1e-9);
    EXPECT_EQ(Dim(1).m_strText, u"約25.000mm");
}

// The text part of a new dimension comes from the dimension text
// settings; a face the face-name list does not hold gives face 0.
TEST_F(DimLnTest, TextSettingsGiveTheTextPart)
{
    const FaceNameList saved = FontNameList;
    FontNameList.names = {u"First", u"Second"};
    FontNameList.flags = {1, 1};
    Options().DimText.height = 4;
    Options().DimText.width = 3;
    Options().DimText.bold = 2;
    Options().DimText.italic = 1;
    Options().DimText.clip = 2;
    struct Case {
        const char16_t* face;
        int32_t index;
    };
    for (const Case& c : {Case{u"second", 1}, Case{u"Unknown", 0}}) {
        Options().DimText.fontFace = c.face;
        Start(ID_INPUT_DIM_LENGTH_H);
        const int32_t before = root().Count();
        Run({Click(20, 60), Click(80, 60), Move(50, 30), Click(50, 30)});
        ASSERT_EQ(root().Count(), before + 1);
        const CKRVDiml& d = Dim(before);
        EXPECT_EQ(d.m_nFontIndex, c.index);
        EXPECT_EQ(d.m_dHeight, 4.0);
        EXPECT_EQ(d.m_dWidth, 4.0) << "committed with a square cell";
        EXPECT_EQ(d.m_bFontFlags & 0x07, 0x01 | 0x04);
    }
    FontNameList = saved;
}

} // namespace

namespace {

// Along a reference line: the ordinate input first takes a line, then
// measures along it. The line runs along r = (2, −1)/√5, so two points 30
// apart in x measure 60/√5 along it and 30/√5 across it.
TEST_F(DimLnTest, ReferenceLineGivesTheMeasuringDirection)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = {20, 80};
    line->end = {120, 30};
    ASSERT_GT(root().AppendEntity(std::move(line), 1), 0);
    struct Case {
        const char* name;
        int32_t option;
        double value;
    };
    const Case cases[] = {
        {"parallel", 4, 60 / std::sqrt(5.0)},
        {"perpendicular", 5, 30 / std::sqrt(5.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench->Frame().optionLists[kDimDirectionCombo] = c.option;
        VCKOpInAnnDimLn& op = Start(ID_INPUT_DIM_RUN);
        const int32_t before = root().Count();
        EXPECT_EQ(op.GetKeyInPrompt(), u"直線を指定");
        Run({Click(150, 90)});
        EXPECT_EQ(op.GetStep(), 0) << "nothing near";
        Run({Click(70, 55)});
        EXPECT_EQ(op.GetStep(), 1);
        Run({Click(30, 70), Click(60, 70), Move(40, 20), Click(40, 20)});
        ASSERT_EQ(root().Count(), before + 1);
        const CKRVDiml& d = Dim(before);
        EXPECT_EQ(d.m_nDimStyle, 3);
        EXPECT_NEAR(d.GetMeasuredValue(0), c.value, 1e-9);
    }
}

} // namespace
