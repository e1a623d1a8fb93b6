// Loop picking through the view: tables of clicks, right clicks, typed
// lines and command-bar options against hand-built drawings, compared
// with the loops worked out by hand (corners, pieces per loop).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/select/op_sel_loop.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/support/operation_bench.h"

namespace {

// A subclass as the erase, hatching and offset operations will be: it
// records what the base tells it and may accept open paths.
class RecordingLoop : public VCKOpSelLoop {
public:
    // With the default of 1, a path has to close before it can become a loop; 0 lets the finish
    // button or Enter accept an open one.
    explicit RecordingLoop(int closed = 1) : closed_(closed) {}
    int RequiresClosedPath() const override { return closed_; }
    // The flags are kept in call order. In these tests a picked or finished loop and a Ctrl
    // removal arrive as 1, a right-click step back as 0.
    void OnLoopComplete(int flag) override { completions.push_back(flag); }
    // Records first and then hands the control to the base, whose return value is passed on, so
    // recording leaves the handling of options unchanged.
    int OnOptionCommand(int32_t control) override
    {
        options.push_back(control);
        return VCKOpSelLoop::OnOptionCommand(control);
    }
    // Opens the base's current point to the tests; the rubber-band test reads it after each move.
    tagDVT2D Current() const { return current_; }
    std::vector<int> completions;
    std::vector<int32_t> options; // every option the operation heard

private:
    int closed_;
};

// A directed line: a trace along a chain of these meets b of one at a of the next.
struct Seg {
    tagDVT2D a, b;
};

// The rectangle of four lines with corners p and q, counter-clockwise from p.
std::vector<Seg> Rectangle(tagDVT2D p, tagDVT2D q)
{
    // For p = (20,20) and q = (60,40) the edges run (20,20), (60,20), (60,40), (20,40) and back to
    // p. The fourth edge ends on p, which is the end the gap test moves.
    return {{p, {q.x, p.y}}, {{q.x, p.y}, q}, {q, {p.x, q.y}}, {{p.x, q.y}, p}};
}

// googletest builds a new fixture for each test, so every test starts with its own bench and an
// empty drawing. Cases looped inside one test share both and must clear what they would otherwise
// inherit.
class SelLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Options() outlives the fixture, so both values are copied before anything here or in a
        // test changes them.
        savedPointMode = Options().PointMode;
        savedAngleStep = Options().AngleStep;
        // Free trace switches the point mode on; it snaps to end points
        // only, so that a click on a corner lands on it.
        Options().PointMode.kinds = SnapKind::FreePoint | SnapKind::EndPoint;
        CFsDoc& doc = bench.Document();
        doc.vectorMode = 1;
        // The table has to exist before Layer(0) is touched below. A fatal failure in SetUp also
        // keeps the test body from running.
        ASSERT_TRUE(doc.AllocLayerTable());
        doc.layerCount = 1;
        doc.Layer(0).visible = 1;
    }
    // Puts back the whole point mode, including the switch that starting a free trace turns on, so
    // that no later test inherits it.
    void TearDown() override
    {
        Options().PointMode = savedPointMode;
        Options().AngleStep = savedAngleStep;
    }

    CKRsVtGrp& Root() { return *bench.Document().RootGroup(); }

    // The drawing takes ownership. The order of the calls fixes the entity indices the tests
    // compare with. A failed ASSERT leaves only this helper; the calling test goes on.
    void Add(std::unique_ptr<CKRsVt> e) { ASSERT_GT(Root().AppendEntity(std::move(e), 1), 0); }
    // One entity per segment, in the given order: in an empty drawing segs[i] becomes entity i.
    // Two rectangles added in turn are entities 0 to 3 and 4 to 7.
    void AddLines(const std::vector<Seg>& segs)
    {
        for (const Seg& s : segs) {
            auto line = std::make_unique<CKRVLine>();
            line->start = s.a;
            line->end = s.b;
            Add(std::move(line));
        }
    }
    void AddPolyline(std::vector<tagDVT2D> vertices, bool closed)
    {
        auto p = std::make_unique<CKRVPolyLine>();
        p->vertices = std::move(vertices);
        // The entity stores the opposite of the parameter: 0 is closed, 1 is open.
        p->open = closed ? 0 : 1;
        Add(std::move(p));
    }

    // Installs the operation with combo 104 (or 105 when `combo` is 105)
    // at `selection`.
    RecordingLoop& Start(int32_t selection, int closed = 1, uint32_t command = ID_INPUT_FILL,
                         int32_t combo = VCKOpSelLoop::kClosedLoopCombo)
    {
        // The operation takes its mode from these lists when it is installed, so they are filled
        // first. Clearing them drops the combo of an earlier Start, which could otherwise decide
        // the mode.
        bench.Frame().optionLists.clear();
        bench.Frame().optionLists[combo] = selection;
        auto op = std::make_unique<RecordingLoop>(closed);
        // The bench receives the operation, so the pointer is taken before the move. Tests that
        // call Start in a loop fetch a new reference each time and do not use the old one again.
        RecordingLoop* raw = op.get();
        EXPECT_EQ(bench.Install(std::move(op), command), 1);
        return *raw;
    }

    // The command bar reports the control used last; the command reaches
    // the operation through the document.
    void Option(int32_t control)
    {
        // The command carries no control id, so the id must be in place before the command is
        // sent.
        bench.Frame().lastOption = control;
        EXPECT_TRUE(bench.Document().OnCmdMsg(CMD_COMMAND_BAR_OPTION));
    }
    // The pointer comes to the point first, as a hand's would: the press
    // reaches the operation only when the cursor's snap found something.
    void Click(BenchPoint at, uint32_t keys = 0)
    {
        // All three events carry the same keys, so a Ctrl+click also moves with Ctrl held, and the
        // point is already turned to the angle step when the press comes.
        bench.Run(std::vector<BenchRow>{{.input = BenchInput::Move, .at = at, .keys = keys},
                                        {.input = BenchInput::LeftDown, .at = at, .keys = keys},
                                        {.input = BenchInput::LeftUp, .at = at, .keys = keys}});
    }
    // Takes one step back. The point (190,95) lies clear of the geometry in these drawings, and
    // the tests expect the same effect wherever the loops are.
    void RightClick()
    {
        bench.Run(std::vector<BenchRow>{{.input = BenchInput::RightDown, .at = Mm(190, 95)},
                                        {.input = BenchInput::RightUp, .at = Mm(190, 95)}});
    }
    // One whole command line; an empty text stands for Enter alone.
    void Type(std::u16string text)
    {
        bench.Run(std::vector<BenchRow>{{.input = BenchInput::Typed, .text = std::move(text)}});
    }

    // The command line naming a sheet point: y is typed up from the sheet's
    // bottom.
    std::u16string TypedPoint(tagDVT2D p)
    {
        // int() cuts off fractions, so this suits whole millimetres. On a sheet 100 mm high the
        // point (40,30) would be typed as "40,70".
        const std::string text = std::to_string(int(p.x)) + "," +
                                 std::to_string(int(bench.Document().SheetHeightMm() - p.y));
        return std::u16string(text.begin(), text.end());
    }

    // The entity indices of loop k, sorted.
    static std::vector<int32_t> LoopEntities(const CMxTrackPath& path, int64_t k)
    {
        // Loop k owns the pieces from first up to, but not including, first + count.
        int64_t count = 0;
        const int64_t first = path.GetLoopRange(k, &count);
        std::vector<int32_t> out;
        for (int64_t i = first; i < first + count; ++i)
            out.push_back(path.pieces[i].entityIndex);
        // Where a trace starts and which way it runs is left open; sorting makes the comparison
        // depend on the set of entities alone.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The start points of loop k's pieces, in order.
    static std::vector<tagDVT2D> LoopStarts(const CMxTrackPath& path, int64_t k)
    {
        // Unlike the entity list this keeps the order, so it also checks direction and starting
        // corner. The end of the last piece is not in the result: an open path of two edges gives
        // two points, not three.
        int64_t count = 0;
        const int64_t first = path.GetLoopRange(k, &count);
        std::vector<tagDVT2D> out;
        for (int64_t i = first; i < first + count; ++i)
            out.push_back(path.pieces[i].start);
        return out;
    }
    static void ExpectPoints(const std::vector<tagDVT2D>& got, const std::vector<tagDVT2D>& want)
    {
        // The sizes must agree before the loop indexes both vectors. As in any helper, a fatal
        // failure here returns to the test, which continues.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << "point " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << "point " << i;
        }
    }
    // A highlighted element is marked by its selected bit, so this shows whether an operation left
    // a highlight behind in the drawing.
    int SelectedCount()
    {
        int n = 0;
        for (int32_t i = 0; i < Root().Count(); ++i)
            n += Root().At(i)->IsSelected();
        return n;
    }

    PointModeOptions savedPointMode;
    // SetUp overwrites this initial value before any test runs.
    double savedAngleStep = 45.0;
    OperationBench bench;
};

