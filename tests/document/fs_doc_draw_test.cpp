// Drawing the document into a recording device context: the raster layers
// one by one in their colours at their places, the active one last, and
// the entities in two passes.
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "entities/arc.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/draw_context.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "platform/recording_dc.h"
#include "raster/edit/img_display.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/raster/edit/img_display_support.h"

namespace {

constexpr int32_t kWidth = 120, kHeight = 80; // the device
constexpr DcPoint kSheet{10, 7};              // the sheet's top-left on it

// The pixels covered by the horizontal line records of one pen colour.
BitModel pixelsOf(const RecordingDC& dc, Color color)
{
    BitModel drawn{uint32_t(kHeight), uint32_t(kWidth)};
    for (const DcRecord& r : dc.records())
        if (r.kind == DcRecord::Kind::Line && r.pen.color == color &&
            r.points[0].y == r.points[1].y)
            for (int32_t x = r.points[0].x; x < r.points[1].x; ++x)
                drawn.at(uint32_t(x), uint32_t(r.points[0].y)) = 1;
    return drawn;
}

BitModel placed(const BitModel& picture)
{
    BitModel out{uint32_t(kHeight), uint32_t(kWidth)};
    for (uint32_t y = 0; y < picture.rows; ++y)
        for (uint32_t x = 0; x < picture.columns; ++x)
            out.at(uint32_t(kSheet.x) + x, uint32_t(kSheet.y) + y) = picture.at(x, y);
    return out;
}

// Indexes of the first and last record drawn in a colour; -1 for none.
std::pair<int, int> spanOf(const RecordingDC& dc, Color color)
{
    int first = -1, last = -1;
    for (size_t i = 0; i < dc.records().size(); ++i)
        if (dc.records()[i].pen.color == color) {
            if (first < 0)
                first = int(i);
            last = int(i);
        }
    return {first, last};
}

Color pen(int entry)
{
    return Options().PenColorTable[size_t(entry)];
}

} // namespace

class FsDocDraw : public DocObjectTest {
protected:
    std::unique_ptr<CFsDoc> owned; // gone before the interpreter is reset
    BitModel a, b, hidden;

    // Layer 0 (colour 2, active), layer 1 (colour 6) and layer 2 (hidden)
    // hold raster; one line entity on layer 0 from (1, 1) to (5, 1) mm.
    void SetUp() override
    {
        DocObjectTest::SetUp();
        owned = std::make_unique<CFsDoc>();
        CFsDoc& doc = *owned;
        build(doc, 64, 48);
        a = drawingModel(64, 48);
        b = BitModel(48, 64);
        fillRect(b, 30, 20, 50, 40);
        hidden = BitModel(48, 64);
        fillRect(hidden, 0, 44, 63, 47);
        loadModel(doc.Layer(0), a, "a.tif");
        loadModel(doc.Layer(1), b, "b.tif");
        loadModel(doc.Layer(2), hidden, "h.tif");
        doc.Layer(0).colorIndex = 2;
        doc.Layer(1).colorIndex = 6;
        doc.Layer(2).visible = 0;
        doc.activeLayer = 0;
        auto l = std::make_unique<CKRVLine>();
        l->start = {1, 1};
        l->end = {5, 1};
        l->pen = 3;
        ASSERT_NE(doc.Root().AppendEntity(std::move(l), 1), 0);
        docApp().active = &doc;
    }
    void TearDown() override
    {
        owned.reset();
        DocObjectTest::TearDown();
    }

    // One image pixel per device unit.
    CKDrawContext context(RecordingDC& dc) const
    {
        CKDrawContext ctx;
        ctx.dc = &dc;
        ctx.page = {kSheet.x, kSheet.y, kSheet.x + 64, kSheet.y + 48};
        ctx.scaleX = owned->pixelsPerMmX;
        ctx.scaleY = owned->pixelsPerMmY;
        return ctx;
    }
};

