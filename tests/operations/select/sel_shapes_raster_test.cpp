// The shape selections in raster mode through the view: a layer holding
// separate black shapes, selected by a crossing line, windows, polygons
// and along a line, an arc and a circle, with the remove mode and the
// keys, against a naive bit-array model of the selected pixels (each
// shape's pixels found by a flood fill of the picture drawn in the test,
// a window's or a polygon's cut by hand-computed pixel ranges).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "operations/select/sel_raster.h"
#include "operations/select/select_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/picture_bench.h"

namespace {

// 5 pixels a millimetre (127 dpi): the image covers the bench's 200 × 100
// mm sheet, and the bench shows 2 client pixels a millimetre.
constexpr double kPpm = 5;
constexpr uint32_t kColumns = 1000, kRows = 500;

constexpr uint32_t A = 1, B = 2, C = 4, D = 8, E = 16;
// Seeds of the shapes, image pixels.
struct Seed {
    uint32_t x, y;
};
constexpr std::array<Seed, 5> kSeeds{{
    {100, 100}, // A: horizontal bar 100..300 × 100..105, sheet (20..60.2, 20..21.2)
    {400, 100}, // B: vertical bar 400..405 × 100..300, sheet (80..81.2, 20..60.2)
    {140, 350}, // C: ring about (200, 350) of radius 60, sheet centre (40, 70) r 12
    {850, 400}, // D: square 850..870 × 400..420
    {540, 350}, // E: upper half ring about (600, 350) of radius 60, sheet centre (120, 70)
}};

// A ring of stroke width 5 about (cx, cy), only above the centre's row
// when `upper`.
void drawRing(BitModel& m, int32_t cx, int32_t cy, bool upper)
{
    for (int32_t y = cy - 63; y <= cy + 63; ++y)
        for (int32_t x = cx - 63; x <= cx + 63; ++x) {
            const double d = std::hypot(double(x - cx), double(y - cy));
            if (std::fabs(d - 60) <= 2.5 && (!upper || y <= cy))
                m.at(uint32_t(x), uint32_t(y)) = 1;
        }
}

void drawShapes(BitModel& m)
{
    fillRect(m, 100, 100, 300, 105);
    fillRect(m, 400, 100, 405, 300);
    drawRing(m, 200, 350, false);
    fillRect(m, 850, 400, 870, 420);
    drawRing(m, 600, 350, true);
}

class SelShapesRasterTest : public PictureBenchTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        PictureBenchTest::SetUp();
        drawShapes(picture);
        for (size_t i = 0; i < kSeeds.size(); ++i)
            shapes[i] = objectAt(picture, kSeeds[i].x, kSeeds[i].y);
        ASSERT_NO_FATAL_FAILURE(OpenBench(picture, "shapes.tif", 2));
        bench->Manager().UseFactoryTable(SelectFactoryTable());
    }

    CKRsVtGrp& Root() { return *Doc().RootGroup(); }
    VCKOperate& Op() { return *bench->Manager().MainOperation(); }

    void Start(uint32_t command)
    {
        ASSERT_EQ(bench->Manager().CreateOperation(command, 0), 1);
        ASSERT_EQ(Op().GetCommandId(), int32_t(command));
    }
    // Nothing selected, the remove mode as given, then `bits` selected by
    // windows round the shapes (a call the operations do not use).
    void Reset(int removeMode = 0, uint32_t bits = 0)
    {
        (void)Layer().SelectWholeImage(1, 1);
        Doc().rasterRemoveMode = 0;
        for (size_t i = 0; i < shapes.size(); ++i)
            if (bits & (1u << i)) {
                ASSERT_EQ(selectPixels(shapes[i]), 1);
            }
        ASSERT_TRUE(Selection() == Shapes(bits));
        Doc().rasterRemoveMode = removeMode;
    }
    // Selects the pixels of `m` by windows one row long each run.
    int selectPixels(const BitModel& m)
    {
        for (uint32_t y = 0; y < m.rows; ++y)
            for (uint32_t x = 0; x < m.columns; ++x) {
                if (!m.at(x, y))
                    continue;
                uint32_t end = x;
                while (end + 1 < m.columns && m.at(end + 1, y))
                    ++end;
                const gPoint a{double(x), double(y)}, b{double(end), double(y)};
                if (Layer().SelectWindow(&a, &b, 0) != 1)
                    return 0;
                x = end;
            }
        return 1;
    }
    BitModel Shapes(uint32_t bits) const
    {
        BitModel m(kRows, kColumns);
        for (size_t i = 0; i < shapes.size(); ++i)
            if (bits & (1u << i))
                m = orModels(m, shapes[i]);
        return m;
    }
    BitModel Selection()
    {
        Layer().Preamble();
        return selection();
    }
    // The selection is exactly `expected`, the rest of the picture stays
    // in the image and nothing is lost.
    void ExpectSelection(const BitModel& expected)
    {
        const BitModel selected = Selection();
        EXPECT_EQ(blackCount(selected), blackCount(expected));
        EXPECT_TRUE(selected == expected);
        EXPECT_TRUE(current() == andNotModels(picture, expected));
        EXPECT_EQ(Layer().hasSelection, blackCount(expected) ? 1 : 0);
    }
    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }
    void Type(double x, double y)
    {
        const std::string text =
            std::to_string(x) + "," + std::to_string(Doc().SheetHeightMm() - y);
        Run({{.input = BenchInput::Typed, .text = std::u16string(text.begin(), text.end())}});
    }
    static BenchRow Press(double x, double y, uint32_t keys = 0)
    {
        return {.input = BenchInput::LeftDown, .at = Mm(x, y), .keys = keys};
    }
    static BenchRow Release(double x, double y, uint32_t keys = 0)
    {
        return {.input = BenchInput::LeftUp, .at = Mm(x, y), .keys = keys};
    }
    static BenchRow Click(double x, double y, uint32_t keys = 0)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y), .keys = keys};
    }

    BitModel picture{kRows, kColumns};
    std::array<BitModel, 5> shapes{};
};