// Two rules are checked: the block becomes (index / growth + 1) * growth when the index lies
// outside it, and count becomes the larger of its old value and index + 1. Neither shrinks when a
// lower index is written.
TEST(PointBufferSetAtTest, GrowsToTheNextMultipleOfTheStepAboveTheIndex)
{
    struct Step {
        int32_t index;
        int32_t count; // after the call
        size_t block;  // allocated points after the call
    };
    // The steps of one case run on the same chain, so each expectation builds on the steps before
    // it.
    struct Case {
        int32_t growth;
        std::vector<Step> steps;
    };
    // With growth 256, index 255 still fits the first block, 256 needs 512 points and 1000 needs
    // (3 + 1) * 256 = 1024. With growth 3, index 7 gives (2 + 1) * 3 = 9. Writing index 10 or 1
    // afterwards leaves count and block alone.
    const Case cases[] = {
        {256, {{0, 1, 256}, {255, 256, 256}, {256, 257, 512}, {10, 257, 512}, {1000, 1001, 1024}}},
        {3, {{0, 1, 3}, {2, 3, 3}, {3, 4, 6}, {7, 8, 9}, {1, 8, 9}}},
    };
    for (const Case& c : cases) {
        LoopPointChain chain;
        chain.growth = c.growth;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << "growth " << c.growth << " index " << s.index);
            // x and y differ in sign, so swapped coordinates or a write to the wrong slot would
            // show.
            const tagDVT2D p{double(s.index), -double(s.index)};
            ASSERT_EQ(PointBufferSetAt(chain, s.index, p), 1);
            EXPECT_EQ(chain.count, s.count);
            EXPECT_EQ(chain.points.size(), s.block);
            EXPECT_EQ(chain.points[size_t(s.index)].x, p.x);
            EXPECT_EQ(chain.points[size_t(s.index)].y, p.y);
        }
    }
    LoopPointChain chain;
    // A negative index is refused and leaves the chain empty.
    EXPECT_EQ(PointBufferSetAt(chain, -1, {}), 0);
    EXPECT_EQ(chain.count, 0);
}

