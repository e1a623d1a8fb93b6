// The shape selections in vector mode through the view: the crossing line
// and the window against the set each gesture should leave selected; the
// titles, prompts and command-bar controls of every shape selection.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entities/line.h"
#include "entities/text.h"
#include "operations/select/select_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/select/three_lines.h"
#include "tests/support/operation_bench.h"

namespace {

// The three lines and a text below the first two, as bits.
constexpr uint32_t A = 1, B = 2, C = 4, T = 8;

class SelShapesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DrawThreeLines(bench));
        CKRsVtGrp& root = *bench.Document().RootGroup();
        auto text = std::make_unique<CKRVText>();
        text->insert = {90, 80};
        text->height = 5;
        text->text = u"T";
        ASSERT_GT(root.AppendEntity(std::move(text), 1), 0);
        bench.Manager().UseFactoryTable(SelectFactoryTable());
    }

    uint32_t Selected() { return SelectedBits(bench); }
    // Selects the entities of `bits` by windows round each, a call the
    // operations do not use.
    void Preselect(uint32_t bits)
    {
        CFsDoc& doc = bench.Document();
        (void)doc.ClearSelection(0);
        CKRsVtGrp& root = *doc.RootGroup();
        for (int32_t i = 0; i < root.Count(); ++i)
            if (bits & (1u << i)) {
                DBox box = DBox::Empty();
                ASSERT_NE(root.At(i)->GetBoundingBox(box), 0);
                (void)root.SelectInRect({box.minX - 1, box.minY - 1}, {box.maxX + 1, box.maxY + 1},
                                        0, &doc.selection);
            }
        ASSERT_EQ(Selected(), bits);
    }
    VCKOperate& Op() { return *bench.Manager().MainOperation(); }
    void Type(double x, double y)
    {
        const std::string text =
            std::to_string(x) + "," + std::to_string(bench.Document().SheetHeightMm() - y);
        bench.Run(std::vector<BenchRow>{
            {.input = BenchInput::Typed, .text = std::u16string(text.begin(), text.end())}});
    }

    OperationBench bench;
};

struct Gesture {
    const char* name;
    uint32_t before;
    BenchPoint at, to;
    uint32_t keys;
    uint32_t after;
};

TEST_F(SelShapesTest, CrossingLineReplacesAddsOrToggles)
{
    // The bench shows 2 pixels a millimetre: a gesture within 2 mm is a click.
    const Gesture cases[] = {
        {"line through two", C, Mm(40, 10), Mm(40, 50), 0, A | B},
        {"line through one", 0, Mm(100, 30), Mm(130, 30), 0, C},
        {"shift adds", C, Mm(40, 10), Mm(40, 50), MK_SHIFT, A | B | C},
        {"ctrl toggles", A | C, Mm(40, 10), Mm(40, 50), MK_CONTROL, B | C},
        {"line through nothing clears", A | B, Mm(70, 10), Mm(100, 60), 0, 0},
        {"shift line through nothing keeps", A | B, Mm(70, 10), Mm(100, 60), MK_SHIFT, A | B},
        {"a line stopping short", 0, Mm(40, 10), Mm(40, 30), 0, A},
        {"click on a line", B, Mm(50, 20), Mm(50, 20), 0, A},
        {"short drag is a click", 0, Mm(50, 20), Mm(51.5, 20), 0, A},
        {"ctrl click toggles off", A | B, Mm(30, 20), Mm(30, 20), MK_CONTROL, B},
        {"click far clears", A, Mm(150, 60), Mm(150, 60), 0, 0},
    };
    ASSERT_EQ(bench.Manager().CreateOperation(ID_SELECT_CROSS, 0), 1);
    for (const Gesture& c : cases) {
        SCOPED_TRACE(c.name);
        Preselect(c.before);
        bench.Run(std::vector<BenchRow>{
            {.input = BenchInput::Drag, .at = c.at, .to = c.to, .keys = c.keys}});
        EXPECT_EQ(Selected(), c.after);
        EXPECT_EQ(bench.Document().selection.total, std::popcount(c.after));
        EXPECT_EQ(Op().GetStep(), 0);
        // A selection this small shows its grips.
        EXPECT_EQ(bench.Document().grips.empty(), c.after == 0);
    }
}