// The model of a window cut: the picture's pixels in the sheet window
// from (x0, y0) to (x1, y1) mm, whose corners fall on whole pixels.
BitModel cut(const BitModel& picture, double x0, double y0, double x1, double y1)
{
    return windowOf(picture, uint32_t(x0 * kPpm), uint32_t(y0 * kPpm), uint32_t(x1 * kPpm),
                    uint32_t(y1 * kPpm));
}

struct CrossCase {
    const char* name;
    int removeMode;
    uint32_t before;
    BenchPoint at, to;
    uint32_t keys;
    uint32_t after;
    size_t redraws;
};

// The line from (30, 15) to (90, 45) mm touches the bars A and B and
// nothing else; (28.4, 70) lies on the ring C.
TEST_F(SelShapesRasterTest, CrossingLineFollowsTheRemoveModeAndCtrl)
{
    const CrossCase cases[] = {
        {"line adds what it touches", 0, 0, Mm(30, 15), Mm(90, 45), 0, A | B, 1},
        {"line adds to the selection", 0, D, Mm(30, 15), Mm(90, 45), 0, A | B | D, 1},
        {"line drawn backwards", 0, 0, Mm(90, 45), Mm(30, 15), 0, A | B, 1},
        {"ctrl line removes", 0, A | B | C, Mm(30, 15), Mm(90, 45), MK_CONTROL, C, 1},
        {"remove mode: line removes", 1, A | B, Mm(30, 15), Mm(90, 45), 0, 0, 1},
        {"remove mode: ctrl line adds", 1, 0, Mm(30, 15), Mm(90, 45), MK_CONTROL, A | B, 1},
        {"line on white picks nothing", 0, C, Mm(100, 10), Mm(150, 30), 0, C, 1},
        {"click adds the object", 0, 0, Mm(28.4, 70), Mm(28.4, 70), 0, C, 1},
        {"short drag is a click", 0, 0, Mm(28.4, 70), Mm(28.4, 71.5), 0, C, 1},
        {"remove mode: click removes", 1, A | C, Mm(28.4, 70), Mm(28.4, 70), 0, A, 1},
        {"click on white picks nothing", 0, B, Mm(100, 10), Mm(100, 10), 0, B, 1},
    };
    Start(ID_SELECT_CROSS);
    for (const CrossCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.removeMode, c.before);
        bench->Frame().viewUpdates.clear();
        Run({{.input = BenchInput::Drag, .at = c.at, .to = c.to, .keys = c.keys}});
        ExpectSelection(Shapes(c.after));
        EXPECT_EQ(bench->Frame().viewUpdates.size(), c.redraws);
        EXPECT_EQ(Op().GetStep(), 0);
    }
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
    EXPECT_EQ(bench->Ui().waitCursorDepth(), 0);
}