// Each layer shows alone in its own colour at the sheet's place, inactive
// layers before the active one, hidden and blank ones not at all; then the
// entities: unselected, then selected in the selection colour.
TEST_F(FsDocDraw, LayersAloneInTheirColoursThenTheEntities)
{
    CFsDoc& doc = *owned;
    const Color layer0 = pen(2), layer1 = pen(6), entity = pen(17);
    const Color selected = SelectionColor();
    ASSERT_EQ(std::set<Color>({layer0, layer1, entity, selected}).size(), 4u);

    RecordingDC dc(DeviceCaps::forPixels(kWidth, kHeight));
    CKDrawContext ctx = context(dc);
    doc.Draw(ctx);

    EXPECT_EQ(pixelsOf(dc, layer0), placed(a));
    EXPECT_EQ(pixelsOf(dc, layer1), placed(b));
    const auto [first0, last0] = spanOf(dc, layer0);
    const auto [first1, last1] = spanOf(dc, layer1);
    EXPECT_LT(last1, first0) << "the active layer comes last";
    EXPECT_TRUE(doc.survey.gridShown);

    // The line: x = T(7.874 · 1 + 0.5) + 10 = 18 to T(7.874 · 5 + 0.5) +
    // 10 = 49, y = T(7.874 + 0.5) + 7 = 15; raster mode draws unselected
    // entities in entry 17.
    const auto [firstLine, lastLine] = spanOf(dc, entity);
    ASSERT_GE(firstLine, 0);
    EXPECT_GT(firstLine, last0);
    const DcRecord& drawn = dc.records()[size_t(firstLine)];
    ASSERT_EQ(drawn.kind, DcRecord::Kind::Line);
    EXPECT_EQ(drawn.points[0], (DcPoint{18, 15}));
    EXPECT_EQ(drawn.points[1], (DcPoint{49, 15}));
    EXPECT_EQ(drawn.clipBox, ctx.page) << "entities are clipped to the sheet";
    EXPECT_EQ(spanOf(dc, selected).first, -1);

    // Selected, it draws in the second pass only, in the selection colour.
    ASSERT_EQ(doc.SelectEntity(0), 1);
    dc.clear();
    doc.Draw(ctx);
    EXPECT_EQ(spanOf(dc, entity).first, -1);
    const auto [firstSelected, lastSelected] = spanOf(dc, selected);
    EXPECT_EQ(firstSelected, lastSelected);
    ASSERT_GE(firstSelected, 0);
    EXPECT_EQ(dc.records()[size_t(firstSelected)].points[0], (DcPoint{18, 15}));
    // The caller's context and device state come back.
    EXPECT_EQ(ctx.drawPass, 0);
    EXPECT_EQ(dc.pen(), Pen::black());
    EXPECT_FALSE(dc.clipRect());
}

