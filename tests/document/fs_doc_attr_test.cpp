// Align, line type, pen and radius: positions against hand-computed
// shifts, the dialogs' values against the width table and the display
// conversion worked out by hand, and undo and redo back to byte-identical
// saved documents.
#include "tests/document/undo_support.h"

#include "dialogs/model/dlg_chx_ltype.h"
#include "dialogs/model/dlg_chx_r.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/support/box_index_check.h"

#include <string>

namespace {

class FsDocAttr : public UndoTest {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;

    void SetUp() override
    {
        UndoTest::SetUp();
        ResetOptionValues();
        previousUi = installUiServices(&messages);
        SetActiveDocument(doc.get());
        doc->vectorMode = 1;
        root().header.version = stamp::kCurrent; // the drawing order goes to the file
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        installUiServices(previousUi);
        ResetOptionValues();
        UndoTest::TearDown();
    }
    void expectUndoRedo(const std::vector<uint8_t>& savedBefore)
    {
        const std::vector<uint8_t> after = SavedBytes();
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_TRUE(SavedBytes() == savedBefore) << "saved after undo";
        ASSERT_EQ(undo().Redo(), 1);
        EXPECT_TRUE(SavedBytes() == after) << "saved after redo";
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_TRUE(SavedBytes() == savedBefore) << "saved after undo again";
        ASSERT_EQ(undo().Redo(), 1);
        EXPECT_TRUE(SavedBytes() == after) << "saved after redo again";
    }
    void groupOf(std::initializer_list<int32_t> indices)
    {
        doc->ClearSelection(0);
        for (int32_t i : indices)
            select(i);
        ASSERT_EQ(root().GroupSelected(doc->selection), 1);
    }
    tagDVT2D startOf(int32_t i) { return static_cast<const CKRVLine&>(*root().At(i)).start; }
    std::pair<int32_t, int32_t> attrOf(int32_t i)
    {
        int32_t type = -1, width = -1;
        (void)root().At(i)->GetLineAttr(type, width);
        return {type, width};
    }
    CKRVLine* styledLine(double x, int32_t type, int32_t width)
    {
        CKRVLine* l = addLine(x, 0.5, x + 0.5, 1);
        l->lineType = type;
        l->widthClass = width;
        return l;
    }
};

struct Shift {
    uint32_t command;
    double dx1, dy1; // the first moved item
    double dx2, dy2; // the second
};

// The display conversion at 200 dpi.
DisplayConversion at(int32_t unit, double ratio)
{
    DisplayConversion c;
    c.unit = unit;
    c.ratio = ratio;
    return c;
}

} // namespace

// R (1,1)-(3,2) is the reference; the single line S (4,3)-(5,5) and the
// group G of (0.5,2.5)-(1.5,3) and (2,3.5)-(2.5,4) (box 0.5…2.5 × 2.5…4)
// align on it. Sheet y grows downwards: top is the smaller y.
TEST_F(FsDocAttr, AlignOnASingleEntityMovesEntitiesAndGroupsWhole)
{
    addLine(1, 1, 3, 2);       // 0 R
    addLine(4, 3, 5, 5);       // 1 S
    addLine(0.5, 2.5, 1.5, 3); // 2 G head
    addLine(2, 3.5, 2.5, 4);   // 3 G member
    groupOf({2, 3});
    const Shift shifts[] = {
        {ID_MODIFY_ALIGN_LEFT, 0.5, 0, -3, 0},       {ID_MODIFY_ALIGN_CENTER, 0.5, 0, -2.5, 0},
        {ID_MODIFY_ALIGN_RIGHT, 0.5, 0, -2, 0},      {ID_MODIFY_ALIGN_TOP, 0, -1.5, 0, -2},
        {ID_MODIFY_ALIGN_MIDDLE, 0, -1.75, 0, -2.5}, {ID_MODIFY_ALIGN_BOTTOM, 0, -2, 0, -3},
    };
    const std::vector<uint8_t> before = SavedBytes();
    for (const Shift& s : shifts) {
        SCOPED_TRACE(s.command);
        // Selection order R, G, S.
        for (int32_t i : {0, 2, 3, 1})
            select(i);
        doc->AlignSelected(s.command);
        EXPECT_EQ(startOf(0).x, 1);
        EXPECT_EQ(startOf(0).y, 1);
        EXPECT_EQ(startOf(2).x, 0.5 + s.dx1);
        EXPECT_EQ(startOf(2).y, 2.5 + s.dy1);
        EXPECT_EQ(startOf(3).x, 2 + s.dx1);
        EXPECT_EQ(startOf(3).y, 3.5 + s.dy1);
        EXPECT_EQ(startOf(1).x, 4 + s.dx2);
        EXPECT_EQ(startOf(1).y, 3 + s.dy2);
        EXPECT_EQ(frame.lastCommand, s.command);
        EXPECT_EQ(selectedCount(), 0);
        EXPECT_EQ(doc->selection.total, 0);
        expectUndoRedo(before);
        ASSERT_EQ(undo().Undo(), 1);
    }
}