// A typed second point ends the line there and takes the remove mode as it
// is; after a typed first point a press only waits for its release.
TEST_F(SelShapesRasterTest, CrossingLineTypedPoints)
{
    Start(ID_SELECT_CROSS);
    Reset(1, A | B | C);
    Type(30, 15);
    EXPECT_EQ(Op().GetStep(), 1);
    Type(90, 45);
    EXPECT_EQ(Op().GetStep(), 0);
    ExpectSelection(Shapes(C));

    Reset(0, 0);
    Type(30, 15);
    Run({Press(100, 10)});
    EXPECT_EQ(Op().GetStep(), 1);
    ExpectSelection(Shapes(0));
    Run({Release(90, 45)});
    EXPECT_EQ(Op().GetStep(), 0);
    ExpectSelection(Shapes(A | B));
}

struct WindowCase {
    const char* name;
    int removeMode;
    uint32_t before;
    uint32_t keys;
    bool inside; // the window's pixels end up selected, else removed
};

// 33458 picks the pixels inside the window (30, 15)–(50, 30) mm: the
// middle of the bar A.
TEST_F(SelShapesRasterTest, WindowPixelsFollowTheRemoveModeAndCtrl)
{
    const BitModel window = cut(picture, 30, 15, 50, 30);
    ASSERT_GT(blackCount(window), 0u);
    ASSERT_LT(blackCount(window), blackCount(Shapes(A)));
    const WindowCase cases[] = {
        {"adds the pixels", 0, 0, 0, true},
        {"ctrl removes them", 0, A, MK_CONTROL, false},
        {"remove mode removes them", 1, A, 0, false},
        {"remove mode with ctrl adds them", 1, 0, MK_CONTROL, true},
    };
    Start(ID_SELECT_RECT);
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.removeMode, c.before);
        Run({Click(30, 15, c.keys), Click(50, 30, c.keys)});
        ExpectSelection(c.inside ? window : andNotModels(Shapes(A), window));
        EXPECT_EQ(Op().GetStep(), 0);
    }
    // Typed corners always add, whatever the remove mode.
    Reset(1, 0);
    Type(30, 15);
    Type(50, 30);
    ExpectSelection(window);
}

// A second corner level with the first, or straight above it, makes no
// window: nothing is selected and nothing redrawn.
TEST_F(SelShapesRasterTest, AWindowWithoutWidthOrHeightDoesNothing)
{
    Start(ID_SELECT_RECT);
    Reset();
    bench->Frame().viewUpdates.clear();
    Run({Click(30, 15), Click(30, 30), Click(30, 20.5), Click(60, 20.5)});
    EXPECT_EQ(Op().GetStep(), 0);
    ExpectSelection(Shapes(0));
    EXPECT_TRUE(bench->Frame().viewUpdates.empty());
}

// 33459 picks the objects crossing or inside the window.
TEST_F(SelShapesRasterTest, WindowObjects)
{
    Start(33459);
    Reset();
    Run({Click(30, 15), Click(90, 45)});
    ExpectSelection(Shapes(A | B));
    Reset(1, A | B | D);
    Run({Click(30, 15), Click(90, 45)});
    ExpectSelection(Shapes(D));

    // Vectorize on select converts what the window added, under one record.
    Reset();
    Doc().selectAndCut = kSelectActionVectorize;
    Options().Convert.deleteRaster = 1;
    Run({Click(30, 15), Click(90, 45)});
    ASSERT_EQ(Doc().UndoManager().RecordCount(), 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 5);
    EXPECT_GE(Root().Count(), 2);
    EXPECT_EQ(Layer().hasSelection, 0);
    EXPECT_EQ(whole(Layer()), andNotModels(picture, Shapes(A | B)));
}

struct PolygonCase {
    const char* name;
    uint32_t command;
    int removeMode;
    uint32_t before;
    std::vector<BenchRow> rows;
    BitModel after;
};