// The colour code a layer is drawn in, by hand.
TEST_F(FsDocDraw, ColourSubstitution)
{
    struct Case {
        const char* name;
        int32_t code;
        bool active, printing;
        int32_t vectorMode, colorR, colorB;
        int32_t drawn;
    };
    const Case cases[] = {
        {"screen", 6, false, false, 0, 0, 0, 6},
        {"screen, vector mode", 6, false, false, 1, 0, 0, 17},
        {"screen, vector mode, active", 6, true, false, 1, 1, 0, 17},
        {"screen, ColorR", 6, false, false, 0, 1, 0, -6},
        {"screen, ColorR, active", 6, true, false, 0, 1, 0, 6},
        {"screen, ColorB has no say", 1, false, false, 0, 0, 1, 1},
        {"paper", 1, false, true, 1, 1, 0, 1},
        {"paper, ColorB, 0", 0, false, true, 0, 0, 1, 14},
        {"paper, ColorB, 1", 1, true, true, 0, 0, 1, 14},
        {"paper, ColorB, 14", 14, false, true, 0, 0, 1, 0},
        {"paper, ColorB, 15", 15, true, true, 1, 0, 1, 0},
        {"paper, ColorB, 2", 2, false, true, 0, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options().RasterSystemColor = c.colorR;
        Options().DrawColors.printColorMode = c.colorB;
        EXPECT_EQ(CFsDoc::LayerDrawColor(c.code, c.active, c.printing, c.vectorMode), c.drawn);
    }
}

// The substituted code is what reaches the pen, and the layer keeps its own.
TEST_F(FsDocDraw, SubstitutedColoursReachThePen)
{
    CFsDoc& doc = *owned;
    doc.vectorMode = 1;
    RecordingDC screen(DeviceCaps::forPixels(kWidth, kHeight));
    CKDrawContext ctx = context(screen);
    doc.Draw(ctx);
    EXPECT_EQ(pixelsOf(screen, pen(17)), orModels(placed(a), placed(b)));
    EXPECT_EQ(doc.Layer(1).colorIndex, 6);

    // On paper with ColorB, code 1 prints as 14 and 14 as 0.
    doc.vectorMode = 0;
    doc.Layer(0).colorIndex = 14;
    doc.Layer(1).colorIndex = 1;
    Options().DrawColors.printColorMode = 1;
    ASSERT_NE(pen(14), pen(0));
    RecordingDC paper(DeviceCaps::forPixels(kWidth, kHeight));
    paper.setPrinting(true);
    CKDrawContext printCtx = context(paper);
    doc.survey.gridShown = 0;
    doc.Draw(printCtx);
    EXPECT_EQ(pixelsOf(paper, pen(0)), placed(a));
    EXPECT_EQ(pixelsOf(paper, pen(14)), placed(b));
    EXPECT_FALSE(doc.survey.gridShown) << "the grid is for the screen";
}

// With a fill entity the display records the runs of every drawn layer
// for the fills; without one it records nothing.
TEST_F(FsDocDraw, RunsAreRecordedOnlyForFills)
{
    CFsDoc& doc = *owned;
    Options().General.surveyMode = 0; // its origin mark draws in pen 2 too
    RecordingDC dc(DeviceCaps::forPixels(kWidth, kHeight));
    CKDrawContext ctx = context(dc);
    doc.Draw(ctx);
    EXPECT_EQ(rasterDisplayState().segments.count, 0);

    ASSERT_NE(doc.Root().AppendEntity(std::make_unique<CKRVFill>(), 1), 0);
    dc.clear();
    doc.Draw(ctx);
    int32_t rasterRuns = 0;
    for (const DcRecord& r : dc.records())
        if (r.kind == DcRecord::Kind::Line && (r.pen.color == pen(2) || r.pen.color == pen(6)))
            ++rasterRuns;
    EXPECT_GT(rasterRuns, 0);
    EXPECT_EQ(rasterDisplayState().segments.count, rasterRuns);
}

// A full redraw of the view: one polyline unselected and one selected, both
// moved behind the document's back between frames, are drawn at their new
// places in their own passes, and the extents the group caches follow them.
TEST_F(FsDocDraw, FullRedrawsFollowEntitiesMovedBetweenFrames)
{
    CFsDoc& doc = *owned;
    CKRsVtGrp& root = doc.Root();
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<CKRVPolyLine>();
        p->vertices = {{1, 2}, {4, 2}, {4, 5}};
        ASSERT_NE(root.AppendEntity(std::move(p), 1), 0);
    }
    ASSERT_EQ(doc.SelectEntity(2), 1);
    DrawView view;
    view.fullRedraw = 1;
    view.visibleSheet = {0, 0, 1000, 1000};
    RecordingDC dc(DeviceCaps::forPixels(kWidth, kHeight));
    CKDrawContext ctx = context(dc);
    ctx.view = &view;

    // Where the polyline's vertices land shifted by (dx, dy) mm: device
    // unit T(7.874 · v + 0.5) plus the sheet's corner, as the line above.
    const double perMm = owned->pixelsPerMmX;
    const auto device = [&](double dx, double dy) {
        std::vector<DcPoint> points;
        for (const tagDVT2D v : {tagDVT2D{1, 2}, tagDVT2D{4, 2}, tagDVT2D{4, 5}})
            points.push_back({int32_t(perMm * (v.x + dx) + 0.5) + kSheet.x,
                              int32_t(perMm * (v.y + dy) + 0.5) + kSheet.y});
        return points;
    };
    // The vertices drawn in a colour, by line and polyline records alike.
    const auto drawnIn = [&](Color color) {
        std::set<std::pair<int32_t, int32_t>> points;
        for (const DcRecord& r : dc.records())
            if (r.pen.color == color &&
                (r.kind == DcRecord::Kind::Line || r.kind == DcRecord::Kind::Polyline))
                for (const DcPoint& q : r.points)
                    points.insert({q.x, q.y});
        return points;
    };
    const auto asSet = [](const std::vector<DcPoint>& points) {
        std::set<std::pair<int32_t, int32_t>> s;
        for (const DcPoint& q : points)
            s.insert({q.x, q.y});
        return s;
    };

    const struct {
        tagDVT2D unselected, selected; // shifts of this frame, in mm
    } frames[] = {{{0, 0}, {0, 0}}, {{2, 1}, {-1, 3}}, {{5, 0}, {5, 0}}, {{0, 0}, {2, 2}}};
    for (size_t f = 0; f < std::size(frames); ++f) {
        const tagDVT2D shifts[] = {frames[f].unselected, frames[f].selected};
        for (int i = 0; i < 2; ++i) {
            auto* p = static_cast<CKRVPolyLine*>(root.At(1 + i));
            p->vertices = {{1, 2}, {4, 2}, {4, 5}};
            for (tagDVT2D& v : p->vertices)
                v = v + shifts[i];
        }
        dc.clear();
        doc.Draw(ctx);
        std::set<std::pair<int32_t, int32_t>> unselected = drawnIn(pen(17));
        unselected.erase({18, 15}); // the line entity
        unselected.erase({49, 15});
        EXPECT_EQ(unselected, asSet(device(shifts[0].x, shifts[0].y))) << f;
        EXPECT_EQ(drawnIn(SelectionColor()), asSet(device(shifts[1].x, shifts[1].y))) << f;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(static_cast<CKRVPolyLine*>(root.At(1 + i))->extent,
                      (DBox{1 + shifts[i].x, 2 + shifts[i].y, 4 + shifts[i].x, 5 + shifts[i].y}))
                << f << " " << i;
    }
}

