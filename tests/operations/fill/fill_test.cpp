// Hatching picked loops through the view, against areas worked out by hand
// with the shoelace formula: a rectangle of lines, a circle within the
// 0.001 mm chord bound, lines closed by an arc, two loops in one fill; the
// pattern kind and parameter block each combo index stores and what it
// writes back into the document; the preview's boundaries as loops come
// and go; undo and redo against the saved document.
#include <cmath>
#include <numbers>

#include "document/undo_cmd.h"
#include "entities/polyline.h"
#include "entities/trace/trace_path.h"
#include "operations/fill/tessellate_trace_piece.h"
#include "tests/operations/fill/fill_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

double Dist(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

void ExpectClosed(const CKRVFillSub& b)
{
    ASSERT_GE(b.vertices.size(), 2u);
    EXPECT_LT(Dist(b.vertices.front(), b.vertices.back()), 1e-9);
}

class FillLoops : public FillTest {
protected:
    void ClearDrawing()
    {
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
    }
};

} // namespace

// Each drawing picked with clicks inside its loops, then placed: one fill
// whose boundaries enclose the hand-computed areas. Curves are cut into
// chords no farther than 0.001 mm from them, so a boundary's area lies
// below the true one by at most 0.001 × the curve's length.
TEST_F(FillLoops, BoundaryAreasAgainstShoelace)
{
    struct Case {
        const char* name;
        void (*draw)(FillLoops&);
        std::vector<tagDVT2D> clicks;
        std::vector<double> areas; // per boundary
        double curveLength;        // of the curved pieces, for the chord bound
    };
    const Case cases[] = {
        {"rectangle",
         [](FillLoops& t) {
             t.AddPolygon({{20, 20}, {80, 20}, {80, 60}, {20, 60}});
         },
         {{50, 40}},
         {60.0 * 40.0},
         0},
        {"circle",
         [](FillLoops& t) {
             (void)t.AddCircle({100, 50}, 30);
         },
         {{100, 50}},
         {kPi * 30 * 30},
         2 * kPi * 30},
        // The upper half of the circle about (50, 40) (y runs down the
        // sheet) on a 60 × 20 rectangle's three other sides.
        {"lines and arc",
         [](FillLoops& t) {
             (void)t.AddLine({20, 60}, {80, 60});
             (void)t.AddLine({80, 60}, {80, 40});
             (void)t.AddArc({50, 40}, 30, {80, 40}, {20, 40});
             (void)t.AddLine({20, 40}, {20, 60});
         },
         {{50, 30}},
         {60.0 * 20.0 + kPi * 30 * 30 / 2},
         kPi * 30},
        // The outlines vectorizing and DXF input make: one closed polyline,
        // and an open one closed by a line.
        {"closed polyline",
         [](FillLoops& t) {
             auto poly = std::make_unique<CKRVPolyLine>();
             poly->vertices = {{20, 20}, {80, 20}, {80, 60}, {20, 60}};
             poly->open = 0;
             (void)t.scene.Add(std::move(poly));
         },
         {{50, 40}},
         {60.0 * 40.0},
         0},
        {"open polyline and a line",
         [](FillLoops& t) {
             auto poly = std::make_unique<CKRVPolyLine>();
             poly->vertices = {{20, 20}, {80, 20}, {80, 60}, {20, 60}};
             (void)t.scene.Add(std::move(poly));
             (void)t.AddLine({20, 20}, {20, 60});
         },
         {{50, 40}},
         {60.0 * 40.0},
         0},
        {"two loops",
         [](FillLoops& t) {
             t.AddPolygon({{10, 10}, {50, 10}, {50, 30}, {10, 30}});
             t.AddPolygon({{100, 40}, {130, 40}, {115, 90}});
         },
         {{30, 20}, {115, 60}},
         {40.0 * 20.0, 30.0 * 50.0 / 2},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        c.draw(*this);
        const int32_t drawn = Root().Count();
        (void)StartFill(0, 1);
        for (const tagDVT2D p : c.clicks)
            Run({Click(p.x, p.y)});
        Place();
        ASSERT_EQ(Root().Count(), drawn + 1);
        const CKRVFill* fill = FillAt(drawn);
        ASSERT_NE(fill, nullptr);
        ASSERT_EQ(fill->BoundaryCount(), int32_t(c.areas.size()));
        for (size_t k = 0; k < c.areas.size(); ++k) {
            const CKRVFillSub& b = *fill->boundaries[k];
            ExpectClosed(b);
            const double area = std::fabs(ShoelaceArea(b.vertices));
            EXPECT_LE(area, c.areas[k] + 1e-9);
            EXPECT_GE(area, c.areas[k] - 0.001 * c.curveLength - 1e-9);
        }
    }
}

// A circle's boundary: every point on the circle, beginning and ending at
// (centre x + r, centre y), and no chord's middle deeper inside than
// 0.001 mm, while the chords are not needlessly short.
TEST_F(FillLoops, CircleChordsWithinTheBound)
{
    (void)AddCircle({100, 50}, 40);
    (void)StartFill();
    Run({Click(100, 50)});
    Place();
    const CKRVFill* fill = FillAt(1);
    ASSERT_NE(fill, nullptr);
    const std::vector<tagDVT2D>& v = fill->boundaries[0]->vertices;
    EXPECT_LT(Dist(v.front(), {140, 50}), 1e-9);
    EXPECT_LT(Dist(v.back(), {140, 50}), 1e-9);
    double deepest = 0;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        EXPECT_NEAR(Dist(v[i], {100, 50}), 40, 1e-9);
        const tagDVT2D mid{(v[i].x + v[i + 1].x) / 2, (v[i].y + v[i + 1].y) / 2};
        deepest = std::max(deepest, 40 - Dist(mid, {100, 50}));
    }
    EXPECT_LE(deepest, 0.001 + 1e-12);
    EXPECT_GT(deepest, 0.0005); // the step is the bound's, not a finer one
}