// Polygons round (25..55, 15..30) mm cut the bar A; the triangle (62, 10),
// (120, 10), (62, 90) holds the bar B alone.
TEST_F(SelShapesRasterTest, PolygonsCloseAndSelect)
{
    const BitModel rect = cut(picture, 25, 15, 55, 30);
    const BitModel crossed = cut(picture, 35, 15, 55, 30);
    const PolygonCase cases[] = {
        {"closed on the first vertex",
         ID_SELECT_POLYGON,
         0,
         0,
         {Click(25, 15), Click(55, 15), Click(55, 30), Click(25, 30), Click(25, 15)},
         rect},
        {"a repeated vertex counts once",
         ID_SELECT_POLYGON,
         0,
         0,
         {Click(25, 15), Click(55, 15), Click(55, 15), Click(55, 30), Click(25, 30), Click(25, 15)},
         rect},
        {"closed where the last edge crosses the first",
         ID_SELECT_POLYGON,
         0,
         0,
         {Click(25, 15), Click(55, 15), Click(55, 30), Click(35, 30), Click(35, 5)},
         crossed},
        {"ctrl at the close removes",
         ID_SELECT_POLYGON,
         0,
         A,
         {Click(25, 15), Click(55, 15), Click(55, 30), Click(25, 30), Click(25, 15, MK_CONTROL)},
         andNotModels(Shapes(A), rect)},
        {"remove mode removes",
         ID_SELECT_POLYGON,
         1,
         A,
         {Click(25, 15), Click(55, 15), Click(55, 30), Click(25, 30), Click(25, 15)},
         andNotModels(Shapes(A), rect)},
        {"shift closes on the vertices so far",
         33461,
         0,
         0,
         {Click(62, 10), Click(120, 10), Click(62, 90), Click(150, 95, MK_SHIFT)},
         Shapes(B)},
        {"objects cut by the polygon stay out",
         33461,
         0,
         D,
         {Click(25, 15), Click(55, 15), Click(55, 30), Click(25, 30), Click(25, 15)},
         Shapes(D)},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.command);
        Reset(c.removeMode, c.before);
        bench->Frame().viewUpdates.clear();
        Run(c.rows);
        EXPECT_EQ(Op().GetStep(), 0);
        ExpectSelection(c.after);
        EXPECT_EQ(bench->Frame().viewUpdates.size(), 1u);
    }
    EXPECT_EQ(bench->Ui().waitCursorDepth(), 0);
}

// Two presses of a polygon do not close it, whatever the keys; the right
// button takes the vertices back one by one and puts the pointer on each
// one it takes; at the first it gives the polygon up.
TEST_F(SelShapesRasterTest, PolygonRightButtonTakesVerticesBack)
{
    Start(ID_SELECT_POLYGON);
    Reset();
    const auto right = [] {
        return std::vector<BenchRow>{{.input = BenchInput::RightDown, .at = Mm(100, 80)},
                                     {.input = BenchInput::RightUp, .at = Mm(100, 80)}};
    };
    Run({Click(25, 15), Click(55, 15), Click(55, 15, MK_SHIFT)});
    EXPECT_EQ(Op().GetStep(), 2) << "two vertices do not close; a repeated one is not added";
    Run({Click(55, 30)});
    ASSERT_EQ(Op().GetStep(), 3);
    bench->Window().warps.clear();
    Run(right());
    EXPECT_EQ(Op().GetStep(), 2);
    Run(right());
    EXPECT_EQ(Op().GetStep(), 1);
    // The bench shows 2 client pixels a millimetre, the sheet's top at 50.
    EXPECT_EQ(bench->Window().warps, (std::vector<DcPoint>{{110, 50 + 60}, {110, 50 + 30}}));
    Run({Click(55, 15), Click(55, 30), Click(25, 30), Click(25, 15)});
    EXPECT_EQ(Op().GetStep(), 0);
    ExpectSelection(cut(picture, 25, 15, 55, 30));

    Reset();
    Run({Click(25, 15)});
    Run(right());
    EXPECT_EQ(Op().GetStep(), 0);
    EXPECT_EQ(bench->Window().warps.size(), 2u);
    Run({Click(55, 15), Click(55, 30), Click(25, 30)});
    EXPECT_EQ(Op().GetStep(), 3) << "a new polygon starts at (55, 15)";
}

// Typed vertices act as presses without keys and take the remove mode as
// it is.
TEST_F(SelShapesRasterTest, PolygonTypedVertices)
{
    Start(ID_SELECT_POLYGON);
    Reset(1, A);
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{25, 15}, {55, 15}, {55, 30}, {25, 30}, {25, 15}})
        Type(x, y);
    EXPECT_EQ(Op().GetStep(), 0);
    ExpectSelection(andNotModels(Shapes(A), cut(picture, 25, 15, 55, 30)));
}

struct AlongCase {
    const char* name;
    uint32_t command;
    std::vector<BenchPoint> points;
    int removeMode;
    uint32_t before;
    uint32_t keys; // at the last press
    uint32_t after;
};

