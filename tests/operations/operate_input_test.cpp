// Typed input and the new-entity helpers of the operation base, on the
// operation bench with a real document: typed points and lengths against
// values worked out by hand, the attribute rule as a table, appends under
// undo, the nearest-element pick and the view updates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dimension.h"
#include "entities/earc.h"
#include "entities/factory.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/rsvt_array.h"
#include "platform/math_constants.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/operation_bench.h"

namespace {

// The base itself, with the pick tolerance it holds in view.
class PlainOperation : public VCKOperate {
public:
    double PickToleranceNow() const { return pickTolerance_; }
};

std::unique_ptr<CKRVLine> MakeLine(tagDVT2D a, tagDVT2D b, int32_t layer = 0)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = a;
    line->end = b;
    line->layer = layer;
    return line;
}

std::unique_ptr<CKRVCline> MakeGuide(tagDVT2D a, tagDVT2D b, int32_t layer = 0)
{
    auto guide = std::make_unique<CKRVCline>();
    guide->first = a;
    guide->second = b;
    guide->layer = layer;
    return guide;
}

// The input helpers on a bench whose document has a layer table.
class OperateInput : public ::testing::Test {
protected:
    // The bench takes ownership of the operation, so the raw pointer is taken before the move;
    // `op` and `bench` both point into what `scene` owns.
    void SetUp() override
    {
        auto operation = std::make_unique<PlainOperation>();
        op = operation.get();
        scene = std::make_unique<LayeredBench>(std::move(operation));
        bench = scene->bench.get();
    }
    void TearDown() override
    {
        // The borrowed pointers are cleared before the scene that owns their targets goes.
        op = nullptr;
        bench = nullptr;
        scene.reset();
    }
    CFsDoc& Doc() { return scene->Doc(); }
    HeadlessDocumentFrame& Frame() { return scene->Frame(); }
    CKRsVtGrp& Root() { return scene->Root(); }
    // The index is dropped here. Tests rely on the order of adding instead: the first entity added
    // to the empty group is 0, the next 1.
    void Add(std::unique_ptr<CKRsVt> e) { (void)scene->Add(std::move(e)); }

    std::unique_ptr<LayeredBench> scene;
    OperationBench* bench = nullptr;
    PlainOperation* op = nullptr;
};

} // namespace