// Curves too small for the chord formula (its arccos argument leaves
// [-1, 1] below r = 0.0005 and divides by zero at r = 0) still give a
// closed outline in π/4 steps; a curve of radius 0 gives its one point.
TEST(TessellateTracePiece, TinyAndZeroRadii)
{
    struct Case {
        double r;
        size_t points;
    };
    for (const Case c :
         {Case{1e-9, 9}, Case{0.0003, 9}, Case{0.0005, 9}, Case{0.0009, 9}, Case{0.0, 1}}) {
        SCOPED_TRACE(c.r);
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = {10, 10};
        circle->radius = c.r;
        CKRsVtGrp group;
        ASSERT_EQ(group.AppendEntity(std::move(circle), 0), 1);
        CMxPtrk piece;
        piece.group = &group;
        piece.entityIndex = 0;
        piece.whole = CMxPtrk::kWholeClosed;
        std::vector<tagDVT2D> out;
        bool fromEntity = false;
        const CKDrawContext ctx;
        EXPECT_EQ(TessellateTracePiece(&group, ctx, piece, out, &fromEntity), int32_t(c.points));
        EXPECT_TRUE(fromEntity);
        ASSERT_EQ(out.size(), c.points);
        EXPECT_EQ(out.front().x, 10 + c.r);
        EXPECT_EQ(out.back().x, 10 + c.r);
        for (const tagDVT2D p : out)
            EXPECT_NEAR(Dist(p, {10, 10}), c.r, 1e-12);
    }
    for (const double r : {0.0, -1.0, 1e-300, 0.0004, 1e12, double(NAN)}) {
        const double step = ChordStepAngle(r);
        EXPECT_TRUE(step > 0 && step <= kPi / 4) << r;
    }
    // Above the bound the formula holds: r = 1 gives 2·arccos(0.999).
    EXPECT_DOUBLE_EQ(ChordStepAngle(1), 2 * std::acos(0.999));
}