// Aligning names the entities it moves, and its undo and redo trade them
// in place, so that the box index moves their places alone: what each
// window finds after the align, its undo and its redo is what the boxes
// touch, from the index built before the align.
TEST_F(FsDocAttr, TheBoxIndexFollowsTheAlignedEntitiesThroughUndoAndRedo)
{
    addLine(100, 60, 120, 80);   // aligned on the reference
    addLine(10, 10, 30, 20);     // the reference, selected first
    addLine(150, 100, 160, 110); // not selected
    ExpectIndexFindsWhatBoxesTouch(root(), "before");
    for (int32_t i : {1, 0})
        select(i);
    const uint64_t builds = root().DrawIndexBuilds();
    doc->AlignSelected(ID_MODIFY_ALIGN_LEFT);
    ASSERT_EQ(startOf(0).x, 10);
    ExpectIndexFindsWhatBoxesTouch(root(), "aligned");
    ASSERT_EQ(undo().Undo(), 1);
    ExpectIndexFindsWhatBoxesTouch(root(), "undone");
    ASSERT_EQ(undo().Redo(), 1);
    ExpectIndexFindsWhatBoxesTouch(root(), "redone");
    EXPECT_EQ(root().DrawIndexBuilds(), builds) << "the places moved without a build";
}

// The group G is the reference; the group H of R and S (box 1…5 × 1…5,
// centre (3, 3)) moves as a whole.
TEST_F(FsDocAttr, AlignOnAGroupMovesOtherGroupsWhole)
{
    addLine(0.5, 2.5, 1.5, 3); // G
    addLine(2, 3.5, 2.5, 4);
    addLine(1, 1, 3, 2); // R
    addLine(4, 3, 5, 5); // S
    groupOf({0, 1});     // R, S, G, G
    groupOf({0, 1});     // G, G, R, S
    ASSERT_EQ(startOf(0).x, 0.5);
    const Shift shifts[] = {
        {ID_MODIFY_ALIGN_LEFT, -0.5, 0, 0, 0},   {ID_MODIFY_ALIGN_CENTER, -1.5, 0, 0, 0},
        {ID_MODIFY_ALIGN_RIGHT, -2.5, 0, 0, 0},  {ID_MODIFY_ALIGN_TOP, 0, 1.5, 0, 0},
        {ID_MODIFY_ALIGN_MIDDLE, 0, 0.25, 0, 0}, {ID_MODIFY_ALIGN_BOTTOM, 0, -1, 0, 0},
    };
    for (const Shift& s : shifts) {
        SCOPED_TRACE(s.command);
        for (int32_t i : {0, 1, 2, 3})
            select(i);
        doc->AlignSelected(s.command);
        EXPECT_EQ(startOf(0).x, 0.5);
        EXPECT_EQ(startOf(1).x, 2);
        EXPECT_EQ(startOf(2).x, 1 + s.dx1);
        EXPECT_EQ(startOf(2).y, 1 + s.dy1);
        EXPECT_EQ(startOf(3).x, 4 + s.dx1);
        EXPECT_EQ(startOf(3).y, 3 + s.dy1);
        ASSERT_EQ(undo().Undo(), 1);
    }
}

