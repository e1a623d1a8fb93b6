// The document's vectorize and rasterize commands on a drawn sheet: the
// entities against the geometry drawn, the raster against the bit model
// painted, and undo and redo against snapshots of the whole document.
#include "tests/document/undo_support.h"

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/polyline.h"

#include <cmath>
#include <numbers>

namespace {

// 10 pixels per millimetre; the sheet is 100 × 80 mm.
constexpr uint32_t kSheetWidth = 1000;
constexpr uint32_t kSheetHeight = 800;
constexpr double kPpm = 10;
// Strokes 0.3 mm wide.
constexpr double kHalfWidth = 0.15;

struct TruthLine {
    tagDVT2D a, b; // mm
};
struct TruthCircle {
    tagDVT2D centre;
    double radius;
};

double distance(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A pixel's centre on the sheet: half a pixel in from its corner.
double centreOf(uint32_t i)
{
    return (i + 0.5) / kPpm;
}

// A stroke with round ends, as a pen draws it.
void stroke(BitModel& m, tagDVT2D a, tagDVT2D b, double halfWidth)
{
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            const double px = centreOf(x), py = centreOf(y);
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double t =
                std::clamp(((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            if (std::hypot(px - a.x - t * dx, py - a.y - t * dy) <= halfWidth && t > 0 && t < 1)
                m.at(x, y) = 1;
        }
}

// A ring, or the part of it above the centre (an arc of 180 degrees).
void ring(BitModel& m, TruthCircle c, double halfWidth, bool upperHalf)
{
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            const double px = centreOf(x), py = centreOf(y);
            if (upperHalf && py > c.centre.y)
                continue;
            if (std::abs(std::hypot(px - c.centre.x, py - c.centre.y) - c.radius) <= halfWidth)
                m.at(x, y) = 1;
        }
}

class FsDocVectorize : public UndoTest {
protected:
    const TruthLine line{{10, 10}, {60, 10}};
    const TruthCircle arc{{30, 55}, 15};
    const TruthCircle circle{{75, 45}, 12};
    BitModel drawing{kSheetHeight, kSheetWidth};

    void SetUp() override
    {
        ResetOptionValues();
        UndoTest::SetUp();
        ASSERT_EQ(doc->Layer(0).CreateBlankImage(kSheetWidth, kSheetHeight, kDpi, kDpi), 1);
        doc->MakeEngineLayerCurrent(0);
        SetActiveDocument(doc.get());
        doc->Layer(0).colorIndex = 6;
        stroke(drawing, line.a, line.b, kHalfWidth);
        ring(drawing, arc, kHalfWidth, true);
        ring(drawing, circle, kHalfWidth, false);
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        UndoTest::TearDown();
        ResetOptionValues();
    }

    void selectAll() { selectWindow(0, 0, 0, kSheetWidth - 1, kSheetHeight - 1); }

    template <class T>
    std::vector<const T*> entitiesOf(int32_t type)
    {
        std::vector<const T*> out;
        for (int32_t i = 0; i < root().Count(); ++i)
            if (root().At(i)->GetType() == type)
                out.push_back(static_cast<const T*>(root().At(i)));
        return out;
    }

    // The entities of the sheet match the truth: one of each, end points and
    // centres within 0.25 mm, radii within 1 %.
    void expectTruth()
    {
        const auto lines = entitiesOf<CKRVLine>(kTypeLine);
        const auto arcs = entitiesOf<CKRVArc>(kTypeArc);
        const auto circles = entitiesOf<CKRVCircle>(kTypeCircle);
        EXPECT_EQ(root().Count(), 3);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(arcs.size(), 1u);
        ASSERT_EQ(circles.size(), 1u);
        const tagDVT2D a = line.a, b = line.b;
        const CKRVLine& l = *lines[0];
        const bool forward = distance(l.start, a) < distance(l.start, b);
        EXPECT_LT(distance(forward ? l.start : l.end, a), 0.25);
        EXPECT_LT(distance(forward ? l.end : l.start, b), 0.25);
        EXPECT_LT(distance(arcs[0]->centre, arc.centre), 0.25);
        EXPECT_NEAR(arcs[0]->radius, arc.radius, 0.01 * arc.radius);
        const tagDVT2D left{arc.centre.x - arc.radius, arc.centre.y};
        const tagDVT2D right{arc.centre.x + arc.radius, arc.centre.y};
        EXPECT_LT(std::min(distance(arcs[0]->start, left), distance(arcs[0]->start, right)), 0.5);
        EXPECT_LT(std::min(distance(arcs[0]->end, left), distance(arcs[0]->end, right)), 0.5);
        EXPECT_LT(distance(circles[0]->centre, circle.centre), 0.25);
        EXPECT_NEAR(circles[0]->radius, circle.radius, 0.01 * circle.radius);
        for (int32_t i = 0; i < root().Count(); ++i) {
            EXPECT_EQ(root().At(i)->layer, 0);
            EXPECT_EQ(root().At(i)->pen, 6);
        }
    }

    // Distance of a point from the nearest stroke drawn, in mm.
    double offTheStrokes(tagDVT2D p) const
    {
        const double dx = line.b.x - line.a.x;
        const double t = std::clamp((p.x - line.a.x) / dx, 0.0, 1.0);
        double d = distance(p, {line.a.x + t * dx, line.a.y});
        const double arcDistance = std::abs(distance(p, arc.centre) - arc.radius);
        if (p.y <= arc.centre.y + 0.5)
            d = std::min(d, arcDistance);
        return std::min(d, std::abs(distance(p, circle.centre) - circle.radius));
    }

    // Without composed segments: several entities, every end point and the
    // middle of every line on a stroke; together they reach both ends of
    // the straight stroke.
    void expectSegmentsOnTheStrokes()
    {
        ASSERT_GE(root().Count(), 3);
        bool startReached = false, endReached = false;
        const tagDVT2D a = line.a, b = line.b;
        for (const CKRVLine* l : entitiesOf<CKRVLine>(kTypeLine)) {
            for (tagDVT2D p : {l->start, l->end,
                               tagDVT2D{(l->start.x + l->end.x) / 2, (l->start.y + l->end.y) / 2}})
                EXPECT_LT(offTheStrokes(p), 0.5) << p.x << ", " << p.y;
            startReached |= distance(l->start, a) < 0.25 || distance(l->end, a) < 0.25;
            endReached |= distance(l->start, b) < 0.25 || distance(l->end, b) < 0.25;
        }
        for (const CKRVArc* c : entitiesOf<CKRVArc>(kTypeArc))
            for (tagDVT2D p : {c->start, c->end})
                EXPECT_LT(offTheStrokes(p), 0.5) << p.x << ", " << p.y;
        EXPECT_TRUE(startReached && endReached);
    }
};

} // namespace

// Vectorize the selection: entities of the drawing, the converted raster
// erased with "CnvDel" on and kept with it off, the record closed with
// what the conversion returned.
TEST_F(FsDocVectorize, SelectionBecomesEntities)
{
    for (const int32_t erase : {1, 0}) {
        SCOPED_TRACE(erase);
        root().Clear();
        ASSERT_EQ(doc->Layer(0).CreateBlankImage(kSheetWidth, kSheetHeight, kDpi, kDpi), 1);
        paint(0, drawing);
        selectAll();
        doc->Layer(0).UpdateSelectionFlag();
        EXPECT_TRUE(doc->OnUpdateVectorizeCommand(ID_MODIFY_AREA).enabled);
        Options().Convert.deleteRaster = erase;
        const int32_t records = undo().RecordCount();
        ASSERT_TRUE(doc->OnCmdMsg(ID_MODIFY_AREA));
        expectTruth();
        EXPECT_EQ(pixels(0), erase ? BitModel(kSheetHeight, kSheetWidth) : drawing);
        EXPECT_EQ(frame.lastCommand, 33732u);
        ASSERT_EQ(undo().RecordCount(), records + 1);
        EXPECT_EQ(undo().Current()->GetType(), 5);
        EXPECT_TRUE(undo().Current()->hasAfter);
        EXPECT_EQ(doc->Layer(0).hasSelection, 0);
    }
}

// Undo gives back the raster pixel for pixel and the entity list exactly;
// redo the converted state.
TEST_F(FsDocVectorize, UndoAndRedoOfVectorize)
{
    paint(0, drawing);
    selectAll();
    const DocState before = Capture(1);
    ASSERT_EQ(before.layers[0], drawing);
    doc->OnModifyArea();
    ASSERT_EQ(root().Count(), 3);
    const DocState after = Capture(1);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(1), before), "");
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(Describe(Capture(1), after), "");
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(1), before), "");
}

