// Object selection's drags through the view: grips pressed and dragged,
// the whole selection dragged, moved, copied or cancelled, each against
// shapes worked out by hand and one undo step that gives every entity
// back byte for byte; the ghosts shown meanwhile; the selection box.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); a drag starts after 10 pixels (5 mm), a grip is hit
// within 6 pixels. Snapping is off, so the points are the cursor's.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "document/drawing_transform.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "entities/pen_sketch.h"
#include "environment/option_values.h"
#include "operations/select/op_sel_obj.h"
#include "operations/select/select_makers.h"
#include "operations/select/selection_box.h"
#include "platform/bytestream.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/operations/layered_bench.h"

namespace {

// The entity's record as the document file stores it, and its place.
struct Stored {
    std::vector<uint8_t> body;
    int32_t layer, pen;
    friend bool operator==(const Stored&, const Stored&) = default;
};
void PrintTo(const Stored& s, std::ostream* os)
{
    *os << "layer " << s.layer << ", pen " << s.pen << ", " << s.body.size() << " bytes";
}
Stored StoredOf(const CKRsVt& e)
{
    MemoryStream s;
    EXPECT_EQ(e.Write(s, stamp::kCurrent), 1);
    return {s.data(), e.layer, e.pen};
}

struct Ends {
    tagDVT2D start, end;
    friend bool operator==(const Ends&, const Ends&) = default;
};
void PrintTo(const Ends& e, std::ostream* os)
{
    *os << "(" << e.start.x << ", " << e.start.y << ")-(" << e.end.x << ", " << e.end.y << ")";
}

// Two horizontal lines one above the other and a vertical one apart.
const Ends kA{{20, 20}, {60, 20}};
const Ends kB{{20, 40}, {60, 40}};
const Ends kC{{120, 20}, {120, 80}};

class SelObjDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options().PointMode.on = 0;
        for (const Ends& e : {kA, kB, kC}) {
            auto line = std::make_unique<CKRVLine>();
            line->start = e.start;
            line->end = e.end;
            (void)scene.Add(std::move(line));
        }
        scene.bench->Manager().UseFactoryTable(SelectFactoryTable());
        Doc().vectorMode = 1;
        for (int32_t i = 0; i < Root().Count(); ++i)
            stored.push_back(StoredOf(*Root().At(i)));
    }

    CFsDoc& Doc() { return scene.Doc(); }
    CKRsVtGrp& Root() { return scene.Root(); }
    CKUndoMgr& Undo() { return Doc().UndoManager(); }
    OperationBench& Bench() { return *scene.bench; }
    // Selects the lines of the indices, then starts object selection on
    // them as the program does after a selection: with their grips.
    VCKOpSelObj& Start(std::vector<int32_t> selected)
    {
        (void)Doc().ClearSelection(0);
        for (int32_t i : selected)
            EXPECT_EQ(Doc().SelectEntity(i), 1);
        EXPECT_EQ(Bench().Manager().CreateOperation(ID_SELECT_OBJECT, 0), 1);
        auto* op = dynamic_cast<VCKOpSelObj*>(Bench().Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Run(std::vector<BenchRow> rows) { Bench().Run(rows); }
    Ends EndsOf(int32_t i)
    {
        const auto* line = dynamic_cast<const CKRVLine*>(Root().At(i));
        EXPECT_NE(line, nullptr);
        return line ? Ends{line->start, line->end} : Ends{};
    }
    // Every entity as stored when the test began.
    void ExpectAsStored()
    {
        ASSERT_EQ(Root().Count(), static_cast<int32_t>(stored.size()));
        for (int32_t i = 0; i < Root().Count(); ++i) {
            // Selection is not part of the comparison.
            CKRsVt& e = *Root().At(i);
            const uint32_t status = e.status;
            e.AndStatus(~kStatusSelected);
            EXPECT_EQ(StoredOf(e), stored[static_cast<size_t>(i)]) << "entity " << i;
            e.status = status;
        }
    }

    LayeredBench scene{std::make_unique<VCKOperate>()};
    std::vector<Stored> stored;
};

} // namespace