TEST_F(OperateInput, TypedPointsInEveryModeAgainstHandWorkedValues)
{
    // Absolute y is typed upwards from the sheet's foot and stored downwards from its top, so 20
    // becomes 100 − 20 = 80. Relative input turns y over too: 5 typed gives 100 − 5 = 95. At
    // 1:500, 0.5 m is 500 / 500 = 1 mm, so x is 101, and −1 m is −2 mm, so y is 100 + 2 = 102.
    struct Case {
        const char* what;
        std::u16string typed;
        // 0 is absolute, 1 relative to the last input point, and −1 a frame without the combo.
        // Mode 2, survey coordinates, has a test of its own below.
        int32_t mode;
        int32_t unit;
        int32_t numerator, denominator;
        // The result codes: 0 read, 1 nothing typed, 2 a part that does not evaluate, 3 no comma.
        // A missing y counts as 2, since the comma is there.
        int expected;
        tagDVT2D point;
    };
    // The sheet is 100 mm high; the last input point is (100, 100).
    const Case cases[] = {
        {"absolute", u"10,20", 0, 0, 1, 1, 0, {10, 80}},
        {"a third number is ignored", u"10,20,30", 0, 0, 1, 1, 0, {10, 80}},
        {"expressions", u"2*5, 40/2", 0, 0, 1, 1, 0, {10, 80}},
        {"no combo reads absolute", u"10,20", -1, 0, 1, 1, 0, {10, 80}},
        {"relative", u"5,5", 1, 0, 1, 1, 0, {105, 95}},
        {"centimetres", u"1,1", 0, 1, 1, 1, 0, {10, 90}},
        {"scale 1:2 halves", u"10,20", 0, 0, 1, 2, 0, {5, 90}},
        {"metres at 1:500 relative", u"0.5,-1", 1, 2, 1, 500, 0, {101, 102}},
        {"no comma", u"10", 0, 0, 1, 1, 3, {-1, -1}},
        {"x not a number", u"ten,20", 0, 0, 1, 1, 2, {-1, -1}},
        {"y not a number", u"10,2*", 0, 0, 1, 1, 2, {-1, -1}},
        {"y missing", u"10,", 0, 0, 1, 1, 2, {-1, -1}},
        {"empty line", u"", 0, 0, 1, 1, 1, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Frame, options and document outlive a case, so whatever the reading depends on is set
        // again here; otherwise the scale or unit of one row would leak into the next.
        Frame().commandLine = c.typed;
        Frame().coordinateMode = c.mode;
        Options().DisplayUnit = c.unit;
        Doc().scaleNumerator = c.numerator;
        Doc().scaleDenominator = c.denominator;
        Doc().lastInputPoint = {100, 100};
        // The rows that fail expect (−1, −1) back, which shows that a failed reading leaves the
        // caller's point alone.
        tagDVT2D out{-1, -1};
        EXPECT_EQ(op->ReadKeyInPoint(out), c.expected);
        EXPECT_NEAR(out.x, c.point.x, 1e-9);
        EXPECT_NEAR(out.y, c.point.y, 1e-9);
    }
}

TEST_F(OperateInput, ALongTypedPointReadsWhole)
{
    // 300 characters and more: x is 0+0+…+10.
    std::u16string x;
    // Two characters a turn stop at 296, which is 148 zeros; the five of "10,20" make 301, just
    // past the 300 asserted below. A reading cut short would lose the 10 or the y.
    while (x.size() < 296)
        x += u"0+";
    const std::u16string typed = x + u"10,20";
    ASSERT_GT(typed.size(), 300u);
    Frame().commandLine = typed;
    tagDVT2D out{};
    ASSERT_EQ(op->ReadKeyInPoint(out), 0);
    EXPECT_DOUBLE_EQ(out.x, 10);
    // The sheet height less the typed y: 100 − 20.
    EXPECT_DOUBLE_EQ(out.y, 80);
}

TEST_F(OperateInput, SurveyPointsLeaveTheRotatedFrame)
{
    // Mode 2 reads metres in the survey frame. The result is a sheet place as it stands, without
    // the turning over of y that absolute input gets: 0.125 m at 1:1 in a default frame is y 125.
    Frame().coordinateMode = 2;
    struct Case {
        const char* what;
        SurveyFrame frame;
        int32_t denominator;
        std::u16string typed;
        tagDVT2D point;
    };
    // Flipped at 1:1000: (10.5 m, 20 m) past the origin is (10.5, 20) mm,
    // y turned over, then moved to the frame's place (50, 280).
    SurveyFrame flipped;
    flipped.originX = 1000;
    flipped.originY = 2000;
    flipped.offsetX = 50;
    flipped.offsetY = 280;
    flipped.flip = 1;
    // A quarter turn at 1:1 about (100, 100): frame (1, 2) mm lies at
    // (100 − 2, 100 + 1).
    SurveyFrame turned;
    turned.offsetX = 100;
    turned.offsetY = 100;
    turned.rotation = kPi / 2;
    const Case cases[] = {
        {"flipped", flipped, 1000, u"1010.5,2020", {60.5, 260}},
        {"turned", turned, 1, u"0.001,0.002", {98, 101}},
        {"the sheet itself", SurveyFrame{}, 1, u"0.25,0.125", {250, 125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc().survey = c.frame;
        Doc().scaleDenominator = c.denominator;
        // Taken as centimetres, the last row's 0.25 would come out as 2.5 mm instead of 250.
        Options().DisplayUnit = 1; // the display unit does not apply
        Frame().commandLine = c.typed;
        tagDVT2D out{};
        ASSERT_EQ(op->ReadKeyInPoint(out), 0);
        EXPECT_NEAR(out.x, c.point.x, 1e-9);
        EXPECT_NEAR(out.y, c.point.y, 1e-9);
    }
}

TEST_F(OperateInput, TypedValuesRawAndScaled)
{
    struct Case {
        const char* what;
        std::u16string typed;
        // 1 gives the evaluated number back as typed; 0 applies the display unit and the scale to
        // it.
        int raw;
        int expected;
        double value;
    };
    // Centimetres at 1:2: a typed 12.5 is 12.5 / 2 × 10 mm.
    Options().DisplayUnit = 1;
    Doc().scaleNumerator = 1;
    Doc().scaleDenominator = 2;
    const Case cases[] = {
        {"scaled", u"12.5", 0, 0, 62.5},      {"raw", u"12.5", 1, 0, 12.5},
        {"expression", u"(1+4)*5", 1, 0, 25}, {"empty", u"", 0, 1, -1},
        {"not a number", u"1,5", 0, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame().commandLine = c.typed;
        // Stays −1 when nothing is read. "1,5" is such a case: the comma is no decimal sign here,
        // and the result is 2.
        double out = -1;
        EXPECT_EQ(op->ReadKeyInValue(out, c.raw), c.expected);
        EXPECT_DOUBLE_EQ(out, c.value);
    }
}

TEST_F(OperateInput, NoCommandBarOrNoDocumentReads99)
{
    // No text at all stands for a missing command bar and reads 99; an empty text is a bar with
    // nothing typed and reads 1.
    Frame().commandLine.reset();
    tagDVT2D point{};
    double value = 0;
    EXPECT_EQ(op->ReadKeyInPoint(point), 99);
    EXPECT_EQ(op->ReadKeyInValue(value, 0), 99);

    // The text is put back first, so that the 99 below comes from the missing document and not
    // from the bar emptied above.
    Frame().commandLine = u"1,2";
    PlainOperation loose; // never begun: no document
    EXPECT_EQ(loose.ReadKeyInPoint(point), 99);
}

namespace {

// An entity of any type code, for the codes without a kind of their own.
class CodedEntity : public CKRsVt {
public:
    explicit CodedEntity(int32_t type) : type_(type) {}
    int32_t GetType() const override { return type_; }
    // A fixed zero box will do, as the tests using this class look at type codes, attributes and
    // lifetime, not at geometry.
    int GetBoundingBox(DBox& box) const override
    {
        box = DBox::Zero();
        return 1;
    }

private:
    int32_t type_;
};

// The width in mm of the kinds that carry one; -1 for the others.
double WidthMm(const CKRsVt& e)
{
    if (auto* p = dynamic_cast<const CKRVLine*>(&e))
        return p->width;
    if (auto* p = dynamic_cast<const CKRVArc*>(&e))
        return p->width;
    if (auto* p = dynamic_cast<const CKRVCircle*>(&e))
        return p->width;
    if (auto* p = dynamic_cast<const CKRVPolyLine*>(&e))
        return p->width;
    if (auto* p = dynamic_cast<const CKRVOval*>(&e))
        return p->width;
    if (auto* p = dynamic_cast<const CKRVEarc*>(&e))
        return p->width;
    if (auto* p = dynamic_cast<const CKRVFill*>(&e))
        return p->width;
    if (auto* p = dynamic_cast<const CKRVNurbs*>(&e))
        return p->lineWidth;
    // Lined rows expect a width of 0.0, so a lined kind left out of this chain fails its row
    // instead of passing unnoticed.
    return -1;
}

} // namespace

TEST_F(OperateInput, NewEntitiesTakeTheCurrentAttributesByKind)
{
    ASSERT_TRUE(RegisterDimensionKinds());
    Options().MparamDrawSettings.lineType = 3;   // "LTypeDef"
    Options().MparamDrawSettings.widthClass = 5; // "LWidthDef"
    Doc().activeLayer = 2;
    Doc().Layer(2).colorIndex = 7;

    // Lined kinds take line type, width class and a zero width in mm; dimensions are checked for
    // their width class; LayerOnly kinds must keep the line attributes they had. Layer, pen and
    // the cleared `drawn` are checked for every row.
    enum Rule { Lined, Dimension, LayerOnly };
    struct Row {
        int32_t type;
        Rule rule;
        // 7 is the colour given to the active layer above; types 17 and 18 expect 3 instead.
        int32_t pen;
    };
    const Row rows[] = {
        {1, Lined, 7},      {2, Lined, 7},       {3, Lined, 7},      {6, Lined, 7},
        {10, Lined, 7},     {7, Lined, 7},       {8, Lined, 7},      {9, Lined, 7},
        {11, Dimension, 7}, {12, Dimension, 7},  {13, Dimension, 7}, {14, Dimension, 7},
        {17, LayerOnly, 3}, {18, LayerOnly, 3},  {4, LayerOnly, 7},  {5, LayerOnly, 7},
        {15, LayerOnly, 7}, {101, LayerOnly, 7}, {16, LayerOnly, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        std::unique_ptr<CKRsVt> e = CreateEntityByType(row.type);
        // A code for which the factory gives no entity is played by a bare one, so its row still
        // checks layer, pen and `drawn`.
        if (!e)
            e = std::make_unique<CodedEntity>(row.type);
        ASSERT_EQ(e->GetType(), row.type);
        // The starting values all differ from the expected ones, so a field the operation fails to
        // set shows up.
        e->layer = 9;
        e->pen = 99;
        e->drawn = 1;
        (void)e->SetLineAttr(1, 2, 0);
        // Kept for the LayerOnly rows, which compare before with after. A kind that reports no
        // line attributes may leave the −1 standing, and then both readings still agree.
        int32_t typeBefore = -1, widthBefore = -1;
        const int linedBefore = e->GetLineAttr(typeBefore, widthBefore);

        op->ApplyCurrentAttributes(e.get());

        EXPECT_EQ(e->layer, 2);
        EXPECT_EQ(e->pen, row.pen);
        EXPECT_EQ(e->drawn, 0);
        int32_t lineType = -1, widthClass = -1;
        const int lined = e->GetLineAttr(lineType, widthClass);
        switch (row.rule) {
        case Lined:
            EXPECT_EQ(lined, 1);
            EXPECT_EQ(lineType, 3);
            EXPECT_EQ(widthClass, 5);
            // The class replaces a width of the entity's own, so the width in mm has to be zero.
            EXPECT_EQ(WidthMm(*e), 0.0);
            break;
        case Dimension: EXPECT_EQ(e->GetDimWidthClass(), 5); break;
        case LayerOnly:
            EXPECT_EQ(lined, linedBefore);
            EXPECT_EQ(lineType, typeBefore);
            EXPECT_EQ(widthClass, widthBefore);
            break;
        }
    }
    op->ApplyCurrentAttributes(nullptr); // nothing to do
}

TEST_F(OperateInput, AppendedEntitiesAreOneUndoStepAndOneRedraw)
{
    Add(MakeLine({0, 0}, {1, 1}));
    const int32_t recordsBefore = Doc().UndoManager().RecordCount();
    std::vector<std::unique_ptr<CKRsVt>> list;
    list.push_back(MakeLine({10, 20}, {30, 5}));
    list.push_back(MakeLine({-4, 8}, {12, 40}));
    // Adding the first line may have left updates and the modified flag behind; both are reset so
    // that the checks below see the append alone.
    Frame().viewUpdates.clear();
    Doc().SetModifiedFlag(0);

    // The result 3 matches the group's new count, not the two entities appended. 30 is the type
    // the undo record carries below.
    EXPECT_EQ(op->AppendEntitiesWithUndo(std::move(list), 30, UndoParam(2)), 3);

    ASSERT_EQ(Root().Count(), 3);
    EXPECT_EQ(Doc().IsModified(), 1);
    ASSERT_EQ(Frame().viewUpdates.size(), 1u);
    EXPECT_EQ(Frame().viewUpdates[0].hint, 49);
    ASSERT_TRUE(Frame().viewUpdates[0].box);
    // The union of the two new lines: x from −4 to 30, y from 5 to 40. The line already there
    // starts at y 0 and would have pulled the top to 0, so it is not counted in.
    EXPECT_EQ(*Frame().viewUpdates[0].box, (DBox{-4, 5, 30, 40}));
    EXPECT_FALSE(op->IsBusy());
    ASSERT_EQ(Doc().UndoManager().RecordCount(), recordsBefore + 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 30);

    ASSERT_NE(Doc().UndoManager().Undo(), 0);
    // One undo takes both new lines away and leaves the one added beforehand.
    EXPECT_EQ(Root().Count(), 1);
}

TEST_F(OperateInput, AnEmptyAppendEndsItsRecordAsFailedAndStillRedraws)
{
    Frame().viewUpdates.clear();
    EXPECT_EQ(op->AppendEntitiesWithUndo({}, 21, UndoParam()), 0);
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(Doc().IsModified(), 1);
    ASSERT_EQ(Frame().viewUpdates.size(), 1u);
    EXPECT_EQ(Frame().viewUpdates[0].hint, 49);
    // With no entity to widen it the box stays empty, yet the update is still sent.
    EXPECT_EQ(*Frame().viewUpdates[0].box, DBox::Empty());
    // The record stays in the manager as the current one; it is marked by having no after state.
    ASSERT_NE(Doc().UndoManager().Current(), nullptr);
    EXPECT_FALSE(Doc().UndoManager().Current()->hasAfter);
}

TEST_F(OperateInput, TheNearestLineOrGuideWithin22Millimetres)
{
    // Index: 0 a line 21 mm above (10, 50), 1 one 21 mm below, 2 a guide
    // 23 mm to the left on a hidden layer, 3 a line on a hidden layer 1 mm
    // off, 4 a closed triangle whose closing side passes 2 mm away.
    Doc().Layer(1).visible = 0;
    Add(MakeLine({-100, 29}, {100, 29}));
    Add(MakeLine({100, 71}, {-100, 71}));
    Add(MakeGuide({-13, -100}, {-13, 200}, 1));
    Add(MakeLine({-100, 51}, {100, 51}, 1));
    auto triangle = std::make_unique<CKRVPolyLine>();
    triangle->vertices = {{300, 10}, {340, 10}, {300, 50}};
    // Closing adds the side from the last vertex (300, 50) back to the first (300, 10), and the
    // pick returns its ends in that order.
    triangle->open = 0;
    triangle->GetExtent(nullptr, nullptr); // as the drawing keeps it
    Add(std::move(triangle));

    struct Case {
        const char* what;
        tagDVT2D at;
        int kind;
        int expected;
        tagDVT2D from, to;
    };
    // From (10, 50) both visible lines are 21 mm off and the lower index wins; the hidden line at
    // 1 mm is passed over. From (−2, 50) the guide is 11 mm off and is found although its layer is
    // hidden. At y 6.9 the nearest line is 29 − 6.9 = 22.1 mm away, just out of reach.
    const Case cases[] = {
        {"the earlier of two equals", {10, 50}, 0, 0, {-100, 29}, {100, 29}},
        {"lines only", {10, 50}, 1, 0, {-100, 29}, {100, 29}},
        {"guides only, beyond reach", {10, 50}, 2, -1, {}, {}},
        {"a guide on a hidden layer", {-2, 50}, 2, 2, {-13, -100}, {-13, 200}},
        {"the guide for kind 0", {-2, 50}, 0, 2, {-13, -100}, {-13, 200}},
        {"not a guide for kind 1", {-2, 50}, 1, 0, {-100, 29}, {100, 29}},
        {"beyond 22 mm", {10, 6.9}, 0, -1, {}, {}},
        {"the closing side", {298, 30}, 1, 4, {300, 50}, {300, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pick works with a reach of its own, as 21 mm is far beyond 1.25. The value set here
        // must be back afterwards, whether or not something was found.
        op->SetPickTolerance(1.25);
        tagDVT2D from{-1, -1}, to{-1, -1};
        EXPECT_EQ(op->PickNearestElement(c.at, from, to, c.kind), c.expected);
        EXPECT_EQ(op->PickToleranceNow(), 1.25);
        if (c.expected >= 0) {
            EXPECT_EQ(from, c.from);
            EXPECT_EQ(to, c.to);
        }
    }
}

TEST_F(OperateInput, NoGuidesOrNoLayerTableFindNothing)
{
    Add(MakeLine({0, 29}, {40, 29}));
    tagDVT2D from, to;
    // The line is 1 mm away, so the −1 comes from asking for guides.
    EXPECT_EQ(op->PickNearestElement({10, 30}, from, to, 2), -1);
    Doc().FreeLayerTable();
    // Kind 0 would accept that line, so here the missing layer table is what ends the search.
    EXPECT_EQ(op->PickNearestElement({10, 30}, from, to, 0), -1);
}

TEST_F(OperateInput, TheCursorWarpsInsideAndScrollsAtTheEdge)
{
    // The sheet's (50, 50) is client (100, 150) on the bench.
    bench->Run(std::vector<BenchRow>{{.input = BenchInput::Move, .at = Mm(1, 1)}});
    // The move before this gives the operation its view; warps from it are not to be counted.
    bench->Window().warps.clear();
    op->MoveCursorTo({50, 50});
    ASSERT_EQ(bench->Window().warps.size(), 1u);
    EXPECT_EQ(bench->Window().warps[0], (DcPoint{100, 150}));

    // Client x 1 lies in the edge band: the view scrolls and takes the
    // cursor along itself, and no second warp follows.
    bench->Window().warps.clear();
    op->MoveCursorTo({0.5, 50});
    // Client x is 2 × 0.5 = 1. The one warp is the scrolling view's own; a second would mean the
    // operation had moved the cursor as well.
    EXPECT_EQ(bench->Window().warps.size(), 1u);
}

TEST_F(OperateInput, InvalidatedRectsAndRedrawnEntitiesReachTheViews)
{
    bench->Run(std::vector<BenchRow>{{.input = BenchInput::Move, .at = Mm(1, 1)}});
    RecordingViewWindow otherWindow;
    // A second view of the same document, declared after its window so that it is destroyed before
    // it.
    CFsView other(Doc(), otherWindow);
    other.OnInitialUpdate();
    bench->Window().invalidations.clear();
    otherWindow.invalidations.clear();

    // (10, 10)–(20, 30) mm is client (20, 70)–(40, 110), grown by the
    // width class plus one.
    op->InvalidateDrawingRect({10, 10, 20, 30});
    ASSERT_EQ(bench->Window().invalidations.size(), 1u);
    EXPECT_EQ(bench->Window().invalidations[0].rect, (DcRect{19, 69, 41, 111}));
    EXPECT_EQ(otherWindow.invalidations.size(), 1u);

    // The line is not part of the document; the redraw works from the entity handed in.
    auto line = MakeLine({0, 0}, {1, 1});
    op->RedrawEntity(line.get());
    // The lists were not cleared in between, so 2 means one more invalidation in each window.
    EXPECT_EQ(bench->Window().invalidations.size(), 2u);
    EXPECT_EQ(otherWindow.invalidations.size(), 2u);
}

namespace {

// Counts its destructions.
class CountedEntity : public CodedEntity {
public:
    // Holds a reference to the caller's counter, which must outlive the entity.
    explicit CountedEntity(int& destroyed) : CodedEntity(1), destroyed_(destroyed) {}
    ~CountedEntity() override { ++destroyed_; }

private:
    int& destroyed_;
};

} // namespace

TEST(RsVtArray, AnOwningArrayDeletesWhatItHoldsALendingOneNothing)
{
    // Declared first, so it is destroyed last: `kept` still counts itself into it when the test
    // ends.
    int destroyed = 0;
    {
        // The argument 1 makes the array own its pointers; the default constructor, used further
        // down, makes one that lends.
        CKRsVtAr owning(1);
        owning.Add(new CountedEntity(destroyed));
        owning.Add(new CountedEntity(destroyed));
        ASSERT_EQ(owning.GetSize(), 2u);
    }
    EXPECT_EQ(destroyed, 2);

    // Lives on the stack, so a lending array that deleted it would be freeing memory that never
    // came from new.
    CountedEntity kept(destroyed);
    {
        CKRsVtAr lending;
        lending.Add(&kept);
    }
    EXPECT_EQ(destroyed, 2);

    CKRsVtAr emptied(1);
    emptied.Add(new CountedEntity(destroyed));
    emptied.DeleteAll();
    // Two from the owning array and one from DeleteAll; `kept` is still alive and not counted.
    EXPECT_EQ(destroyed, 3);
    // The array must let go of the pointers as well, or its destructor would delete the same
    // entity again.
    EXPECT_EQ(emptied.GetSize(), 0u);
}