// Every combo index against the hand-made table: the kind each boundary
// carries, its block built from the pattern values (double and triple
// keep angle, spacing, gap), and the document values written back (none
// for the patterns without parameters).
TEST_F(FillLoops, PatternKindsBlocksAndWriteBack)
{
    struct Case {
        int32_t index;
        int32_t kind;
        std::vector<int> block;   // pattern-value indices, block order
        std::vector<int> written; // document values that change
    };
    const Case cases[] = {
        {0, 15, {27}, {27}},
        {1, 1, {0, 1}, {0, 1}},
        {2, 2, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {3, 3, {6, 8, 7}, {6, 7, 8}},
        {4, 4, {}, {}},
        {5, 5, {}, {}},
        {6, 6, {}, {}},
        {7, 7, {}, {}},
        {8, 8, {9, 10}, {9, 10}},
        {9, 9, {}, {}},
        {10, 10, {11, 12, 13}, {11, 12, 13}},
        {11, 11, {}, {}},
        {12, 12, {14, 15, 16, 17, 18}, {14, 15, 16, 17, 18}},
        {13, 13, {19, 20, 21, 22, 23}, {19, 20, 21, 22, 23}},
        {14, 14, {24, 26, 25}, {24, 25, 26}},
    };
    AddPolygon({{20, 20}, {80, 20}, {80, 60}, {20, 60}});
    const HatchValues defaults = Doc().hatchValues;
    EXPECT_EQ(defaults[0], 45); // the option record's, as a new document takes them
    EXPECT_EQ(defaults[27], 50);
    VCKOpInFill& op = StartFill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Doc().hatchValues = defaults;
        for (int i = 0; i < kHatchValueCount; ++i)
            op.PatternValues()[size_t(i)] = 100 + i;
        Pattern(c.index);
        Run({Click(50, 40)});
        Place();
        ASSERT_EQ(Root().Count(), 5);
        const CKRVFill* fill = FillAt(4);
        ASSERT_NE(fill, nullptr);
        ASSERT_EQ(fill->BoundaryCount(), 1);
        EXPECT_EQ(fill->boundaries[0]->patternType, c.kind);
        std::vector<double> block;
        for (const int i : c.block)
            block.push_back(100 + i);
        EXPECT_EQ(fill->boundaries[0]->params, block);
        HatchValues expected = defaults;
        for (const int i : c.written)
            expected[size_t(i)] = 100 + i;
        EXPECT_EQ(Doc().hatchValues, expected);
        // The operation starts over from the document's values.
        EXPECT_EQ(op.PatternValues(), expected);
        ASSERT_NE(Undo().Undo(), 0);
        ASSERT_EQ(Root().Count(), 4);
    }
}

// Values edited for the pattern in use reach the fill; those edited for
// another pattern are dropped when the fill is made.
TEST_F(FillLoops, ValuesForAnotherPatternAreDropped)
{
    AddPolygon({{20, 20}, {80, 20}, {80, 60}, {20, 60}});
    VCKOpInFill& op = StartFill(0, 2);
    op.PatternValues()[1] = 7;  // single's spacing
    op.PatternValues()[4] = 12; // cross's spacing
    Run({Click(50, 40)});
    Place();
    const CKRVFill* fill = FillAt(4);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->boundaries[0]->params, (std::vector<double>{45, 135, 12, 10}));
    EXPECT_EQ(Doc().hatchValues[4], 12);
    EXPECT_EQ(Doc().hatchValues[1], 10);
    EXPECT_EQ(op.PatternValues()[1], 10);
}

// The fill goes in under one undo record; undo gives the saved document
// back byte for byte, redo the filled one. The operation stays, ready for
// the next fill, and its controls follow the picking.
TEST_F(FillLoops, PlaceUndoRedo)
{
    AddPolygon({{20, 20}, {80, 20}, {80, 60}, {20, 60}});
    const std::string before = SavedBytes();
    VCKOpInFill& op = StartFill(0, 1);
    EXPECT_EQ(op.GetTitle(), u"ハッチング");
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 104, 106, 114}));
    Run({Click(50, 40)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 104, 106, 114, 113}));
    EXPECT_EQ(Doc().IsModified(), 0);
    Place();
    ASSERT_EQ(Root().Count(), 5);
    EXPECT_NE(Doc().IsModified(), 0);
    ASSERT_EQ(Undo().RecordCount(), 1);
    EXPECT_EQ(Undo().Current()->GetType(), 21);
    EXPECT_EQ(op.PreviewFill(), nullptr);
    EXPECT_TRUE(op.Loops().loopSizes.empty());
    EXPECT_EQ(Bench().Manager().MainOperation(), &op);
    const std::string after = SavedBytes();
    ASSERT_NE(before, after);

    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_EQ(Root().Count(), 4);
    EXPECT_TRUE(SavedBytes() == before);
    ASSERT_NE(Undo().Redo(), 0);
    EXPECT_TRUE(SavedBytes() == after);

    // Nothing picked: "配置" and Enter do nothing.
    Place();
    Run({Typed(u"")});
    EXPECT_EQ(Root().Count(), 5);
    EXPECT_EQ(Undo().RecordCount(), 1);
}