// One item alone: nothing moves, but a record still opens and closes and
// the selection goes.
TEST_F(FsDocAttr, AlignWithOneEntityChangesNothing)
{
    addLine(1, 1, 3, 2);
    select(0);
    const int32_t records = undo().RecordCount();
    doc->AlignSelected(ID_MODIFY_ALIGN_RIGHT);
    EXPECT_EQ(undo().RecordCount(), records + 1);
    EXPECT_EQ(startOf(0).x, 1);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(doc->IsModified(), 0);
    EXPECT_EQ(frame.lastCommand, uint32_t(ID_MODIFY_ALIGN_RIGHT));
}

// The class list: the class's width, the upper limit of the class below as
// minimum, its own limit as maximum — 10000 for the largest class once
// chosen, its stored limit on opening.
TEST_F(FsDocAttr, LineTypeDialogShowsTheClassLimits)
{
    LineWidthTable widths;
    InitLineWidthTable(widths);
    for (int i = 0; i < 15; ++i)
        widths.thresholds[i] = 0.1 * (i + 1);
    widths.thresholds[15] = 0; // none stored
    const LineTypeTable types;
    CDlgChxLtype opened(2, 15, widths, types, 0);
    EXPECT_EQ(opened.lineTypeNumber, 3);
    EXPECT_EQ(opened.width, 8.0);
    EXPECT_EQ(opened.maximum, 0.0);
    EXPECT_EQ(opened.minimum, widths.thresholds[14]);
    EXPECT_EQ(opened.WidthLabel(), u"線幅値(mm)");

    const struct {
        int32_t chosen;
        double width, minimum, maximum;
    } cases[] = {
        {0, 0.15, 0, widths.thresholds[0]},
        {3, 0.75, widths.thresholds[2], widths.thresholds[3]},
        {14, 7, widths.thresholds[13], widths.thresholds[14]},
        {15, 8, widths.thresholds[14], 10000},
    };
    CDlgChxLtype dialog(0, 0, widths, types, 3);
    EXPECT_EQ(dialog.MaximumLabel(), u"最大値(inch)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialog.OnWidthClassChanged(c.chosen);
        EXPECT_EQ(dialog.widthClass, c.chosen);
        EXPECT_EQ(dialog.width, c.width);
        EXPECT_EQ(dialog.minimum, c.minimum);
        EXPECT_EQ(dialog.maximum, c.maximum);
    }
    dialog.OnLineTypeChanged(4);
    EXPECT_EQ(dialog.lineTypeNumber, 5);
    EXPECT_EQ(CDlgChxLtype::WidthClassText(7), u"07");
}