// A typed second point ends the line there, as a release without keys;
// after a typed first point a press only waits for the release.
TEST_F(SelShapesTest, CrossingLineTypedPoints)
{
    ASSERT_EQ(bench.Manager().CreateOperation(ID_SELECT_CROSS, 0), 1);
    Preselect(C);
    Type(40, 10);
    EXPECT_EQ(Op().GetStep(), 1);
    Type(40, 50);
    EXPECT_EQ(Op().GetStep(), 0);
    EXPECT_EQ(Selected(), A | B);

    Type(100, 30);
    bench.Run(std::vector<BenchRow>{{.input = BenchInput::LeftDown, .at = Mm(10, 90)}});
    EXPECT_EQ(Op().GetStep(), 1);
    EXPECT_EQ(Selected(), A | B);
    bench.Run(std::vector<BenchRow>{{.input = BenchInput::LeftUp, .at = Mm(130, 30)}});
    EXPECT_EQ(Selected(), C);

    // The right button gives a line up; at rest the manager has it.
    Type(40, 10);
    bench.Run(std::vector<BenchRow>{{.input = BenchInput::RightDown, .at = Mm(40, 50)},
                                    {.input = BenchInput::RightUp, .at = Mm(40, 50)}});
    EXPECT_EQ(Op().GetStep(), 0);
    EXPECT_EQ(Selected(), C);
}

// In vector mode the windows other than the text window add what lies
// wholly inside (Ctrl toggles it, the remove mode too) and never clear;
// the text window replaces the selected texts, Shift adding, Ctrl
// toggling.
TEST_F(SelShapesTest, WindowsInVectorMode)
{
    struct WindowCase {
        const char* name;
        uint32_t command;
        int removeMode;
        uint32_t before;
        uint32_t keys;
        uint32_t after;
    };
    // The window (10, 10)–(100, 90) holds A, B and the text.
    const WindowCase cases[] = {
        {"adds what is inside", ID_SELECT_RECT, 0, C, 0, A | B | T | C},
        {"ctrl toggles", ID_SELECT_RECT, 0, A | C, MK_CONTROL, B | T | C},
        {"remove mode toggles", ID_SELECT_RECT, 1, A, 0, B | T},
        {"objects window adds", 33459, 0, 0, MK_SHIFT, A | B | T},
        {"text window replaces", ID_SELECT_STR_RECT, 0, A | C, 0, T},
        {"text window with shift adds", ID_SELECT_STR_RECT, 0, C, MK_SHIFT, T | C},
        {"text window with ctrl toggles", ID_SELECT_STR_RECT, 0, T | C, MK_CONTROL, C},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(bench.Manager().CreateOperation(c.command, 0), 1);
        Preselect(c.before);
        bench.Document().rasterRemoveMode = c.removeMode;
        bench.Run(std::vector<BenchRow>{
            {.input = BenchInput::Drag, .at = Mm(10, 10), .to = Mm(10, 10), .keys = c.keys},
            {.input = BenchInput::Drag, .at = Mm(100, 90), .to = Mm(100, 90), .keys = c.keys}});
        EXPECT_EQ(Selected(), c.after);
        EXPECT_EQ(Op().GetStep(), 0);
    }
    // Typed corners: the text window replaces, the others add.
    bench.Document().rasterRemoveMode = 1;
    ASSERT_EQ(bench.Manager().CreateOperation(ID_SELECT_STR_RECT, 0), 1);
    Preselect(A);
    Type(10, 10);
    Type(100, 90);
    EXPECT_EQ(Selected(), T);
    ASSERT_EQ(bench.Manager().CreateOperation(ID_SELECT_RECT, 0), 1);
    Preselect(T);
    Type(10, 10);
    Type(100, 90);
    EXPECT_EQ(Selected(), A | B | T);
}