// A press on a grip and a release without a drag (or one shorter than the
// drag threshold) reshape nothing and keep the selection.
TEST_F(SelObjDrag, AGripPressedAndReleasedInPlaceChangesNothing)
{
    for (const BenchPoint to : {Mm(60, 20), Mm(62, 21)}) {
        VCKOpSelObj& op = Start({0});
        const int32_t records = Undo().CurrentIndex();
        Run({{.input = BenchInput::Drag, .at = Mm(60, 20), .to = to}});
        ExpectAsStored();
        EXPECT_EQ(Undo().CurrentIndex(), records);
        EXPECT_TRUE(Root().At(0)->IsSelected());
        EXPECT_EQ(Doc().selection.total, 1);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(op.GetStepPickKind(), 1);
    }
}

// A grip dragged 10 pixels or more carries its point to the release.
TEST_F(SelObjDrag, ADraggedGripReshapesItsLineAndOneUndoGivesItBack)
{
    struct Case {
        const char* what;
        BenchPoint press, release;
        Ends shape;
    };
    const Case cases[] = {
        {"the end point", Mm(60, 20), Mm(70, 30), {{20, 20}, {70, 30}}},
        {"the start point pressed 2 mm off", Mm(21, 22), Mm(10, 5), {{10, 5}, {60, 20}}},
        // The middle grip moves the whole line by its box centre.
        {"the middle", Mm(40, 20), Mm(45, 28), {{25, 28}, {65, 28}}},
        {"exactly 10 pixels", Mm(60, 20), Mm(65, 20), {{20, 20}, {65, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VCKOpSelObj& op = Start({0});
        const int32_t records = Undo().CurrentIndex();
        Run({{.input = BenchInput::LeftDown, .at = c.press},
             {.input = BenchInput::Move, .at = c.release, .keys = MK_LEFT}});
        EXPECT_EQ(op.GetStepPickKind(), 0);
        EXPECT_EQ(Bench().Ui().statusText(), u"点を指定してください。");
        Run({{.input = BenchInput::LeftUp, .at = c.release}});
        EXPECT_EQ(EndsOf(0), c.shape);
        EXPECT_EQ(EndsOf(1), kB);
        ASSERT_EQ(Undo().CurrentIndex(), records + 1);
        EXPECT_EQ(Undo().Current()->GetType(), 41);
        EXPECT_EQ(op.GetStepPickKind(), 1);
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_EQ(Undo().CurrentIndex(), records);
        ExpectAsStored();
    }
}

// A press on a selected line away from its grips drags the whole
// selection: moved by the drag, copied with Shift at the release, left as
// it was when the release comes outside the view (client x ≥ 400).
TEST_F(SelObjDrag, TheSelectionDraggedMovesOrCopiesOrIsCancelled)
{
    struct Case {
        const char* what;
        BenchPoint release;
        uint32_t keys;
        int32_t record; // 0: none
        std::vector<Ends> lines;
    };
    const tagDVT2D d{15, 10};
    const auto moved = [&](Ends e) { return Ends{e.start + d, e.end + d}; };
    const Case cases[] = {
        {"moved", Mm(45, 30), 0, 41, {moved(kA), moved(kB), kC}},
        {"copied", Mm(45, 30), MK_SHIFT, 43, {kA, kB, kC, moved(kA), moved(kB)}},
        {"released outside", Mm(210, 30), 0, 0, {kA, kB, kC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VCKOpSelObj& op = Start({0, 1});
        const int32_t records = Undo().CurrentIndex();
        Run({{.input = BenchInput::Drag, .at = Mm(30, 20), .to = c.release, .keys = c.keys}});
        std::vector<Ends> lines;
        for (int32_t i = 0; i < Root().Count(); ++i)
            lines.push_back(EndsOf(i));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(op.GetStepPickKind(), 1);
        if (c.record == 0) {
            EXPECT_EQ(Undo().CurrentIndex(), records);
            EXPECT_EQ(Doc().selection.total, 2);
            continue;
        }
        ASSERT_EQ(Undo().CurrentIndex(), records + 1);
        EXPECT_EQ(Undo().Current()->GetType(), c.record);
        EXPECT_EQ(Doc().IsModified(), 1);
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_EQ(Undo().CurrentIndex(), records);
        ExpectAsStored();
    }
}

// With grips switched off the selection is still dragged, without its
// ghosts; a click on it afterwards moves nothing and keeps it.
TEST_F(SelObjDrag, WithoutGripsTheSelectionIsDraggedAndAClickOnItKeepsIt)
{
    Options().General.dragPointEntityMax = 0;
    VCKOpSelObj& op = Start({0, 1});
    const int32_t records = Undo().CurrentIndex();
    Run({{.input = BenchInput::Drag, .at = Mm(30, 20), .to = Mm(45, 30)}});
    const tagDVT2D d{15, 10};
    EXPECT_EQ(EndsOf(0), (Ends{kA.start + d, kA.end + d}));
    EXPECT_EQ(EndsOf(1), (Ends{kB.start + d, kB.end + d}));
    ASSERT_EQ(Undo().CurrentIndex(), records + 1);
    EXPECT_TRUE(Doc().grips.empty());

    Run({{.input = BenchInput::Drag, .at = Mm(45, 30), .to = Mm(45, 30)}});
    EXPECT_EQ(Undo().CurrentIndex(), records + 1);
    EXPECT_EQ(EndsOf(0), (Ends{kA.start + d, kA.end + d}));
    EXPECT_TRUE(Root().At(0)->IsSelected());
    EXPECT_TRUE(Root().At(1)->IsSelected());
    EXPECT_EQ(Doc().selection.total, 2);
    EXPECT_EQ(op.GetStep(), 0);
}

// The right button cancels a drag: the release after it and the next
// gesture, a window elsewhere, move nothing.
TEST_F(SelObjDrag, ACancelledDragLeavesNothingForTheNextGesture)
{
    VCKOpSelObj& op = Start({0, 1});
    const int32_t records = Undo().CurrentIndex();
    Run({{.input = BenchInput::LeftDown, .at = Mm(30, 20)},
         {.input = BenchInput::Move, .at = Mm(45, 30), .keys = MK_LEFT},
         {.input = BenchInput::RightDown, .at = Mm(45, 30), .keys = MK_LEFT},
         {.input = BenchInput::RightUp, .at = Mm(45, 30), .keys = MK_LEFT},
         {.input = BenchInput::LeftUp, .at = Mm(45, 30)}});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.GetStepPickKind(), 1);
    EXPECT_EQ(Bench().Ui().statusText(), u"ゾーン1点目を指定してください。");
    Run({{.input = BenchInput::Drag, .at = Mm(90, 60), .to = Mm(110, 90)}});
    EXPECT_EQ(Undo().CurrentIndex(), records);
    ExpectAsStored();
}

// While the selection is dragged, its box is drawn where the drag puts it
// and the transform record says so; the ghosts of the entities only while
// the selection is no larger than "DragEntNum".
TEST_F(SelObjDrag, TheDragShowsTheMovedBoxAndGhostsOfFewEnoughEntities)
{
    struct Case {
        int32_t dragEntityMax;
        size_t figures; // the box, then one outline per line
    };
    for (const Case c : {Case{100, 3}, Case{2, 3}, Case{1, 1}}) {
        SCOPED_TRACE(c.dragEntityMax);
        Options().General.dragEntityMax = c.dragEntityMax;
        VCKOpSelObj& op = Start({0, 1});
        Run({{.input = BenchInput::LeftDown, .at = Mm(30, 20)},
             {.input = BenchInput::Move, .at = Mm(40, 25), .keys = MK_LEFT},
             {.input = BenchInput::Move, .at = Mm(45, 30), .keys = MK_LEFT}});
        EXPECT_EQ(op.GetStepPickKind(), 0);
        EXPECT_EQ(Bench().Ui().statusText(), u"点を指定してください。");

        RecordingDC dc;
        CKDrawContext ctx;
        ASSERT_NE(Bench().View().BuildDrawContext(dc, ctx), 0);
        ctx.dc = &dc;
        (void)op.DrawFeedback(ctx);
        ASSERT_EQ(dc.records().size(), c.figures);
        // The box (20, 20)-(60, 40) moved by (15, 10), in client pixels.
        const std::vector<DcPoint> box{{70, 110}, {150, 110}, {150, 150}, {70, 150}, {70, 110}};
        EXPECT_EQ(dc.records()[0].points, box);
        EXPECT_EQ(dc.records()[0].rop2, Rop2::NotXorPen);
        for (size_t i = 1; i < dc.records().size(); ++i) {
            // Each ghost where its line will go.
            const Ends line = i == 1 ? kA : kB;
            const std::vector<DcPoint> ghost{
                {int32_t(2 * (line.start.x + 15)), int32_t(50 + 2 * (line.start.y + 10))},
                {int32_t(2 * (line.end.x + 15)), int32_t(50 + 2 * (line.end.y + 10))}};
            EXPECT_EQ(dc.records()[i].points, ghost);
            EXPECT_EQ(dc.records()[i].rop2, Rop2::NotXorPen);
        }
        const DrawingTransform& record = drawingTransform();
        EXPECT_EQ(record.oldOrigin, (tagDVT2D{20, 20}));
        EXPECT_EQ(record.newOrigin, (tagDVT2D{35, 30}));
        EXPECT_EQ(record.oldOriginDevice, (DcPoint{40, 90}));
        EXPECT_EQ(record.newOriginDevice, (DcPoint{70, 110}));
        EXPECT_EQ(record.scaleX, 1.0);
        EXPECT_EQ(record.scaleY, 1.0);
        EXPECT_EQ(record.rop, Rop2::NotXorPen);
        Run({{.input = BenchInput::RightDown, .at = Mm(45, 30)},
             {.input = BenchInput::RightUp, .at = Mm(45, 30)},
             {.input = BenchInput::LeftUp, .at = Mm(45, 30)}});
    }
}

// The grip cursor shows over a grip of the selection, not beside it.
TEST_F(SelObjDrag, TheGripCursorShowsOverAGrip)
{
    VCKOpSelObj& op = Start({0});
    const struct {
        BenchPoint at;
        int32_t cursor;
    } cases[] = {{Mm(60, 20), 4152}, {Mm(61, 22), 4152}, {Mm(50, 20), 0}, {Mm(60, 40), 0}};
    for (const auto& c : cases) {
        Run({{.input = BenchInput::Move, .at = c.at}});
        EXPECT_EQ(op.GetCursorId(), c.cursor);
    }
    Options().General.dynamicDrag = 0;
    Run({{.input = BenchInput::Move, .at = Mm(60, 20)}});
    EXPECT_EQ(op.GetCursorId(), 0);
}

// The window of the filter mode takes only small loose entities that are
// not texts; the plain window everything wholly inside.
TEST_F(SelObjDrag, TheFilterModeWindowTakesOnlySmallEntities)
{
    auto small = std::make_unique<CKRVLine>();
    small->start = {80, 60};
    small->end = {83, 62};
    const int32_t s = scene.Add(std::move(small));
    Options().SpeckleX = Options().SpeckleY = 5;
    for (const int32_t filter : {0, 1}) {
        SCOPED_TRACE(filter);
        Doc().drawableOnly = filter;
        (void)Start({});
        Run({{.input = BenchInput::Drag, .at = Mm(10, 10), .to = Mm(100, 70)}});
        EXPECT_EQ(Root().At(0)->IsSelected(), filter == 0);
        EXPECT_EQ(Root().At(1)->IsSelected(), filter == 0);
        EXPECT_FALSE(Root().At(2)->IsSelected());
        EXPECT_TRUE(Root().At(s)->IsSelected());
    }
}

// The selection box: the selected lines' box, each half-size at least the
// screen factor; nothing without a selection or, for now, in raster mode.
TEST_F(SelObjDrag, TheSelectionBoxKeepsAMinimumHalfSize)
{
    Doc().screenFactor = 2;
    const struct {
        std::vector<int32_t> selected;
        int result;
        DBox box;
    } cases[] = {
        {{0}, 1, {20, 18, 60, 22}},
        {{2}, 1, {118, 20, 122, 80}},
        {{0, 1}, 1, {20, 20, 60, 40}},
        {{}, 0, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        (void)Start(c.selected);
        DBox box{-1, -1, -1, -1};
        EXPECT_EQ(GetSelectionBox(Doc(), box, 0), c.result);
        EXPECT_EQ(box.minX, c.box.minX);
        EXPECT_EQ(box.minY, c.box.minY);
        EXPECT_EQ(box.maxX, c.box.maxX);
        EXPECT_EQ(box.maxY, c.box.maxY);
    }
}

// A selection of dimensions only asks for the dimension selection; in
// that selection, which reuses this release, a click that changes
// nothing asks to leave it. (The dimension selection's own operation is
// not built: the requests are the commands posted.)
TEST_F(SelObjDrag, TheSelectionDecidesTheDimensionSelectMode)
{
    auto dimension = std::make_unique<CKRVDiml>();
    dimension->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
    tagDVT2D points[12] = {};
    points[1] = {20, 0};
    points[3] = {1, 0};
    points[5] = points[11] = {10, 10};
    for (tagDVT2D& p : points)
        p = p + tagDVT2D{140, 40};
    dimension->SetDefiningPoints(&Root(), points, 1);
    const int32_t d = scene.Add(std::move(dimension));
    Root().At(d)->GetExtent(nullptr, &Root());
    DBox box = DBox::Empty();
    ASSERT_NE(Root().At(d)->GetBoundingBox(box), 0);
    ASSERT_GT(box.minX, 125);
    std::vector<uint32_t>& posted = Bench().Frame().posted;

    (void)Start({});
    posted.clear();
    Run({{.input = BenchInput::Drag,
          .at = Mm(box.minX - 2, box.minY - 2),
          .to = Mm(box.maxX + 2, box.maxY + 2)}});
    EXPECT_TRUE(Root().At(d)->IsSelected());
    EXPECT_EQ(Doc().selection.total, 1);
    EXPECT_EQ(posted, std::vector<uint32_t>{CMD_SELECT_DIMENSIONS});

    // A line: object selection stays.
    posted.clear();
    Run({{.input = BenchInput::Drag, .at = Mm(30, 20), .to = Mm(30, 20)}});
    EXPECT_TRUE(Root().At(0)->IsSelected());
    EXPECT_TRUE(posted.empty());

    ASSERT_EQ(Bench().Install(std::make_unique<VCKOpSelObj>(), CMD_SELECT_DIMENSIONS), 1);
    posted.clear();
    Run({{.input = BenchInput::Drag, .at = Mm(30, 40), .to = Mm(30, 40)}});
    EXPECT_TRUE(Root().At(1)->IsSelected());
    EXPECT_EQ(posted, std::vector<uint32_t>{ID_SELECT_OBJECT});
    posted.clear();
    Run({{.input = BenchInput::Drag, .at = Mm(90, 90), .to = Mm(90, 90)}});
    EXPECT_EQ(Doc().selection.total, 0);
    EXPECT_EQ(posted, std::vector<uint32_t>{ID_SELECT_ESCAPE});
}

// The preview copies: a clone of each selected entity in group order; a
// pen sketch gives one line per stroke segment, line type 0, width class 1
// and the selection colour's pen.
TEST_F(SelObjDrag, PreviewCopiesTakePenSketchesApartIntoLines)
{
    struct Probe : VCKOperate {
        const std::vector<std::unique_ptr<CKRsVt>>& Copies() const { return previewCopies_; }
    };
    auto sketch = std::make_unique<CKRVPenSketch>();
    sketch->strokes = {{{1, 1}, {5, 1}, {5, 7}}, {{9, 9}}, {}, {{2, 3}, {4, 4}}};
    const int32_t k = scene.Add(std::move(sketch));
    Options().PenColorTable[kEntrySelectionIndex] = 7;
    Root().At(k)->layer = 0;
    ASSERT_EQ(Doc().SelectEntity(2), 1);
    ASSERT_EQ(Doc().SelectEntity(k), 1);
    ASSERT_EQ(Doc().SelectEntity(0), 1);
    auto made = std::make_unique<Probe>();
    Probe& probe = *made;
    ASSERT_EQ(Bench().Install(std::move(made), ID_SELECT_OBJECT), 1);

    probe.ClonePreviewCopies();
    const std::vector<Ends> expected{kA, kC, {{1, 1}, {5, 1}}, {{5, 1}, {5, 7}}, {{2, 3}, {4, 4}}};
    ASSERT_EQ(probe.Copies().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* line = dynamic_cast<const CKRVLine*>(probe.Copies()[i].get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ((Ends{line->start, line->end}), expected[i]);
        EXPECT_NE(static_cast<const CKRsVt*>(line), Root().At(static_cast<int32_t>(i)));
        if (i >= 2) {
            EXPECT_EQ(line->lineType, 0);
            EXPECT_EQ(line->widthClass, 1);
            EXPECT_EQ(line->pen, 7);
        }
    }
    probe.ClearPreviewCopies();
    EXPECT_TRUE(probe.Copies().empty());
}

// Select all hands the object selection the view to show its grips in.
TEST_F(SelObjDrag, SelectAllGivesTheGripsTheView)
{
    Doc().OnSelectAll();
    VCKOperate* op = Bench().Manager().MainOperation();
    ASSERT_NE(dynamic_cast<VCKOpSelObj*>(op), nullptr);
    EXPECT_EQ(Doc().grips.size(), 9u);
    EXPECT_EQ(op->ToggleFeedback(), 1);
}