// The whole-image command and the one without composed segments erase
// under a record of their own; undo brings the raster back. Without
// composed segments the drawing comes out as the segments the strokes were
// fitted with, each lying on a stroke drawn.
TEST_F(FsDocVectorize, WholeImageAndSimpleRunUnderARecord)
{
    const uint32_t commands[] = {CMD_VECTORIZE_ALL, CMD_VECTORIZE_SIMPLE};
    for (const uint32_t command : commands) {
        SCOPED_TRACE(command);
        root().Clear();
        ASSERT_EQ(doc->Layer(0).CreateBlankImage(kSheetWidth, kSheetHeight, kDpi, kDpi), 1);
        paint(0, drawing);
        if (command == CMD_VECTORIZE_SIMPLE)
            selectAll();
        const DocState before = Capture(1);
        const int32_t current = undo().CurrentIndex();
        ASSERT_TRUE(doc->OnCmdMsg(command));
        if (command == CMD_VECTORIZE_ALL)
            expectTruth();
        else
            expectSegmentsOnTheStrokes();
        EXPECT_EQ(blackCount(pixels(0)), 0u);
        ASSERT_EQ(undo().CurrentIndex(), current + 1);
        EXPECT_EQ(undo().Current()->GetType(), 5);
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(1), before), "");
    }
}