// Combo 104 is asked first and its selections 0, 1, 2, 3 give modes 0, 2, 3, 4. Combo 105 counts
// only when 104 is absent or has no selection; its 0 and 1 give modes 1 and 2. With no selection
// in either, mode 3 remains.
TEST_F(SelLoopTest, TheModeComesFromComboOneHundredFourThenOneHundredFive)
{
    struct Case {
        int32_t list104, list105; // -2: not shown, -1: shown without selection
        int32_t mode;
    };
    // The row {-1, 0, 1} shows that a shown but unselected 104 gives way to 105, and {0, 1, 0}
    // that a selected 104 wins over it.
    const Case cases[] = {
        {-2, -2, 3}, {0, -2, 0}, {1, -2, 2}, {2, -2, 3},  {3, -2, 4},
        {-1, 0, 1},  {-2, 0, 1}, {-2, 1, 2}, {-1, -1, 3}, {0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list104 << " " << c.list105);
        auto op = std::make_unique<RecordingLoop>();
        RecordingLoop* raw = op.get();
        bench.Frame().optionLists.clear();
        // -2 leaves the key out altogether, which is a different case from storing -1 under it.
        if (c.list104 != -2)
            bench.Frame().optionLists[104] = c.list104;
        if (c.list105 != -2)
            bench.Frame().optionLists[105] = c.list105;
        ASSERT_EQ(bench.Install(std::move(op), ID_INPUT_FILL), 1);
        EXPECT_EQ(raw->LoopMode(), c.mode);
    }
}

