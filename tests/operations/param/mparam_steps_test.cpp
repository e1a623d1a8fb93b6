// The measured-parameter operation from the clicks to the change: the mark,
// the dialog's flow, the shift against hand values, the undo record and
// the mark's life in the drawing.
#include <algorithm>
#include <cmath>

#include "entities/mparam.h"
#include "tests/operations/param/param_fixture.h"

namespace {

class MParamSteps : public ParamTest {};

// Horizontal mark from (0, 0) to (10, 5) made 20 long: every influence point
// moves by (10, 0), here the start of one line; its end, outside the
// window, and a second line stay.
TEST_F(MParamSteps, HorizontalMarkDoubledShiftsByTen)
{
    const int32_t a = AddLine({40, 40}, {60, 50});
    const int32_t b = AddLine({40, 70}, {60, 70});
    const std::vector<uint8_t> before = SavedBytes();
    VCKOpMParam& op = Start(ID_MODIFY_PARAM);
    Press("influencePoints");
    Execute(20);
    Mark({0, 0}, {10, 5}, {5, 20});
    EXPECT_EQ(op.GetStep(), 3);
    ASSERT_NE(op.Mark(), nullptr);
    EXPECT_EQ(op.Mark()->mode, 0);
    EXPECT_EQ(CountOfType(kTypeMparam), 1);
    Window({35, 35}, {45, 45});

    ASSERT_EQ(ShownCount(), 2u);
    EXPECT_DOUBLE_EQ(Shown(0).value, 10);
    EXPECT_EQ(Shown(0).executeEnabled, 0);
    EXPECT_EQ(Shown(1).executeEnabled, 1);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_DOUBLE_EQ(op.Shift().x, 10);
    EXPECT_DOUBLE_EQ(op.Shift().y, 0);
    EXPECT_DOUBLE_EQ(LineAt(a).start.x, 50);
    EXPECT_DOUBLE_EQ(LineAt(a).start.y, 40);
    EXPECT_DOUBLE_EQ(LineAt(a).end.x, 60);
    EXPECT_DOUBLE_EQ(LineAt(a).end.y, 50);
    EXPECT_DOUBLE_EQ(LineAt(b).start.x, 40);
    EXPECT_EQ(CountOfType(kTypeMparam), 0);
    EXPECT_EQ(op.Mark(), nullptr);
    EXPECT_TRUE(op.Records().empty());
    EXPECT_EQ(LastUndoType(), VCKOpMParam::kUndoMParam);
    EXPECT_EQ(Undo().RecordCount(), 1);
    ExpectUndoRedo(before);
}

// Vertical and aligned marks by their command; the shift keeps only the
// mark's direction. Value halved: the shift is half of P2 - P1, backwards.
TEST_F(MParamSteps, ShiftFollowsTheMarkKind)
{
    struct Case {
        uint32_t command;
        int32_t mode;
        double measured; // |P2 - P1| along the mark
        double dx, dy;
    };
    // P1 (0, 0), P2 (6, 8): horizontal 6, vertical 8, aligned 10.
    const Case cases[] = {
        {ID_MODIFY_PARAM, 0, 6, -3, 0},
        {ID_MODIFY_PARAMV, 1, 8, 0, -4},
        {ID_MODIFY_PARAMF, 2, 10, -3, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const int32_t line = AddLine({50, 50}, {70, 60});
        Host().shown.clear();
        VCKOpMParam& op = Start(c.command);
        Press("influencePoints");
        Execute(c.measured / 2);
        Mark({0, 0}, {6, 8}, {30, 30});
        EXPECT_EQ(op.Mark()->mode, c.mode);
        Window({45, 45}, {75, 65});
        ASSERT_EQ(ShownCount(), 2u);
        EXPECT_NEAR(Shown(0).value, c.measured, 1e-9);
        EXPECT_NEAR(LineAt(line).start.x, 50 + c.dx, 1e-9);
        EXPECT_NEAR(LineAt(line).start.y, 50 + c.dy, 1e-9);
        EXPECT_NEAR(LineAt(line).end.x, 70 + c.dx, 1e-9);
        EXPECT_NEAR(LineAt(line).end.y, 60 + c.dy, 1e-9);
    }
}

// Command 34028 takes the kind from the display position against the
// pair P1 (0, 0), P2 (10, 5); the ranges are closed.
TEST_F(MParamSteps, AutomaticKindByDisplayPosition)
{
    struct Case {
        tagDVT2D d;
        int32_t kind;
    };
    const Case cases[] = {
        {{5, -3}, 0},  {{5, 8}, 0},  {{10, 7}, 0}, // above or below: horizontal
        {{-2, 2}, 1},  {{12, 3}, 1}, {{15, 5}, 1}, // beside: vertical
        {{5, 2}, 2},   {{0, 0}, 2},  {{10, 5}, 2}, // inside the box: aligned
        {{-1, -1}, 2}, {{12, 9}, 2},               // outside both ranges
    };
    for (const Case& c : cases)
        EXPECT_EQ(VCKOpMParam::ClassifyAuto({0, 0}, {10, 5}, c.d), c.kind) << c.d.x << "," << c.d.y;

    // The mark made by the operation takes the same kind.
    VCKOpMParam& op = Start(ID_MODIFY_PARAM_AUTO);
    Press("influencePoints");
    Mark({20, 20}, {30, 25}, {18, 22});
    ASSERT_NE(op.Mark(), nullptr);
    EXPECT_EQ(op.Mark()->mode, 1);
    EXPECT_DOUBLE_EQ(Shown(0).value, 5);
}

// The prompts follow the step, the influence mode and the open dialog.
TEST_F(MParamSteps, PromptsByStep)
{
    VCKOpMParam& op = Start();
    EXPECT_EQ(op.GetTitle(), u"測定変更");
    auto both = [&op] { return op.GetStatusPrompt() + u"|" + op.GetKeyInPrompt(); };
    EXPECT_EQ(both(), u"測定点１を指定してください。|測定点１を指定");
    Run({Click(10, 10)});
    EXPECT_EQ(both(), u"測定点２を指定してください。|測定点２を指定");
    Run({Click(20, 10)});
    EXPECT_EQ(both(), u"表示位置を指定してください。|表示位置を指定");
    Press("influencePoints");
    Run({Click(15, 5)});
    EXPECT_EQ(both(), u"影響範囲(1点目)を指定してください。|影響範囲(1点目)を指定");
    Run({Click(30, 30)});
    EXPECT_EQ(both(), u"影響範囲(2点目)を指定してください。|影響範囲(2点目)を指定");
    Press("selectElements");
    Run({Click(40, 40)});
    EXPECT_EQ(both(), u"対象要素を指定してください。|対象要素を指定");
    const auto& seen = Ui().statusHistory();
    EXPECT_NE(std::find(seen.begin(), seen.end(), u"測定変更を設定してください。"), seen.end());
}

// A second measure point equal to the first is not taken.
TEST_F(MParamSteps, EqualMeasurePointsStayAtTheSecondPoint)
{
    VCKOpMParam& op = Start();
    Run({Click(20, 20), Click(20, 20)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(ShownCount(), 0u);
    Run({Click(30, 20)});
    EXPECT_EQ(op.GetStep(), 2);
}

// Records but nothing that moves (the value left as measured): still one
// record of type 53, and the document as before.
TEST_F(MParamSteps, ExecuteWithoutMovementMakesOneRecord)
{
    const int32_t line = AddLine({40, 40}, {60, 50});
    const std::vector<uint8_t> before = SavedBytes();
    Start();
    Press("influencePoints");
    Execute(10);
    Mark({0, 0}, {10, 0}, {5, 10});
    Window({35, 35}, {65, 55});
    EXPECT_EQ(Undo().RecordCount(), 1);
    EXPECT_EQ(LastUndoType(), VCKOpMParam::kUndoMParam);
    EXPECT_DOUBLE_EQ(LineAt(line).start.x, 40);
    EXPECT_TRUE(SavedBytes() == before);
}

// A line whose end is moved onto its start is deleted by the same record;
// undo brings it back.
TEST_F(MParamSteps, CollapsedLineIsDeletedInTheSameRecord)
{
    (void)AddLine({40, 40}, {50, 40});
    const CKRsVt* keep = Root().At(AddLine({40, 80}, {60, 80}));
    const std::vector<uint8_t> before = SavedBytes();
    Start();
    Press("influencePoints");
    Execute(0); // the value 0 pulls P2 onto P1: shift (-10, 0)
    Mark({40, 40}, {50, 40}, {45, 30});
    Window({48, 38}, {52, 42});
    EXPECT_EQ(Undo().RecordCount(), 1);
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(Root().At(0), keep);
    EXPECT_DOUBLE_EQ(LineAt(0).start.y, 80);
    EXPECT_EQ(Doc().selection.total, 0);
    ExpectUndoRedo(before);
}

// A measured value of 0 cannot be scaled: OK is refused with a message,
// nothing changes, no record is made and no coordinate goes astray; the
// dialog comes back and "終了" ends it.
TEST_F(MParamSteps, ZeroMeasuredValueIsRefused)
{
    const int32_t line = AddLine({40, 40}, {60, 50});
    const std::vector<uint8_t> before = SavedBytes();
    VCKOpMParam& op = Start(ID_MODIFY_PARAM);
    Press("influencePoints");
    Execute(5);
    Finish();
    Mark({20, 20}, {20, 30}, {30, 25}); // same x: horizontal distance 0
    Window({35, 35}, {65, 55});
    ASSERT_EQ(ShownCount(), 3u);
    EXPECT_DOUBLE_EQ(Shown(0).value, 0);
    ASSERT_EQ(Ui().messages().size(), 1u);
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_DOUBLE_EQ(LineAt(line).start.x, 40);
    EXPECT_DOUBLE_EQ(LineAt(line).end.y, 50);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(CountOfType(kTypeMparam), 0);
    EXPECT_TRUE(SavedBytes() == before);
}

// Entities appended after the mark while it is in the drawing stay when
// the mark goes.
TEST_F(MParamSteps, DiscardingTheMarkKeepsLaterEntities)
{
    (void)AddLine({40, 40}, {60, 50});
    VCKOpMParam& op = Start();
    Press("influencePoints");
    Mark({0, 0}, {10, 0}, {5, 10});
    ASSERT_EQ(Root().Count(), 2);
    const int32_t later = AddLine({10, 90}, {20, 90});
    ASSERT_EQ(later, 2);
    const CKRsVt* kept = Root().At(later);
    Run({RightClick(50, 50)}); // from step 3: the mark goes
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.Mark(), nullptr);
    ASSERT_EQ(Root().Count(), 2);
    EXPECT_EQ(Root().At(1), kept);
    EXPECT_EQ(CountOfType(kTypeMparam), 0);
}

// A document saved while the mark is in the drawing is the document
// without it, and reads back with the same entities.
TEST_F(MParamSteps, SaveWhileMarkRunsWritesNoMark)
{
    (void)AddLine({40, 40}, {60, 50});
    (void)AddLine({10, 10}, {20, 30});
    const std::vector<uint8_t> without = SavedBytes();
    VCKOpMParam& op = Start();
    Press("influencePoints");
    Mark({0, 0}, {10, 0}, {5, 10});
    ASSERT_NE(op.Mark(), nullptr);
    EXPECT_TRUE(SavedBytes() == without);

    CFsDoc back;
    ASSERT_EQ(back.ReadDocumentFile(scratch / "state.rvk"), 1);
    CKRsVtGrp& read = *back.RootGroup();
    ASSERT_EQ(read.Count(), 2);
    const auto& first = static_cast<const CKRVLine&>(*read.At(0));
    EXPECT_DOUBLE_EQ(first.end.x, 60);
    size_t listed = 0;
    for (const auto& list : read.drawOrder)
        listed += list.size();
    EXPECT_EQ(listed, 2u);
    for (const auto& list : read.drawOrder)
        for (const EntityId& id : list)
            EXPECT_NE(read.FindById(id), nullptr);
}

} // namespace