// Every command makes its class, under its title, with the prompts of
// each step and the command-bar controls.
TEST_F(SelShapesTest, TitlesPromptsAndControls)
{
    struct PromptCase {
        uint32_t command;
        const char16_t* title;
        int32_t pickKind;
        std::vector<std::u16string> keyIn, status; // by step
    };
    const std::u16string zone1 = u"ゾーン1点目を指定してください。";
    const std::u16string zone2 = u"ゾーン2点目を指定してください。";
    const std::u16string start = u"始点を指定してください。";
    const std::u16string end = u"終点を指定してください。";
    const PromptCase cases[] = {
        {ID_SELECT_CROSS, u"クロス選択", 1, {u"始点を指定", u"終点を指定"}, {start, end}},
        {ID_SELECT_RECT, u"矩形内選択", 0, {u"1点目指定", u"2点目指定"}, {zone1, zone2}},
        {33459, u"矩形内選択", 0, {u"1点目指定", u"2点目指定"}, {zone1, zone2}},
        {ID_SELECT_STR_RECT, u"矩形内文字列選択", 0, {u"1点目指定", u"2点目指定"}, {zone1, zone2}},
        {ID_SELECT_STR_LINE, u"直線上文字列選択", 0, {u"始点を指定", u"終点を指定"}, {start, end}},
        {ID_SELECT_POLYGON,
         u"多辺形内選択",
         0,
         {u"始点を指定", u"点を指定", u"点を指定"},
         {start, u"点を指定してください。", u"点を指定してください。"}},
        {33461,
         u"多辺形内選択",
         0,
         {u"始点を指定", u"点を指定"},
         {start, u"点を指定してください。"}},
        {ID_SELECT_LINE,
         u"直線選択",
         1,
         {u"始点を指定", u"終点を指定"},
         {start, u"終点を指定して下さい。"}},
        {ID_SELECT_ARC,
         u"円弧選択",
         1,
         {u"始点を指定", u"終点を指定", u"円弧上の点を指定"},
         {start, end, u"円弧上の点を指定してください。"}},
        {ID_SELECT_CIRCLE,
         u"円選択",
         1,
         {u"円周上の点を指定", u"円周上の点を指定"},
         {u"円周上の点を指定してください。", u"円周上の点を指定してください。"}},
    };
    // Presses on empty sheet, each step's point apart from the others.
    const BenchPoint points[] = {Mm(150, 10), Mm(170, 30), Mm(190, 60)};
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(bench.Manager().CreateOperation(c.command, 0), 1);
        VCKOperate& op = Op();
        EXPECT_EQ(op.GetCommandId(), int32_t(c.command));
        EXPECT_EQ(op.GetTitle(), c.title);
        EXPECT_EQ(op.GetStepPickKind(), c.pickKind);
        const std::vector<int32_t> controls = c.command == ID_SELECT_CROSS
                                                  ? std::vector<int32_t>{101, 126, 127}
                                                  : std::vector<int32_t>{101};
        EXPECT_EQ(op.GetOptionControls(), controls);
        for (size_t step = 0; step < c.keyIn.size(); ++step) {
            ASSERT_EQ(op.GetStep(), int32_t(step));
            EXPECT_EQ(op.GetKeyInPrompt(), c.keyIn[step]);
            EXPECT_EQ(op.GetStatusPrompt(), c.status[step]);
            EXPECT_EQ(bench.Ui().statusText(), c.status[step]);
            if (step + 1 < c.keyIn.size())
                bench.Run(std::vector<BenchRow>{{.input = BenchInput::LeftDown, .at = points[step]},
                                                {.input = BenchInput::Move, .at = points[step]}});
            if (step + 1 < c.keyIn.size() && c.command != ID_SELECT_CROSS)
                bench.Run(std::vector<BenchRow>{{.input = BenchInput::LeftUp, .at = points[step]}});
        }
    }
    bench.Document().vectorMode = 0;
    ASSERT_EQ(bench.Manager().CreateOperation(ID_SELECT_CROSS, 0), 1);
    EXPECT_EQ(Op().GetOptionControls(), (std::vector<int32_t>{101}));
}

} // namespace