// Ctrl-click takes a picked loop out and the preview is rebuilt from the
// others; a right click drops the last boundary and keeps the first as it
// was; without loops there is no preview. Ending the operation changes
// nothing.
TEST_F(FillLoops, PreviewFollowsTheLoops)
{
    AddPolygon({{10, 10}, {50, 10}, {50, 30}, {10, 30}});
    AddPolygon({{100, 40}, {130, 40}, {130, 90}, {100, 90}});
    const std::string before = SavedBytes();
    VCKOpInFill& op = StartFill();
    Run({Click(30, 20), Click(115, 60)});
    ASSERT_NE(op.PreviewFill(), nullptr);
    ASSERT_EQ(op.PreviewFill()->BoundaryCount(), 2);
    EXPECT_NEAR(std::fabs(ShoelaceArea(op.PreviewFill()->boundaries[1]->vertices)), 1500, 1e-9);

    Run({Click(30, 20, MK_CONTROL)});
    ASSERT_NE(op.PreviewFill(), nullptr);
    ASSERT_EQ(op.PreviewFill()->BoundaryCount(), 1);
    EXPECT_NEAR(std::fabs(ShoelaceArea(op.PreviewFill()->boundaries[0]->vertices)), 1500, 1e-9);
    Run({Click(115, 60, MK_CONTROL)});
    EXPECT_EQ(op.PreviewFill(), nullptr);

    Run({Click(30, 20), Click(115, 60)});
    ASSERT_EQ(op.PreviewFill()->BoundaryCount(), 2);
    const CKRVFillSub* first = op.PreviewFill()->boundaries[0].get();
    Run({RightClick(0, 0)});
    ASSERT_NE(op.PreviewFill(), nullptr);
    ASSERT_EQ(op.PreviewFill()->BoundaryCount(), 1);
    EXPECT_EQ(op.PreviewFill()->boundaries[0].get(), first);
    EXPECT_NEAR(std::fabs(ShoelaceArea(first->vertices)), 800, 1e-9);
    Run({RightClick(0, 0)});
    EXPECT_EQ(op.PreviewFill(), nullptr);

    Run({Click(30, 20)});
    EXPECT_EQ(Bench().Install(std::make_unique<VCKOperate>(), LayeredBench::kCommand), 1);
    EXPECT_EQ(Root().Count(), 8);
    EXPECT_EQ(Doc().IsModified(), 0);
    EXPECT_TRUE(SavedBytes() == before);
}

// A point list (mode 3) closed with Enter gives its corners in order and
// the first again; Enter on an empty list then makes the fill.
TEST_F(FillLoops, PointListCornersThenEnterMakesTheFill)
{
    VCKOpInFill& op = StartFill(2, 0);
    ASSERT_EQ(op.LoopMode(), 3);
    Run({Click(10, 10), Click(60, 10), Click(60, 50)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 104, 106, 114, 112}));
    Run({Typed(u"")});
    ASSERT_NE(op.PreviewFill(), nullptr);
    const std::vector<tagDVT2D>& v = op.PreviewFill()->boundaries[0]->vertices;
    const std::vector<tagDVT2D> corners{{10, 10}, {60, 10}, {60, 50}, {10, 10}};
    ASSERT_EQ(v.size(), corners.size());
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_LT(Dist(v[i], corners[i]), 1e-9) << i;
    EXPECT_EQ(Root().Count(), 0);
    Run({Typed(u"")});
    ASSERT_EQ(Root().Count(), 1);
    const CKRVFill* fill = FillAt(0);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->boundaries[0]->patternType, 15);
    EXPECT_EQ(fill->boundaries[0]->params, (std::vector<double>{50}));
    EXPECT_NEAR(std::fabs(ShoelaceArea(fill->boundaries[0]->vertices)), 50.0 * 40 / 2, 1e-9);
}