// Nothing selected: the record is opened and closed with the failure, the
// raster is as it was and the command still redraws and records itself.
TEST_F(FsDocVectorize, EmptySelectionFails)
{
    paint(0, drawing);
    for (const int32_t erase : {1, 0}) {
        SCOPED_TRACE(erase);
        Options().Convert.deleteRaster = erase;
        frame.viewUpdates.clear();
        const int32_t records = undo().RecordCount();
        EXPECT_EQ(doc->VectorizeUnderRecord(1), 0);
        doc->OnModifyArea();
        EXPECT_EQ(root().Count(), 0);
        EXPECT_EQ(pixels(0), drawing);
        ASSERT_EQ(undo().RecordCount(), records + 2);
        EXPECT_EQ(undo().Current()->GetType(), 5);
        EXPECT_FALSE(undo().Current()->hasAfter) << "closed with the conversion's 0";
        EXPECT_EQ(frame.lastCommand, 33732u);
        ASSERT_FALSE(frame.viewUpdates.empty());
        EXPECT_EQ(frame.viewUpdates.back().hint, 0) << "no extents: the whole view";
    }
}

// Rasterize draws the selected entities into the raster and takes them
// out; vectorizing that raster gives the same entities back within the
// tolerances. Undo of the rasterize restores entities and raster.
TEST_F(FsDocVectorize, RasterizeThenVectorize)
{
    auto add = [&](std::unique_ptr<CKRsVt> e) {
        e->layer = 0;
        e->pen = 6;
        ASSERT_NE(root().AppendEntity(std::move(e), 1), 0);
    };
    auto l = std::make_unique<CKRVLine>();
    l->start = line.a;
    l->end = line.b;
    l->width = 0.5;
    l->widthClass = 2;
    add(std::move(l));
    auto a = std::make_unique<CKRVArc>();
    a->centre = arc.centre;
    a->radius = arc.radius;
    a->start = {arc.centre.x + arc.radius, arc.centre.y};
    a->end = {arc.centre.x - arc.radius, arc.centre.y};
    a->width = 0.5;
    a->widthClass = 2;
    add(std::move(a));
    auto c = std::make_unique<CKRVCircle>();
    c->centre = circle.centre;
    c->radius = circle.radius;
    c->width = 0.5;
    c->widthClass = 2;
    add(std::move(c));
    addCline(0, 70, 100, 70);
    doc->vectorMode = 1;
    for (int32_t i = 0; i < root().Count(); ++i)
        select(i);
    EXPECT_TRUE(doc->OnUpdateVectorizeCommand(ID_EDIT_V2R).enabled);
    const DocState before = Capture(1);

    ASSERT_TRUE(doc->OnCmdMsg(ID_EDIT_V2R));
    EXPECT_EQ(frame.lastCommand, 33386u);
    ASSERT_EQ(root().Count(), 1) << "the construction line stays";
    EXPECT_EQ(root().At(0)->GetType(), kTypeCline);
    EXPECT_GT(blackCount(pixels(0)), 1000u);
    const DocState rasterized = Capture(1);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(1), before), "");
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(Describe(Capture(1), rasterized), "");

    root().Clear();
    doc->vectorMode = 0;
    doc->selection.Empty();
    selectAll();
    doc->OnModifyArea();
    expectTruth();
}