// A click inside a region collects the edges around it as one loop. A second click in the same
// region must not add it twice, and Ctrl+click removes it.
TEST_F(SelLoopTest, ClosedLoopModeTracesTheRegionAndCtrlTakesItBack)
{
    AddLines(Rectangle({20, 20}, {60, 40}));
    RecordingLoop& op = Start(0);
    ASSERT_EQ(op.LoopMode(), 0);
    EXPECT_EQ(op.GetKeyInPrompt(), u"輪郭を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"輪郭を指定してください。");

    Click(Mm(40, 30));
    ASSERT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{4});
    EXPECT_EQ(LoopEntities(op.Loops(), 0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(op.completions, std::vector<int>{1});
    // The step is 1 while at least one loop is held and returns to 0 when stepping back empties
    // the list.
    EXPECT_EQ(op.GetStep(), 1);

    // Again inside the picked region: nothing changes.
    Click(Mm(45, 25));
    EXPECT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{4});
    EXPECT_EQ(op.Loops().PieceCount(), 4);
    // A click that changes nothing sends no completion, so a subclass does not redo its work for
    // it.
    EXPECT_EQ(op.completions, std::vector<int>{1});

    // Outside every region: nothing either.
    Click(Mm(150, 80));
    EXPECT_EQ(op.Loops().PieceCount(), 4);

    // The removing click need not repeat the picking point: (45,25) lies in the region picked at
    // (40,30).
    Click(Mm(45, 25), MK_CONTROL);
    EXPECT_TRUE(op.Loops().loopSizes.empty());
    EXPECT_EQ(op.Loops().PieceCount(), 0);
    // The removal is reported with 1, like a pick, and not with the 0 of a right click.
    EXPECT_EQ(op.completions, (std::vector<int>{1, 1}));
}

// In mode 0 one right click takes back one pick, whatever its number of pieces: the eight pieces
// go to four and then to none. The trace mode below takes single pieces instead.
TEST_F(SelLoopTest, ClosedLoopStepBackRemovesWholeLoops)
{
    AddLines(Rectangle({20, 20}, {60, 40}));
    AddLines(Rectangle({100, 20}, {140, 40}));
    RecordingLoop& op = Start(0);
    Click(Mm(40, 30));
    Click(Mm(120, 30));
    ASSERT_EQ(op.Loops().loopSizes, (std::vector<uint32_t>{4, 4}));
    RightClick();
    EXPECT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{4});
    EXPECT_EQ(LoopEntities(op.Loops(), 0), (std::vector<int32_t>{0, 1, 2, 3}));
    RightClick();
    EXPECT_EQ(op.Loops().PieceCount(), 0);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.completions, (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(SelLoopTest, TraceStepBackShrinksTheLastLoopPieceByPiece)
{
    AddLines(Rectangle({20, 20}, {60, 40}));
    AddLines(Rectangle({100, 20}, {140, 40}));
    // Selection 0 of this combo gives mode 1. It picks regions with the same clicks as mode 0 but
    // steps back differently.
    RecordingLoop& op = Start(0, 1, ID_INPUT_FILL, VCKOpSelLoop::kTraceCombo);
    ASSERT_EQ(op.LoopMode(), 1);
    Click(Mm(40, 30));
    Click(Mm(120, 30));
    ASSERT_EQ(op.Loops().loopSizes, (std::vector<uint32_t>{4, 4}));

    // The model: every right click takes the last piece off the last loop,
    // whose size follows; an emptied loop goes.
    std::vector<uint32_t> model{4, 4};
    for (int click = 1; click <= 8; ++click) {
        SCOPED_TRACE(click);
        RightClick();
        // {4,4} becomes {4,3}, {4,2}, {4,1} and then {4}, since the size that reaches 0 is removed
        // with its loop. Eight clicks use up exactly the eight pieces, so back() is not called on
        // an empty model.
        if (--model.back() == 0)
            model.pop_back();
        EXPECT_EQ(op.Loops().loopSizes, model);
        // The sizes and the piece list are stored apart; if only one of them followed a step back,
        // the loop ranges would point at the wrong pieces.
        uint64_t total = 0;
        for (uint32_t size : op.Loops().loopSizes)
            total += size;
        EXPECT_EQ(total, uint64_t(op.Loops().PieceCount()));
        EXPECT_EQ(op.completions.back(), 0);
    }
    EXPECT_EQ(op.GetStep(), 0);
    // Two picks and eight steps back make ten. The ninth right click below finds nothing and must
    // not report.
    EXPECT_EQ(op.completions.size(), 10u);
    // Nothing is left to take back.
    RightClick();
    EXPECT_EQ(op.completions.size(), 10u);
}

// The start and end clicks meet at (120,50), and the click at (100,70) between them picks the
// circle itself. One piece that covers the whole circle is already closed, so no second element is
// needed.
TEST_F(SelLoopTest, FreeTraceClosesACircleAtOnce)
{
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {100, 50};
    circle->radius = 20;
    Add(std::move(circle));
    RecordingLoop& op = Start(1);
    ASSERT_EQ(op.LoopMode(), 2);
    EXPECT_EQ(Options().PointMode.on, 1);

    struct Pick {
        BenchPoint at;
        int32_t state;
        const char16_t* prompt;
    };
    // State 0 waits for the start point, 1 for an element and 2 for the end point on it. The third
    // click closes the loop, so the state returns to 0 and not to 1.
    const Pick picks[] = {
        {Mm(120, 50), 1, u"要素を指定"},
        {Mm(100, 70), 2, u"終点を指定"},
        {Mm(120, 50), 0, u"始点を指定"},
    };
    EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");
    for (const Pick& p : picks) {
        Click(p.at);
        EXPECT_EQ(op.FreeTraceState(), p.state);
        EXPECT_EQ(op.GetKeyInPrompt(), p.prompt);
    }
    ASSERT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{1});
    EXPECT_TRUE(op.Loops().pieces[0].IsWhole());
    EXPECT_EQ(op.Loops().pieces[0].entityIndex, 0);
    EXPECT_EQ(op.OpenPath().PieceCount(), 0);
    EXPECT_EQ(op.completions, std::vector<int>{1});
    // Closing must also release the highlight, both the operation's pointer and the selected bit
    // in the drawing.
    EXPECT_EQ(op.HighlightedElement(), nullptr);
    EXPECT_EQ(SelectedCount(), 0);
}

TEST_F(SelLoopTest, FreeTraceClosesARectangleEdgeByEdgeWithinOneMicron)
{
    // The last edge stops short of the first corner by `gap`.
    struct Case {
        double gap;
        bool closes;
    };
    // Gaps of 0 and 0.0004 mm count as closed and 0.002 mm does not, which puts the one-micron
    // limit between the tested values.
    for (const Case c : {Case{0.0, true}, Case{0.0004, true}, Case{0.002, false}}) {
        SCOPED_TRACE(c.gap);
        // Restarts the entity indices at 0 for each gap; the checks below expect edge i to be
        // Root().At(i).
        Root().Clear();
        std::vector<Seg> rect = Rectangle({20, 20}, {60, 40});
        // The last edge runs from (20,40) down to (20,20), so a larger y at its end stops it short
        // of the first corner.
        rect[3].b.y += c.gap;
        AddLines(rect);
        RecordingLoop& op = Start(1);
        Click(Mm(20, 20)); // start
        // Each row holds the two clicks for one edge: a point along it to pick it, then the corner
        // where the trace leaves it.
        const BenchPoint edges[4][2] = {{Mm(40, 20), Mm(60, 20)},
                                        {Mm(60, 30), Mm(60, 40)},
                                        {Mm(40, 40), Mm(20, 40)},
                                        {Mm(20, 30), Mm(20, 20)}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            Click(edges[i][0]);
            ASSERT_EQ(op.FreeTraceState(), 2);
            EXPECT_EQ(op.HighlightedElement(), Root().At(i));
            EXPECT_TRUE(Root().At(i)->IsSelected());
            Click(edges[i][1]);
            EXPECT_EQ(SelectedCount(), 0);
            // The fourth edge is left out because its outcome depends on the gap and is checked
            // after the loop.
            if (i < 3) {
                EXPECT_EQ(op.FreeTraceState(), 1);
                EXPECT_EQ(op.OpenPath().PieceCount(), i + 1);
            }
        }
        if (c.closes) {
            EXPECT_EQ(op.FreeTraceState(), 0);
            ASSERT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{4});
            ExpectPoints(LoopStarts(op.Loops(), 0), {{20, 20}, {60, 20}, {60, 40}, {20, 40}});
            EXPECT_EQ(op.OpenPath().PieceCount(), 0);
            EXPECT_EQ(op.completions, std::vector<int>{1});
        } else {
            // With the gap too wide the fourth edge is kept like the others: the path stays open
            // with four pieces and waits for a further element.
            EXPECT_EQ(op.FreeTraceState(), 1);
            EXPECT_TRUE(op.Loops().loopSizes.empty());
            EXPECT_EQ(op.OpenPath().PieceCount(), 4);
            EXPECT_TRUE(op.completions.empty());
            // Required closed: neither the button nor Enter finishes it.
            Option(VCKOpSelLoop::kFinishButton);
            Type(u"");
            EXPECT_TRUE(op.Loops().loopSizes.empty());
            EXPECT_EQ(op.OpenPath().PieceCount(), 4);
        }
    }
}