// The selected pass of a frame, with the places its unselected pass noted
// for it: over frames whose selection changes, through a full redraw, a
// culled frame and a frame without a view, the vertical lines come first
// unselected in draw order, then the selected ones in the selection colour,
// those on the hidden layer never; the drawn flags mark the selected ones
// drawn.
TEST_F(FsDocDraw, SelectedPassesDrawTheSelectionOfEachFrame)
{
    CFsDoc& doc = *owned;
    CKRsVtGrp& root = doc.Root();
    constexpr int kLines = 8;
    const double perMm = owned->pixelsPerMmX;
    const auto onHidden = [](int i) { return i % 4 == 3; };
    std::map<int32_t, int> lineAt; // device column -> line
    for (int i = 0; i < kLines; ++i) {
        auto l = std::make_unique<CKRVLine>();
        l->start = {0.5 + 0.9 * i, 1.5};
        l->end = {0.5 + 0.9 * i, 5};
        l->layer = onHidden(i) ? 2 : 0;
        lineAt[int32_t(perMm * l->start.x + 0.5) + kSheet.x] = i;
        ASSERT_NE(root.AppendEntity(std::move(l), 1), 0);
    }
    ASSERT_EQ(lineAt.size(), size_t(kLines));
    RecordingDC dc(DeviceCaps::forPixels(kWidth, kHeight));
    // The lines drawn, in order, each with whether it had the selection colour.
    const auto drawn = [&] {
        std::vector<std::pair<int, bool>> out;
        for (const DcRecord& r : dc.records())
            if ((r.kind == DcRecord::Kind::Line || r.kind == DcRecord::Kind::Polyline) &&
                r.points.size() == 2 && r.points[0].x == r.points[1].x &&
                r.points[0].y != r.points[1].y && lineAt.count(r.points[0].x))
                out.push_back({lineAt[r.points[0].x], r.pen.color == SelectionColor()});
        return out;
    };
    const std::vector<std::vector<int>> selections = {{},        {1, 4}, {0, 1, 2, 3, 4, 5, 6, 7},
                                                      {2, 3, 6}, {7},    {}};
    for (int viewKind = 0; viewKind < 3; ++viewKind) {
        DrawView view;
        view.fullRedraw = viewKind == 0;
        view.visibleSheet = {-1000, -1000, 1000, 1000};
        CKDrawContext ctx = context(dc);
        ctx.view = viewKind < 2 ? &view : nullptr;
        for (size_t f = 0; f < selections.size(); ++f) {
            SCOPED_TRACE(testing::Message() << "view " << viewKind << ", frame " << f);
            for (int i = 0; i < kLines; ++i)
                root.At(1 + i)->AndStatus(~kStatusSelected);
            std::vector<bool> selected(kLines);
            for (int i : selections[f]) {
                ASSERT_EQ(doc.SelectEntity(1 + i), 1);
                selected[size_t(i)] = true;
            }
            std::vector<std::pair<int, bool>> want;
            for (const bool pass : {false, true})
                for (int i = 0; i < kLines; ++i)
                    if (!onHidden(i) && selected[size_t(i)] == pass)
                        want.push_back({i, pass});
            dc.clear();
            doc.Draw(ctx);
            EXPECT_EQ(drawn(), want);
            for (int i = 0; i < kLines; ++i)
                EXPECT_EQ(root.At(1 + i)->drawn, selected[size_t(i)] && !onHidden(i)) << i;
        }
    }
}

