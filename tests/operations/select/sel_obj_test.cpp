// Object selection through the view: clicks and windows with and without
// Ctrl and Shift against the set each should leave selected.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entities/line.h"
#include "operations/select/op_sel_obj.h"
#include "operations/select/select_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/select/three_lines.h"
#include "tests/support/operation_bench.h"

namespace {

// Plays mouse gestures and typed points into a bench showing three lines and compares the
// resulting selection as a bit mask, where bit i stands for kLines[i]. The fixture draws the lines
// and installs the factory table, which has to be there before a test creates the operation. Tests
// that need a starting selection make it first and create the operation afterwards, so that it
// starts with that selection's grips. Events then go through the bench, and the step, prompts and
// input errors are read back.
constexpr uint32_t A = 1, B = 2, C = 4;

// One gesture and its outcome: equal `at` and `to` make a click in place, and `before` and `after`
// are masks of A, B and C.
struct SelectCase {
    const char* name;
    uint32_t before; // selected ahead of the gesture
    BenchPoint at, to;
    uint32_t keys;
    uint32_t after;
};

class SelObjTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DrawThreeLines(bench));
        bench.Manager().UseFactoryTable(SelectFactoryTable());
    }

    uint32_t Selected() { return SelectedBits(bench); }

    // Picks each wanted line at its midpoint directly in the root group, without going through the
    // operation under test. It only adds to the selection, so the caller clears first; the closing
    // assertion catches leftovers.
    void Preselect(uint32_t bits)
    {
        CKRsVtGrp& root = *bench.Document().RootGroup();
        for (size_t i = 0; i < kLines.size(); ++i)
            if (bits & (1u << i)) {
                const tagDVT2D mid{(kLines[i][0].x + kLines[i][1].x) / 2,
                                   (kLines[i][0].y + kLines[i][1].y) / 2};
                (void)root.SelectAtPoint(mid, 0.5, 0, &bench.Document().selection);
            }
        ASSERT_EQ(Selected(), bits);
    }

    OperationBench bench;
};

TEST_F(SelObjTest, SelectStartsObjectSelectionUnderItsOwnId)
{
    // The command asked for and the id reported differ: CMD_SELECT ends up as ID_SELECT_OBJECT.
    ASSERT_EQ(bench.Manager().CreateOperation(CMD_SELECT, 0), 1);
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t{ID_SELECT_OBJECT});
    EXPECT_NE(dynamic_cast<VCKOpSelObj*>(bench.Manager().MainOperation()), nullptr);
    EXPECT_EQ(bench.Manager().MainOperation()->GetStepPickKind(), 1);
}

TEST_F(SelObjTest, ClicksAndWindowsFollowTheModifierKeys)
{
    // The bench shows 2 pixels a millimetre: a gesture within 2 mm is a click.
    const SelectCase cases[] = {
        {"click on a line", 0, Mm(40, 20), Mm(40, 20), 0, A},
        {"click replaces", B, Mm(40, 20), Mm(40, 20), 0, A},
        {"shift click adds", B, Mm(40, 20), Mm(40, 20), MK_SHIFT, A | B},
        // A selected line's grips sit at its ends and its middle (40, 20);
        // a press on a grip picks nothing.
        {"shift click keeps a selected one", A, Mm(30, 20), Mm(30, 20), MK_SHIFT, A},
        {"ctrl click toggles off", A | B, Mm(30, 20), Mm(30, 20), MK_CONTROL, B},
        {"ctrl click on a grip changes nothing", A | B, Mm(40, 20), Mm(40, 20), MK_CONTROL, A | B},
        {"ctrl click toggles on", C, Mm(40, 20), Mm(40, 20), MK_CONTROL, A | C},
        {"click near a line", 0, Mm(40, 21), Mm(40, 21), 0, A},
        {"click far clears", A, Mm(90, 60), Mm(90, 60), 0, 0},
        {"shift click far keeps", A, Mm(90, 60), Mm(90, 60), MK_SHIFT, A},
        {"short drag is a click", 0, Mm(40, 20), Mm(41.5, 20), 0, A},
        {"longer drag is a window", B, Mm(40, 20), Mm(43, 20), 0, 0},
        {"window wholly around two", C, Mm(10, 10), Mm(70, 50), 0, A | B},
        {"window cutting a line", 0, Mm(10, 10), Mm(130, 30), 0, A},
        {"window drawn backwards", 0, Mm(70, 50), Mm(10, 10), 0, A | B},
        {"shift window adds", C, Mm(10, 10), Mm(70, 30), MK_SHIFT, A | C},
        {"ctrl window toggles", A, Mm(10, 10), Mm(70, 50), MK_CONTROL, B},
    };
    // Only preselected lines have grips, so a press at (40, 20) picks line A when A is unselected
    // but hits its middle grip when it is selected. At 2 pixels a millimetre the 1.5 mm drag is 3
    // pixels and stays a click, while the 3 mm one is 6 pixels and becomes a window, which
    // encloses nothing and so clears B.
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Installed on the selection, as after any selection: its grips.
        bench.Document().ClearSelection(0);
        Preselect(c.before);
        ASSERT_EQ(bench.Manager().CreateOperation(ID_SELECT_OBJECT, 0), 1);
        bench.Run(std::vector<BenchRow>{
            {.input = BenchInput::Drag, .at = c.at, .to = c.to, .keys = c.keys}});
        EXPECT_EQ(Selected(), c.after);
        // The running total has to agree with the mask: A | B is 3, which has two bits set, so the
        // total is 2.
        EXPECT_EQ(bench.Document().selection.total, std::popcount(c.after));
        // Back at step 0, no half-finished window is left waiting for a second corner.
        EXPECT_EQ(bench.Manager().MainOperation()->GetStep(), 0);
    }
}