// OK without a change: a mixed selection takes the values shown, a
// uniform one is left alone without a record.
TEST_F(FsDocAttr, LineTypeChangeAppliesToMixedSelections)
{
    styledLine(0.5, 0, 1); // 0
    styledLine(1.5, 2, 4); // 1
    styledLine(2.5, 0, 1); // 2
    addCline(0, 3, 5, 3);  // 3: no line attribute
    select(0);
    select(2);
    select(3);
    EXPECT_TRUE(doc->OnUpdateLineTypeChange().enabled);
    int32_t records = undo().RecordCount();
    dialogs.Queue(DialogKind::LineTypeChange, {{}, kIdOk});
    doc->OnLineTypeChange();
    ASSERT_EQ(dialogs.ShownCount(DialogKind::LineTypeChange), 1u);
    EXPECT_EQ(dialogs.Loaded(DialogKind::LineTypeChange).back().at("widthClass"), FieldValue(1.0));
    EXPECT_EQ(undo().RecordCount(), records) << "uniform selection, nothing changed";
    EXPECT_EQ(doc->IsModified(), 0);

    select(1);
    const std::vector<uint8_t> before = SavedBytes();
    for (int32_t i : {0, 1, 2, 3})
        select(i);
    records = undo().RecordCount();
    dialogs.Queue(DialogKind::LineTypeChange, {{}, kIdOk});
    doc->OnLineTypeChange();
    EXPECT_EQ(undo().RecordCount(), records + 1);
    for (int32_t i : {0, 1, 2})
        EXPECT_EQ(attrOf(i), (std::pair<int32_t, int32_t>{0, 1})) << i;
    EXPECT_NE(doc->IsModified(), 0);
    expectUndoRedo(before);

    // Cancel changes nothing; a choice is given to every carrier.
    ASSERT_EQ(undo().Undo(), 1);
    for (int32_t i : {0, 1, 2})
        select(i);
    records = undo().RecordCount();
    dialogs.Queue(DialogKind::LineTypeChange, {{{"lineType", 3.0}}, kIdCancel});
    doc->OnLineTypeChange();
    EXPECT_EQ(undo().RecordCount(), records);
    EXPECT_EQ(attrOf(1), (std::pair<int32_t, int32_t>{2, 4}));
    const std::vector<uint8_t> mixed = SavedBytes();
    for (int32_t i : {0, 1, 2})
        select(i);
    dialogs.Queue(DialogKind::LineTypeChange, {{{"lineType", 3.0}, {"widthClass", 5.0}}, kIdOk});
    doc->OnLineTypeChange();
    for (int32_t i : {0, 1, 2})
        EXPECT_EQ(attrOf(i), (std::pair<int32_t, int32_t>{3, 5})) << i;
    expectUndoRedo(mixed);
}

// Only construction lines and texts selected: nothing carries a line.
TEST_F(FsDocAttr, LineTypeChangeRule)
{
    addCline(0, 3, 5, 3);
    auto text = std::make_unique<CKRVText>();
    ASSERT_GT(root().AppendEntity(std::move(text), 1), 0);
    addLine(0, 0, 1, 1);
    EXPECT_FALSE(doc->OnUpdateLineTypeChange().enabled);
    select(0);
    select(1);
    EXPECT_FALSE(doc->OnUpdateLineTypeChange().enabled);
    select(2);
    EXPECT_TRUE(doc->OnUpdateLineTypeChange().enabled);
}

TEST_F(FsDocAttr, PenToSelectionRecordsOnlyChanges)
{
    styledLine(0.5, 1, 2);
    styledLine(1.5, 1, 2);
    Options().MparamDrawSettings.lineType = 1;
    Options().MparamDrawSettings.widthClass = 2;
    select(0);
    select(1);
    const int32_t records = undo().RecordCount();
    for (int which : {0, 1, 2}) {
        doc->ApplyPenToSelection(which);
        EXPECT_EQ(undo().RecordCount(), records) << which;
    }
    EXPECT_EQ(doc->IsModified(), 0);

    const std::vector<uint8_t> before = SavedBytes();
    const struct {
        int which;
        std::pair<int32_t, int32_t> after;
    } cases[] = {{1, {3, 2}}, {2, {1, 6}}, {0, {3, 6}}};
    Options().MparamDrawSettings.lineType = 3;
    Options().MparamDrawSettings.widthClass = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        select(0);
        select(1);
        doc->ApplyPenToSelection(c.which);
        EXPECT_EQ(undo().RecordCount(), records + 1);
        EXPECT_EQ(attrOf(0), c.after);
        EXPECT_EQ(attrOf(1), c.after);
        doc->ClearSelection(0);
        expectUndoRedo(before);
        ASSERT_EQ(undo().Undo(), 1);
    }
}