// The look for fill entities follows the array: fills put in and taken out
// between frames turn the recording of the raster runs on and off.
TEST_F(FsDocDraw, RunsFollowFillsPutInAndTakenOutBetweenFrames)
{
    CFsDoc& doc = *owned;
    CKRsVtGrp& root = doc.Root();
    Options().General.surveyMode = 0;
    RecordingDC dc(DeviceCaps::forPixels(kWidth, kHeight));
    CKDrawContext ctx = context(dc);
    const auto recorded = [&] {
        dc.clear();
        doc.Draw(ctx);
        return rasterDisplayState().segments.count > 0;
    };
    EXPECT_FALSE(recorded());
    ASSERT_NE(root.AppendEntity(std::make_unique<CKRVFill>(), 1), 0);
    EXPECT_TRUE(recorded());
    const std::unique_ptr<CKRsVt> fill = root.RemoveAt(root.Count() - 1);
    ASSERT_NE(fill, nullptr);
    EXPECT_FALSE(recorded());
    ASSERT_NE(root.InsertEntity(0, std::make_unique<CKRVFill>()), 0);
    EXPECT_TRUE(recorded());
    ASSERT_EQ(doc.SelectEntity(0), 1);
    CKSelection selection;
    EXPECT_EQ(root.RemoveSelected(selection).size(), 1u);
    EXPECT_FALSE(recorded());
}