// Along the bar A from beyond one end to beyond the other, the circle
// over the ring C's diameter, the arc through the half ring E either way
// round; Shift inverts the remove mode.
TEST_F(SelShapesRasterTest, AlongALineAnArcOrACircle)
{
    const std::vector<BenchPoint> line{Mm(18, 20.5), Mm(62, 20.5)};
    const std::vector<BenchPoint> circle{Mm(28, 70), Mm(52, 70)};
    const std::vector<BenchPoint> arc{Mm(108, 70), Mm(132, 70), Mm(120, 58)};
    const std::vector<BenchPoint> arcBack{Mm(132, 70), Mm(108, 70), Mm(120, 58)};
    const std::vector<BenchPoint> lowerArc{Mm(108, 70), Mm(132, 70), Mm(120, 82)};
    const AlongCase cases[] = {
        {"line adds", ID_SELECT_LINE, line, 0, B, 0, A | B},
        {"shift line removes", ID_SELECT_LINE, line, 0, A | B, MK_SHIFT, B},
        {"ctrl line adds", ID_SELECT_LINE, line, 0, 0, MK_CONTROL, A},
        {"remove mode: line removes", ID_SELECT_LINE, line, 1, A, 0, 0},
        {"remove mode: shift line adds", ID_SELECT_LINE, line, 1, 0, MK_SHIFT, A},
        {"circle adds", ID_SELECT_CIRCLE, circle, 0, 0, 0, C},
        {"shift circle removes", ID_SELECT_CIRCLE, circle, 0, C | D, MK_SHIFT, D},
        {"remove mode: shift circle adds", ID_SELECT_CIRCLE, circle, 1, 0, MK_SHIFT, C},
        {"arc adds", ID_SELECT_ARC, arc, 0, 0, 0, E},
        {"arc from the other end", ID_SELECT_ARC, arcBack, 0, 0, 0, E},
        {"arc on the side without raster", ID_SELECT_ARC, lowerArc, 0, 0, 0, 0},
        {"remove mode: arc removes", ID_SELECT_ARC, arc, 1, E | A, 0, A},
        {"remove mode: shift arc adds", ID_SELECT_ARC, arc, 1, 0, MK_SHIFT, E},
    };
    for (const AlongCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.command);
        Reset(c.removeMode, c.before);
        std::vector<BenchRow> rows;
        for (size_t i = 0; i < c.points.size(); ++i)
            rows.push_back({.input = BenchInput::Drag,
                            .at = c.points[i],
                            .to = c.points[i],
                            .keys = i + 1 == c.points.size() ? c.keys : 0});
        Run(rows);
        EXPECT_EQ(Op().GetStep(), 0);
        ExpectSelection(Shapes(c.after));
    }
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(bench->Ui().waitCursorDepth(), 0);
}

// Typed points act as presses and always add.
TEST_F(SelShapesRasterTest, AlongTypedPointsAlwaysAdd)
{
    Start(ID_SELECT_ARC);
    Reset(1, 0);
    Type(108, 70);
    Type(132, 70);
    Type(120, 58);
    ExpectSelection(Shapes(E));
    Start(ID_SELECT_LINE);
    Type(18, 20.5);
    Type(62, 20.5);
    ExpectSelection(Shapes(A | E));
    Start(ID_SELECT_CIRCLE);
    Type(28, 70);
    Type(52, 70);
    ExpectSelection(Shapes(A | C | E));
}

// A third point in line with the start and the end is asked again; an end
// that differs from the start only in y is taken; an end equal to the
// start is not. The right button steps back and puts the pointer on the
// end while a step remains.
TEST_F(SelShapesRasterTest, ArcStepsCollinearPointsAndTheRightButton)
{
    Start(ID_SELECT_ARC);
    Reset();
    Run({Click(108, 70), Click(108, 70)});
    EXPECT_EQ(Op().GetStep(), 1) << "an end on the start";
    Run({Click(132, 70), Click(120, 70)});
    EXPECT_EQ(Op().GetStep(), 2) << "collinear";
    EXPECT_EQ(Op().GetKeyInPrompt(), u"円弧上の点を指定");
    ExpectSelection(Shapes(0));
    Run({Click(120, 58)});
    EXPECT_EQ(Op().GetStep(), 0);
    ExpectSelection(Shapes(E));

    Run({Click(108, 70), Click(108, 60)});
    EXPECT_EQ(Op().GetStep(), 2) << "an end above the start";
    bench->Window().warps.clear();
    const std::vector<BenchRow> right{{.input = BenchInput::RightDown, .at = Mm(100, 80)},
                                      {.input = BenchInput::RightUp, .at = Mm(100, 80)}};
    Run(right);
    EXPECT_EQ(Op().GetStep(), 1);
    Run(right);
    EXPECT_EQ(Op().GetStep(), 0);
    EXPECT_EQ(bench->Window().warps, (std::vector<DcPoint>{{216, 50 + 120}}));
}