// Each right click undoes the latest thing: first the highlighted element, with the finished piece
// kept, then the piece. Removing the first piece takes the start point too, so the state falls to
// 0, not 1.
TEST_F(SelLoopTest, FreeTraceStepsBackThroughItsStates)
{
    AddLines(Rectangle({20, 20}, {60, 40}));
    RecordingLoop& op = Start(1);
    Click(Mm(20, 20));
    Click(Mm(40, 20));
    Click(Mm(60, 20));
    Click(Mm(60, 30));
    ASSERT_EQ(op.FreeTraceState(), 2);
    ASSERT_EQ(op.OpenPath().PieceCount(), 1);
    RightClick(); // the highlight goes
    EXPECT_EQ(op.FreeTraceState(), 1);
    EXPECT_EQ(SelectedCount(), 0);
    RightClick(); // the first piece goes
    EXPECT_EQ(op.FreeTraceState(), 0);
    EXPECT_EQ(op.OpenPath().PieceCount(), 0);
    RightClick(); // no loop to take back
    EXPECT_EQ(op.FreeTraceState(), 0);
    // Pieces of an unfinished path are not loops, so none of these steps reports a completion.
    EXPECT_TRUE(op.completions.empty());
}

TEST_F(SelLoopTest, OpenPathsFinishWhenTheSubclassAllowsThem)
{
    AddLines(Rectangle({20, 20}, {60, 40}));
    // Both ways of finishing must give the same loop. Each round starts a new operation, so its
    // loops and completions begin empty.
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "button 112");
        RecordingLoop& op = Start(1, 0);
        Click(Mm(20, 20));
        Click(Mm(40, 20));
        Click(Mm(60, 20));
        Click(Mm(60, 30));
        Click(Mm(60, 40));
        ASSERT_EQ(op.OpenPath().PieceCount(), 2);
        // 1 means that what has been gathered may be finished now; here two edges suffice because
        // open paths are allowed.
        EXPECT_EQ(op.GetLoopState(), 1);
        if (byEnter)
            Type(u"");
        else
            Option(VCKOpSelLoop::kFinishButton);
        ASSERT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{2});
        // The path ends at (60,40), which does not appear because only the starts of pieces are
        // listed.
        ExpectPoints(LoopStarts(op.Loops(), 0), {{20, 20}, {60, 20}});
        EXPECT_EQ(op.OpenPath().PieceCount(), 0);
        EXPECT_EQ(op.FreeTraceState(), 0);
        EXPECT_EQ(op.completions, std::vector<int>{1});
        EXPECT_EQ(op.GetStep(), 1);
    }
}