// The display conversion: a radius of 25.4 mm in unit pixel at 200 dpi
// shows 200 whatever the scale, and 200 goes back to 25.4 mm; in unit mm
// at scale 1/2 a length of 10 mm shows 20.
TEST_F(FsDocAttr, RadiusDialogConvertsByTheDisplayUnit)
{
    for (double ratio : {1.0, 0.5, 4.0}) {
        SCOPED_TRACE(ratio);
        RadiusCenterRequest r;
        r.unit = kUnitPixel;
        r.dpiX = r.dpiY = 200;
        r.ratio = ratio;
        r.radiusMm = 25.4;
        r.xMm = 12.7;
        r.yMm = 2.54;
        r.sheetWidthMm = r.sheetHeightMm = 100 / ratio;
        DlgChxR dialog(r);
        EXPECT_EQ(dialog.radius, 200);
        EXPECT_EQ(dialog.x, 100);
        EXPECT_EQ(dialog.y, 20);
        EXPECT_NEAR(at(kUnitPixel, ratio).FromDisplay(200), 25.4, 1e-12);
    }
    EXPECT_EQ(at(kUnitMm, 0.5).ToDisplay(10), 20);
    EXPECT_EQ(at(kUnitMm, 0.5).FromDisplay(20), 10);
    EXPECT_NEAR(at(kUnitInch, 1).ToDisplay(25.4), 1, 1e-12);
    EXPECT_NEAR(at(kUnitCm, 1).ToDisplay(25), 2.5, 1e-12);
    EXPECT_NEAR(at(kUnitM, 0.5).ToDisplay(2500), 5, 1e-12);
}

// Through the document: the centre's y is shown upward from the bottom of
// the sheet (4 mm high here); OK unchanged answers 0, a change 1, and the
// selection is cleared in every case.
TEST_F(FsDocAttr, EditRadiusAndCenterAnswersWhetherAnythingChanged)
{
    addLine(0, 0, 1, 1);
    tagDVT2D centre{2, 1};
    double radius = 0.5;

    select(0);
    dialogs.Queue(DialogKind::RadiusCenter, {{}, kIdOk});
    EXPECT_EQ(doc->EditRadiusAndCenter(centre, radius), 0);
    const auto shown = dialogs.Loaded(DialogKind::RadiusCenter).back();
    EXPECT_EQ(shown.at("radius"), FieldValue(0.5));
    EXPECT_EQ(shown.at("x"), FieldValue(2.0));
    EXPECT_EQ(shown.at("y"), FieldValue(3.0));
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(centre.y, 1);

    select(0);
    dialogs.Queue(DialogKind::RadiusCenter, {{{"y", 2.5}, {"radius", 0.75}}, kIdOk});
    EXPECT_EQ(doc->EditRadiusAndCenter(centre, radius), 1);
    EXPECT_EQ(radius, 0.75);
    EXPECT_EQ(centre.x, 2);
    EXPECT_EQ(centre.y, 1.5);
    EXPECT_EQ(selectedCount(), 0);

    select(0);
    dialogs.Queue(DialogKind::RadiusCenter, {{{"radius", 3.0}}, kIdCancel});
    EXPECT_EQ(doc->EditRadiusAndCenter(centre, radius), 0);
    EXPECT_EQ(radius, 0.75);
    EXPECT_EQ(selectedCount(), 0);

    // Unit pixel at 200 dpi and scale 1/2: the radius shows in pixels.
    Options().DisplayUnit = kUnitPixel;
    doc->resolutionX = doc->resolutionY = 200;
    doc->SetMeasureScale(1, 2);
    radius = 25.4;
    dialogs.Queue(DialogKind::RadiusCenter, {{{"radius", 100.0}}, kIdOk});
    EXPECT_EQ(doc->EditRadiusAndCenter(centre, radius), 1);
    EXPECT_EQ(dialogs.Loaded(DialogKind::RadiusCenter).back().at("radius"), FieldValue(200.0));
    EXPECT_NEAR(radius, 12.7, 1e-12);
}