TEST_F(SelObjTest, PromptsFollowTheStepAndTheRightButtonCancels)
{
    ASSERT_EQ(bench.Manager().CreateOperation(ID_SELECT_OBJECT, 0), 1);
    VCKOperate& op = *bench.Manager().MainOperation();
    EXPECT_EQ(op.GetTitle(), u"オブジェクト選択");
    EXPECT_EQ(op.GetKeyInPrompt(), u"1点目指定");
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 126, 127}));
    // The controls follow the document's mode at the time of the call, so the same operation drops
    // 126 and 127 without being recreated. The mode is set back before the gesture, which needs
    // vector selection.
    bench.Document().vectorMode = 0;
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101}));
    bench.Document().vectorMode = 1;
    // No release is sent, so the window stays open at step 1 for the prompt checks.
    bench.Run(std::vector<BenchRow>{{.input = BenchInput::LeftDown, .at = Mm(10, 10)},
                                    {.input = BenchInput::Move, .at = Mm(70, 50)}});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"2点目指定");
    EXPECT_EQ(bench.Ui().statusText(), u"ゾーン2点目を指定してください。");
    // This window would have taken A and B had it completed. The left release after the right
    // click must not finish it, hence the empty selection below.
    bench.Run(std::vector<BenchRow>{{.input = BenchInput::RightDown, .at = Mm(70, 50)},
                                    {.input = BenchInput::RightUp, .at = Mm(70, 50)},
                                    {.input = BenchInput::LeftUp, .at = Mm(70, 50)}});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Selected(), 0u);
    EXPECT_EQ(bench.Ui().statusText(), u"ゾーン1点目を指定してください。");
}

// Typed corners count up from the sheet's bottom edge.
TEST_F(SelObjTest, TypedPointsPickByClickOrWindow)
{
    ASSERT_EQ(bench.Manager().CreateOperation(ID_SELECT_OBJECT, 0), 1);
    VCKOperate& op = *bench.Manager().MainOperation();
    const double height = bench.Document().SheetHeightMm();
    const auto type = [&](std::u16string text) {
        bench.Run(std::vector<BenchRow>{{.input = BenchInput::Typed, .text = std::move(text)}});
    };
    // Takes y measured from the top, as the mouse tests do, and flips it: on a sheet 100 mm high,
    // typeAt(10, 10) sends "10,90".
    const auto typeAt = [&](int x, int y) {
        const std::string text = std::to_string(x) + "," + std::to_string(int(height) - y);
        type(std::u16string(text.begin(), text.end()));
    };
    typeAt(10, 10);
    EXPECT_EQ(op.GetStep(), 1);
    typeAt(70, 30);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Selected(), A);
    // The same point typed twice acts as a click, and B replaces A because no modifier is held.
    typeAt(40, 40);
    typeAt(40, 40);
    EXPECT_EQ(Selected(), B);
    type(u"forty");
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Selected(), B);
    // Lines that do not read go to the command bar's error tip, the
    // reader's code with them: no comma, an empty line, a bad number.
    type(u"");
    type(u"1,forty");
    // Codes come in typing order: 3 for "forty", 1 for the empty line, 2 for "1,forty". The valid
    // points typed earlier added none.
    EXPECT_EQ(bench.Frame().inputErrors, (std::vector<int>{3, 1, 2}));
    // A readable x before a bad y is not kept as a first corner.
    EXPECT_EQ(op.GetStep(), 0);
}

} // namespace