// Polylines and text are refused here under the fill command, while a spline is refused only under
// offset. A refused pick leaves the trace waiting for an element, with nothing selected.
TEST_F(SelLoopTest, FreeTraceRefusesElementsItCannotTrace)
{
    AddLines({{{20, 20}, {60, 20}}});
    AddPolyline({{20, 60}, {60, 60}, {60, 80}}, false);
    auto text = std::make_unique<CKRVText>();
    text->text = u"A";
    text->insert = {100, 90};
    text->textWidth = 20;
    text->height = 5;
    Add(std::move(text));
    // A temporary polyline supplies the curve from which the spline is made; the drawing gets the
    // spline only.
    CKRVPolyLine path;
    path.vertices = {{120, 20}, {140, 40}, {160, 20}, {180, 40}};
    Add(CreateNurbsFromCurve(path));

    struct Case {
        const char* name;
        uint32_t command;
        BenchPoint element;
        int32_t state; // after the pick
    };
    // Both spline rows click the same point. The second proves that the click hits the spline, so
    // the first is a refusal and not a miss. The line row likewise shows that offset does not
    // refuse everything.
    const Case cases[] = {
        {"polyline", ID_INPUT_FILL, Mm(40, 60), 1},
        {"text", ID_INPUT_FILL, Mm(110, 88), 1},
        {"spline under offset", ID_INPUT_OFFSET, Mm(140, 40), 1},
        {"spline elsewhere", ID_INPUT_FILL, Mm(140, 40), 2},
        {"line under offset", ID_INPUT_OFFSET, Mm(40, 20), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An element highlighted by the operation before stays selected.
        (void)bench.Document().ClearSelection(0);
        RecordingLoop& op = Start(1, 1, c.command);
        // The start is a free point away from all elements, so the trace reaches state 1 without
        // involving any of them.
        Click(Mm(10, 95)); // start
        ASSERT_EQ(op.FreeTraceState(), 1);
        Click(c.element);
        EXPECT_EQ(op.FreeTraceState(), c.state);
        // State 2 must go with exactly one selected element and state 1 with none.
        EXPECT_EQ(SelectedCount(), c.state == 2 ? 1 : 0);
        EXPECT_EQ(op.HighlightedElement() != nullptr, c.state == 2);
    }
}

// In mode 4 a closed polyline picked first becomes a loop by itself, while an open one adds its
// vertices to the chain.
TEST_F(SelLoopTest, PolylinePicksMakeLoopsOrVertexRuns)
{
    AddPolyline({{120, 60}, {160, 60}, {160, 90}, {120, 90}}, true);
    AddPolyline({{20, 60}, {60, 60}, {60, 80}}, false);
    RecordingLoop& op = Start(3);
    ASSERT_EQ(op.LoopMode(), 4);
    EXPECT_EQ(op.GetStatusPrompt(), u"ポリライン、点を指定してください。");

    // A closed polyline as the first pick is a loop at once.
    Click(Mm(140, 60));
    ASSERT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{4});
    ExpectPoints(LoopStarts(op.Loops(), 0), {{120, 60}, {160, 60}, {160, 90}, {120, 90}});
    // The finished loop bypasses the chain, so the next click starts a fresh one.
    EXPECT_EQ(op.Chain().count, 0);
    EXPECT_EQ(op.completions, std::vector<int>{1});
    EXPECT_EQ(SelectedCount(), 0);

    // A plain vertex, then an open polyline's three; one right click takes
    // the three back together.
    Click(Mm(10, 10));
    Click(Mm(40, 60));
    // One plain vertex plus the polyline's three make four. The click at (40,60) picks the
    // polyline and is not itself a vertex.
    ASSERT_EQ(op.Chain().count, 4);
    ExpectPoints({op.Chain().points.begin(), op.Chain().points.begin() + 4},
                 {{10, 10}, {20, 60}, {60, 60}, {60, 80}});
    EXPECT_EQ(op.GetLoopState(), 1);
    RightClick();
    // The chain remembers how many vertices each pick brought: 4 falls to 1 and then to 0.
    EXPECT_EQ(op.Chain().count, 1);
    RightClick();
    EXPECT_EQ(op.Chain().count, 0);
    // With the chain empty the last loop goes.
    RightClick();
    EXPECT_TRUE(op.Loops().loopSizes.empty());
    // Only removing the finished loop is reported; the two steps back within the chain add no
    // entry.
    EXPECT_EQ(op.completions, (std::vector<int>{1, 0}));
}