// Edge editing with the "Edge" option off: the selection is replaced by
// its outline (black pixels with a white 4-neighbour) under a record of
// type 28; undo gives the raster back.
TEST_F(FsDocVectorize, EdgeReplacesTheSelectionByItsOutline)
{
    BitModel block(kSheetHeight, kSheetWidth);
    fillRect(block, 100, 100, 199, 149);
    paint(0, block);
    selectWindow(0, 90, 90, 210, 160);
    doc->Layer(0).UpdateSelectionFlag();
    EXPECT_TRUE(doc->OnUpdateVectorizeCommand(ID_EDIT_EDGE).enabled);
    const DocState before = Capture(1);
    ASSERT_TRUE(doc->OnCmdMsg(ID_EDIT_EDGE));
    BitModel outline(kSheetHeight, kSheetWidth);
    for (uint32_t y = 100; y <= 149; ++y)
        for (uint32_t x = 100; x <= 199; ++x)
            outline.at(x, y) = x == 100 || x == 199 || y == 100 || y == 149;
    EXPECT_EQ(pixels(0), outline);
    EXPECT_EQ(root().Count(), 0);
    EXPECT_EQ(undo().Current()->GetType(), 28);
    EXPECT_EQ(frame.lastCommand, 33387u);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(1), before), "");
}

// Contour mode converts as well: the straight stroke becomes lines, the
// arc and the circle polylines whose vertices lie on their strokes, the
// circle's closed on itself; the converted raster is erased and the
// record holds the change.
TEST_F(FsDocVectorize, ContourModeMakesPolylinesOnTheStrokes)
{
    paint(0, drawing);
    selectAll();
    Options().Convert.mode = 1;
    Options().Convert.deleteRaster = 1;
    doc->OnModifyArea();
    const auto polylines = entitiesOf<CKRVPolyLine>(kTypePolyLine);
    ASSERT_GE(polylines.size(), 2u);
    int closed = 0;
    for (const CKRVPolyLine* p : polylines) {
        ASSERT_GE(p->VertexCount(), 2);
        for (const tagDVT2D& v : p->vertices)
            EXPECT_LT(offTheStrokes(v), 0.25) << v.x << ", " << v.y;
        const tagDVT2D first = p->vertices.front(), last = p->vertices.back();
        if (distance(first, last) < 0.25) {
            ++closed;
            for (const tagDVT2D& v : p->vertices)
                EXPECT_NEAR(distance(v, circle.centre), circle.radius, 0.25);
        }
    }
    EXPECT_EQ(closed, 1);
    bool startReached = false, endReached = false;
    for (const CKRVLine* l : entitiesOf<CKRVLine>(kTypeLine)) {
        for (tagDVT2D p : {l->start, l->end})
            EXPECT_LT(offTheStrokes(p), 0.25) << p.x << ", " << p.y;
        startReached |= distance(l->start, line.a) < 0.25 || distance(l->end, line.a) < 0.25;
        endReached |= distance(l->start, line.b) < 0.25 || distance(l->end, line.b) < 0.25;
    }
    EXPECT_TRUE(startReached && endReached);
    EXPECT_TRUE(entitiesOf<CKRVArc>(kTypeArc).empty());
    EXPECT_TRUE(entitiesOf<CKRVCircle>(kTypeCircle).empty());
    EXPECT_EQ(blackCount(pixels(0)), 0u);
    EXPECT_TRUE(undo().Current()->hasAfter);
}

// Edge editing with the "Edge" option on converts the outline into
// entities; undo takes them out and gives the raster back, redo again.
TEST_F(FsDocVectorize, EdgeConversionUndoesEntitiesAndRaster)
{
    BitModel block(kSheetHeight, kSheetWidth);
    fillRect(block, 100, 100, 299, 199);
    paint(0, block);
    selectWindow(0, 90, 90, 310, 210);
    Options().General.edge = 1;
    const DocState before = Capture(1);
    doc->OnEditEdge();
    EXPECT_GE(root().Count(), 4) << "the sides of the block";
    EXPECT_EQ(blackCount(pixels(0)), 0u) << "converted and erased";
    const DocState after = Capture(1);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(1), before), "");
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(Describe(Capture(1), after), "");
}