// With Ctrl the dragged end turns about the first point to the angle step
// (45° by default); the pointer jumps onto it once it lies 6 pixels or
// more off the cursor.
TEST_F(SelShapesRasterTest, LineCtrlTurnsToTheAngleStep)
{
    Start(ID_SELECT_LINE);
    Reset();
    Run({Click(100, 50)});
    bench->Window().warps.clear();
    Run({{.input = BenchInput::Move, .at = Mm(130, 60)}});
    EXPECT_TRUE(bench->Window().warps.empty()) << "without Ctrl";
    Run({{.input = BenchInput::Move, .at = Mm(130, 52), .keys = MK_CONTROL}});
    EXPECT_TRUE(bench->Window().warps.empty()) << "4 pixels off";
    Run({{.input = BenchInput::Move, .at = Mm(130, 60), .keys = MK_CONTROL}});
    // 18.4° turns to 0°: (100 + √1000, 50) mm.
    const int32_t x = int32_t(2 * (100 + std::sqrt(1000.0)) + 0.5);
    EXPECT_EQ(bench->Window().warps, (std::vector<DcPoint>{{x, 150}}));
    Run({{.input = BenchInput::Move, .at = Mm(110, 40), .keys = MK_CONTROL}});
    // 45° up the sheet: (100 + 10√2 cos 45°, 50 − 10√2 sin 45°) = (110, 40).
    EXPECT_EQ(bench->Window().warps.size(), 1u) << "on the step already";
}

// Vectorize on select: Shift no longer removes; what the line, arc or
// circle added becomes entities under one record of type 5, and undo gives
// the raster back.
TEST_F(SelShapesRasterTest, VectorizeOnSelectAlwaysAdds)
{
    Doc().selectAndCut = kSelectActionVectorize;
    Options().Convert.deleteRaster = 1;
    Start(ID_SELECT_LINE);
    Reset(1, 0);
    Run({Click(18, 20.5), Click(62, 20.5, MK_SHIFT)});
    ASSERT_EQ(Doc().UndoManager().RecordCount(), 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 5);
    EXPECT_GE(Root().Count(), 1);
    EXPECT_EQ(Layer().hasSelection, 0);
    EXPECT_EQ(whole(Layer()), andNotModels(picture, Shapes(A)));
    ASSERT_EQ(Doc().UndoManager().Undo(), 1);
    EXPECT_EQ(whole(Layer()), picture);
    EXPECT_EQ(Root().Count(), 0);

    // Along white nothing is selected and nothing converted.
    const int32_t index = Doc().UndoManager().CurrentIndex();
    Start(ID_SELECT_CIRCLE);
    Run({Click(100, 80), Click(110, 90)});
    EXPECT_EQ(Doc().UndoManager().CurrentIndex(), index);
    EXPECT_EQ(Root().Count(), 0);
}

// Without an image on the active layer the shapes select nothing and draw
// nothing.
TEST_F(SelShapesRasterTest, NoActiveLayerDoesNothing)
{
    Doc().activeLayer = 1;
    const auto run = [&](uint32_t command, std::vector<BenchRow> rows) {
        Start(command);
        bench->Frame().viewUpdates.clear();
        Run(std::move(rows));
        EXPECT_TRUE(bench->Frame().viewUpdates.empty()) << command;
        EXPECT_EQ(Op().GetStep(), 0);
    };
    run(ID_SELECT_CROSS, {{.input = BenchInput::Drag, .at = Mm(30, 15), .to = Mm(90, 45)}});
    run(ID_SELECT_LINE, {Click(18, 20.5), Click(62, 20.5)});
    run(ID_SELECT_CIRCLE, {Click(28, 70), Click(52, 70)});
    run(ID_SELECT_ARC, {Click(108, 70), Click(132, 70), Click(120, 58)});
    Doc().activeLayer = 0;
    ExpectSelection(Shapes(0));
}

} // namespace