// A point list can be finished from three vertices on. The loop state follows its length: 0 when
// empty, -1 with two vertices, 1 with three.
TEST_F(SelLoopTest, PointListFinishesFromThreeVertices)
{
    RecordingLoop& op = Start(2);
    ASSERT_EQ(op.LoopMode(), 3);
    EXPECT_EQ(op.GetLoopState(), 0);
    Click(Mm(20, 60));
    Click(Mm(60, 60));
    EXPECT_EQ(op.GetLoopState(), -1);
    Option(VCKOpSelLoop::kFinishButton);
    EXPECT_TRUE(op.Loops().loopSizes.empty());
    // A refused finish must leave the vertices in place, so that the user can go on adding to
    // them.
    EXPECT_EQ(op.Chain().count, 2);
    Type(u""); // not taken with two vertices
    EXPECT_EQ(op.Chain().count, 2);

    Click(Mm(40, 90));
    EXPECT_EQ(op.GetLoopState(), 1);
    Option(VCKOpSelLoop::kFinishButton);
    ASSERT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{3});
    ExpectPoints(LoopStarts(op.Loops(), 0), {{20, 60}, {60, 60}, {40, 90}});
    // The vertices moved into the loop; left behind, they would become part of the next one.
    EXPECT_EQ(op.Chain().count, 0);
    EXPECT_EQ(op.completions, std::vector<int>{1});

    // Typed vertices and Enter make a second one.
    for (const tagDVT2D p : {tagDVT2D{100, 10}, tagDVT2D{140, 10}, tagDVT2D{120, 40}})
        Type(TypedPoint(p));
    ASSERT_EQ(op.Chain().count, 3);
    Type(u"");
    // The typed points form a loop of their own behind the first instead of extending it.
    ASSERT_EQ(op.Loops().loopSizes, (std::vector<uint32_t>{3, 3}));
    ExpectPoints(LoopStarts(op.Loops(), 1), {{100, 10}, {140, 10}, {120, 40}});
    EXPECT_EQ(op.completions, (std::vector<int>{1, 1}));
}

TEST_F(SelLoopTest, ClosedLoopModeTakesTypedPoints)
{
    AddLines(Rectangle({20, 20}, {60, 40}));
    RecordingLoop& op = Start(0);
    // Enter is passed on as the finish option only once a loop exists, so nothing may be recorded
    // here.
    Type(u""); // no loop yet: not taken, nothing sent
    EXPECT_TRUE(op.options.empty());
    // A number that does not read, a line without a comma, a point inside
    // the rectangle.
    for (const std::u16string& line :
         {std::u16string(u"4o,70"), std::u16string(u"40"), TypedPoint({40, 30})})
        Type(line);
    // The errors come in typing order: 2 for the number that does not read, 3 for the missing
    // comma. The third line is valid, adds no error and picks the rectangle like a click at
    // (40,30).
    EXPECT_EQ(bench.Frame().inputErrors, (std::vector<int>{2, 3}));
    ASSERT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{4});
    EXPECT_EQ(LoopEntities(op.Loops(), 0), (std::vector<int32_t>{0, 1, 2, 3}));
    // With a loop an empty line is the finish option, for the subclass.
    Type(u"");
    EXPECT_EQ(op.options, std::vector<int32_t>{VCKOpSelLoop::kFinishButton});
    EXPECT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{4});
}

// With Ctrl the direction from the last vertex is rounded to a multiple of the angle step while
// the distance to the pointer is kept.
TEST_F(SelLoopTest, CtrlTurnsTheRubberBandToTheAngleStep)
{
    Options().AngleStep = 45.0;
    RecordingLoop& op = Start(2);
    Click(Mm(20, 60));
    // From (20,60) to (40,65) the distance is about 20.616 and the angle about 14 degrees. That
    // rounds to 0, so the turned point is about (40.616, 60).
    const double r = std::hypot(20.0, 5.0);
    struct Move {
        const char* name;
        BenchPoint at;
        uint32_t keys;
        tagDVT2D current;
        size_t warps; // so far
    };
    // The rows run in order on one operation and the warp count accumulates: the last row still
    // expects 1 because a move without Ctrl must not move the pointer.
    const Move moves[] = {
        // 2 mm off the turned point: 4 pixels in y, the pointer stays.
        {"near", Mm(40, 62), MK_CONTROL, {20 + std::hypot(20.0, 2.0), 60}, 0},
        // 5 mm off: 10 pixels, the pointer goes onto it.
        {"far", Mm(40, 65), MK_CONTROL, {20 + r, 60}, 1},
        {"without Ctrl", Mm(40, 65), 0, {40, 65}, 1},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        bench.Run(std::vector<BenchRow>{{.input = BenchInput::Move, .at = m.at, .keys = m.keys}});
        EXPECT_NEAR(op.Current().x, m.current.x, 1e-9);
        EXPECT_NEAR(op.Current().y, m.current.y, 1e-9);
        EXPECT_EQ(bench.Window().warps.size(), m.warps);
    }
    // The warp is recorded in client pixels, so the expected millimetre point goes through the
    // bench's own conversion before the comparison.
    const DcPoint warped = bench.Window().warps.at(0);
    EXPECT_EQ(warped.x, bench.Client(Mm(20 + r, 60)).x);
    EXPECT_EQ(warped.y, bench.Client(Mm(20 + r, 60)).y);
    // A Ctrl+click takes the turned point as its vertex.
    Click(Mm(40, 65), MK_CONTROL);
    ASSERT_EQ(op.Chain().count, 2);
    EXPECT_NEAR(op.Chain().points[1].x, 20 + r, 1e-9);
    EXPECT_NEAR(op.Chain().points[1].y, 60, 1e-9);
}