// Entities changed in place (their fields written, the group not told) show
// in a full redraw as the same entities made afresh show, and every member's
// extent is then a fresh one's: drawn, selected, on a hidden layer, or named
// by no draw-order list.
TEST_F(FsDocDraw, FullRedrawsShowChangesInPlaceAsFreshEntitiesShowThem)
{
    CFsDoc& doc = *owned;
    CKRsVtGrp& root = doc.Root();
    struct Shapes {
        tagDVT2D arcCentre{3, 3};
        double arcRadius = 1.5;
        tagDVT2D polylineShift{0, 0};
        double termSize = 0.3;
        tagDVT2D hiddenCentre{5, 2};
        tagDVT2D unlistedCentre{6, 4};
        bool polylineSelected = false, dimensionSelected = false;
    };
    enum Member { kArc = 1, kPolyline, kDimension, kHiddenArc, kUnlistedArc, kMembers };
    const auto setArc = [](CKRVArc& a, tagDVT2D centre, double radius) {
        a.centre = centre;
        a.radius = radius;
        a.start = {centre.x + radius, centre.y};
        a.end = {centre.x, centre.y - radius};
    };
    const auto setPolyline = [](CKRVPolyLine& p, tagDVT2D shift) {
        p.vertices = {{1, 2}, {4, 2}, {4, 5}};
        for (tagDVT2D& v : p.vertices)
            v = v + shift;
    };
    const auto member = [&](Member m) { return root.At(m); };
    // The members 1 … made afresh, their extents and the dimension's parts
    // built as they are made.
    const auto putFresh = [&](const Shapes& s) {
        while (root.Count() > 1) {
            root.RemoveFromDrawOrder(root.At(1));
            ASSERT_NE(root.RemoveAt(1), nullptr);
        }
        std::vector<std::unique_ptr<CKRsVt>> made;
        auto arc = std::make_unique<CKRVArc>();
        setArc(*arc, s.arcCentre, s.arcRadius);
        made.push_back(std::move(arc));
        auto polyline = std::make_unique<CKRVPolyLine>();
        setPolyline(*polyline, s.polylineShift);
        made.push_back(std::move(polyline));
        auto d = std::make_unique<CKRVDiml>();
        d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
        d->m_dSpan = 1;
        d->m_dGap = 0.1;
        d->m_dOverrun = 0.2;
        d->m_nTerm1 = d->m_nTerm2 = 1;
        d->m_dTermSize1 = d->m_dTermSize2 = s.termSize;
        d->m_dHeight = 0.3;
        tagDVT2D p[12] = {};
        p[0] = p[2] = {1, 1};
        p[1] = {4, 1.5};
        p[3] = {4, 1};
        p[5] = p[11] = {2.5, 2.2};
        d->SetDefiningPoints(&root, p, 1);
        made.push_back(std::move(d));
        auto hidden = std::make_unique<CKRVArc>();
        setArc(*hidden, s.hiddenCentre, 1);
        hidden->layer = 2;
        made.push_back(std::move(hidden));
        auto unlisted = std::make_unique<CKRVArc>();
        setArc(*unlisted, s.unlistedCentre, 1);
        made.push_back(std::move(unlisted));
        for (auto& e : made) {
            {
                DimRebuildScope rebuild;
                e->GetExtent(nullptr, &root);
            }
            const bool listed = root.Count() != kUnlistedArc;
            ASSERT_NE(root.AppendEntity(std::move(e), listed ? 1 : 0), 0);
        }
        if (s.polylineSelected)
            ASSERT_EQ(doc.SelectEntity(kPolyline), 1);
        if (s.dimensionSelected)
            ASSERT_EQ(doc.SelectEntity(kDimension), 1);
    };

    DrawView view;
    view.fullRedraw = 1;
    view.visibleSheet = {0, 0, 1000, 1000};
    RecordingDC dc(DeviceCaps::forPixels(kWidth, kHeight));
    CKDrawContext ctx = context(dc);
    ctx.view = &view;
    // What a frame drew, record by record, and the members' boxes after it.
    const auto frame = [&] {
        dc.clear();
        doc.Draw(ctx);
        std::ostringstream out;
        for (const DcRecord& r : dc.records()) {
            out << int(r.kind) << " " << r.pen.color << "/" << r.pen.width << ":";
            for (const DcPoint& q : r.points)
                out << " " << q.x << "," << q.y;
            out << "\n";
        }
        // The extents kept: the arcs' and the polyline's own, the
        // dimension's through its box.
        for (int m = kArc; m < kMembers; ++m) {
            DBox b = DBox::Empty();
            if (m == kPolyline)
                b = static_cast<CKRVPolyLine&>(*member(kPolyline)).extent;
            else if (m == kDimension)
                root.At(m)->GetBoundingBox(b);
            else
                b = static_cast<CKRVArc&>(*member(Member(m))).extent;
            out << "extent " << m << ": " << b.minX << " " << b.minY << " " << b.maxX << " "
                << b.maxY << "\n";
        }
        return out.str();
    };

    Shapes shapes;
    putFresh(shapes);
    ASSERT_EQ(root.drawOrder[2].size(), 4u); // the line, the arcs drawn and hidden, the polyline
    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"nothing", [] {}},
        {"an arc's centre and radius",
         [&] {
             shapes.arcCentre = {4, 2.5};
             shapes.arcRadius = 1;
             setArc(static_cast<CKRVArc&>(*member(kArc)), shapes.arcCentre, shapes.arcRadius);
         }},
        {"a selected polyline's vertices",
         [&] {
             shapes.polylineShift = {1, 0.5};
             shapes.polylineSelected = true;
             ASSERT_EQ(doc.SelectEntity(kPolyline), 1);
             setPolyline(static_cast<CKRVPolyLine&>(*member(kPolyline)), shapes.polylineShift);
         }},
        {"a dimension's terminators",
         [&] {
             shapes.termSize = 0.6;
             auto& d = static_cast<CKRVDiml&>(*member(kDimension));
             d.m_dTermSize1 = d.m_dTermSize2 = shapes.termSize;
         }},
        {"an arc on a hidden layer",
         [&] {
             shapes.hiddenCentre = {2, 4};
             setArc(static_cast<CKRVArc&>(*member(kHiddenArc)), shapes.hiddenCentre, 1);
         }},
        {"an arc in no list",
         [&] {
             shapes.unlistedCentre = {3, 5};
             setArc(static_cast<CKRVArc&>(*member(kUnlistedArc)), shapes.unlistedCentre, 1);
         }},
        {"a selected dimension's terminators and the arc again",
         [&] {
             shapes.termSize = 0.2;
             shapes.dimensionSelected = true;
             shapes.arcRadius = 2;
             ASSERT_EQ(doc.SelectEntity(kDimension), 1);
             auto& d = static_cast<CKRVDiml&>(*member(kDimension));
             d.m_dTermSize1 = d.m_dTermSize2 = shapes.termSize;
             setArc(static_cast<CKRVArc&>(*member(kArc)), shapes.arcCentre, shapes.arcRadius);
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        if (HasFatalFailure())
            return;
        const std::string changed = frame();
        putFresh(shapes);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(changed, frame());
    }
}