// A change of mode drops the unfinished input, here two vertices, because the new mode gathers its
// path in another way. Finished loops belong to the operation and stay.
TEST_F(SelLoopTest, SwitchingTheComboKeepsFinishedLoopsAndDropsTheChain)
{
    RecordingLoop& op = Start(2);
    Click(Mm(20, 60));
    Click(Mm(60, 60));
    Click(Mm(40, 90));
    Option(VCKOpSelLoop::kFinishButton);
    Click(Mm(100, 60));
    Click(Mm(140, 60));
    ASSERT_EQ(op.Chain().count, 2);

    // The new selection must be in the list before the option is sent, since the operation reads
    // it while handling the command.
    bench.Frame().optionLists[VCKOpSelLoop::kClosedLoopCombo] = 1;
    Option(VCKOpSelLoop::kClosedLoopCombo);
    EXPECT_EQ(op.LoopMode(), 2);
    EXPECT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{3});
    EXPECT_EQ(op.Chain().count, 0);
    EXPECT_EQ(op.FreeTraceState(), 0);
    EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");
}

// The band as the view's client context would get it: every straight
// stroke drawn, as device end points.
std::vector<std::pair<DcPoint, DcPoint>> FeedbackSegments(OperationBench& bench, VCKOperate& op)
{
    // The recorder takes the window's capabilities and the view prepares it before the context is
    // built, so the recorded points are in the same pixels as bench.Client gives.
    RecordingDC dc(bench.Window().ScreenCaps());
    bench.View().OnPrepareDC(dc);
    CKDrawContext ctx;
    (void)bench.View().BuildDrawContext(dc, ctx);
    (void)op.DrawFeedback(ctx);
    std::vector<std::pair<DcPoint, DcPoint>> out;
    for (const DcRecord& r : dc.records()) {
        // Other kinds of record are skipped; the result holds straight strokes only.
        if (r.kind != DcRecord::Kind::Line && r.kind != DcRecord::Kind::Polyline)
            continue;
        // A polyline of n points gives n - 1 segments. Writing the test as i + 1 < size keeps it
        // correct for an empty record, where size - 1 would wrap around.
        for (size_t i = 0; i + 1 < r.points.size(); ++i)
            out.emplace_back(r.points[i], r.points[i + 1]);
    }
    return out;
}

TEST_F(SelLoopTest, FeedbackDrawsTheLoopsAndTheRubberBand)
{
    AddLines(Rectangle({20, 20}, {60, 40}));
    RecordingLoop& op = Start(2); // point list
    Click(Mm(100, 60));
    Click(Mm(140, 60));
    // A move without a click: the pointer's place is the free end of the rubber band.
    bench.Run(std::vector<BenchRow>{{.input = BenchInput::Move, .at = Mm(120, 90)}});
    const auto px = [&](double x, double y) { return bench.Client(Mm(x, y)); };
    // A segment may be drawn from either end, so both orders count as equal.
    const auto same = [](std::pair<DcPoint, DcPoint> a, std::pair<DcPoint, DcPoint> b) {
        const auto eq = [](DcPoint p, DcPoint q) { return p.x == q.x && p.y == q.y; };
        return (eq(a.first, b.first) && eq(a.second, b.second)) ||
               (eq(a.first, b.second) && eq(a.second, b.first));
    };
    // The equal counts together with exactly one match for each wanted segment rule out missing,
    // doubled and extra strokes.
    const auto expectSegments = [&](std::vector<std::pair<DcPoint, DcPoint>> want) {
        const auto got = FeedbackSegments(bench, op);
        ASSERT_EQ(got.size(), want.size());
        for (const auto& w : want)
            EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](auto g) { return same(g, w); }), 1)
                << w.first.x << "," << w.first.y << " " << w.second.x << "," << w.second.y;
    };
    // Vertex to vertex, then the last vertex to the pointer.
    expectSegments({{px(100, 60), px(140, 60)}, {px(140, 60), px(120, 90)}});

    // The rectangle picked as a loop: its four edges, and the chain no more.
    bench.Frame().optionLists[VCKOpSelLoop::kClosedLoopCombo] = 0;
    // Switching to mode 0 also drops the two vertices, so neither their line nor the rubber band
    // may appear in the next drawing.
    Option(VCKOpSelLoop::kClosedLoopCombo);
    Click(Mm(40, 30));
    ASSERT_EQ(op.Loops().loopSizes, std::vector<uint32_t>{4});
    expectSegments({{px(20, 20), px(60, 20)},
                    {px(60, 20), px(60, 40)},
                    {px(60, 40), px(20, 40)},
                    {px(20, 40), px(20, 20)}});
}

} // namespace
