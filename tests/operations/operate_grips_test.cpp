// Grips of the operation base on the bench: the grip list against lists
// written out by hand, the hit test, and drags that reshape, copy or move
// entities, each one undo step that gives every entity back byte for byte.
// The bench shows 2 client pixels a millimetre, so a grip is hit within
// 3 mm.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "platform/bytestream.h"
#include "platform/recording_dc.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/box_index_check.h"

namespace {

// The selection operation's part in a drag, played by the test.
class GripOperation : public VCKOperate {
public:
    // The press: a grip hit starts a grip drag.
    void Press(tagDVT2D p)
    {
        gripDragStart_ = p;
        gripDragState_ = HitTestGrips(p) ? 1 : 0;
    }
    // Moves with the button held.
    void DragTo(tagDVT2D p)
    {
        if (gripDragState_ == 1)
            gripDragState_ = 2;
        MoveGripCopies(p);
    }
    // A press on a selected entity away from its grips.
    void PressOnSelection(tagDVT2D p)
    {
        gripDragStart_ = p;
        gripDragState_ = 3;
    }
    int32_t State() const { return gripDragState_; }
    const std::vector<uint32_t>& HitGrips() const { return hitGrips_; }
    const std::vector<uint32_t>& HitEntities() const { return hitEntities_; }
    size_t CopyCount() const { return gripDragCopies_.size(); }
    const CKRsVt* Copy(size_t i) const { return gripDragCopies_[i].get(); }
    void DropCopy(size_t i) { gripDragCopies_[i].reset(); }

    int forces = 0;
    int ForcesGripDisplay() override { return forces; }
    std::vector<const CKRsVt*> redrawn;
    void OnEntityRedraw(const CKRsVt* entity) override { redrawn.push_back(entity); }
};

// A client context that hands what it recorded to `sink` when it goes.
class SinkDC : public RecordingDC {
public:
    SinkDC(std::vector<DcRecord>& sink, const DeviceCaps& caps) : RecordingDC(caps), sink_(sink) {}
    ~SinkDC() override { sink_.insert(sink_.end(), records().begin(), records().end()); }

private:
    std::vector<DcRecord>& sink_;
};

// A window whose client contexts are kept for the test.
class CapturingWindow : public RecordingViewWindow {
public:
    mutable std::vector<DcRecord> drawn;
    std::unique_ptr<DeviceContext> ClientDC() const override
    {
        return std::make_unique<SinkDC>(drawn, ScreenCaps());
    }
};

std::unique_ptr<CKRsVt> Line(tagDVT2D a, tagDVT2D b)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = a;
    line->end = b;
    return line;
}

std::unique_ptr<CKRsVt> Polyline(std::vector<tagDVT2D> points)
{
    auto poly = std::make_unique<CKRVPolyLine>();
    poly->vertices = std::move(points);
    poly->GetExtent(nullptr, nullptr);
    return poly;
}

// The points that define the entity: a line's ends, a polyline's vertices.
std::vector<tagDVT2D> Shape(const CKRsVt& e)
{
    if (const auto* poly = dynamic_cast<const CKRVPolyLine*>(&e))
        return poly->vertices;
    std::vector<tagDVT2D> points(static_cast<size_t>(e.GetKeyPoints(nullptr)));
    (void)e.GetKeyPoints(points.data());
    return points;
}

// The entity's record as the document file stores it, and its place.
struct Stored {
    std::vector<uint8_t> body;
    int32_t layer, pen;
    friend bool operator==(const Stored&, const Stored&) = default;
};
void PrintTo(const Stored& s, std::ostream* os)
{
    *os << "layer " << s.layer << ", pen " << s.pen << ", record";
    for (uint8_t byte : s.body)
        *os << ' ' << int(byte);
}
Stored StoredOf(const CKRsVt& e)
{
    MemoryStream s;
    EXPECT_EQ(e.Write(s, stamp::kCurrent), 1);
    return {s.data(), e.layer, e.pen};
}

// A bench with the grip operation and the view set by a first move.
struct GripScene {
    GripScene()
    {
        auto operation = std::make_unique<GripOperation>();
        op = operation.get();
        scene = std::make_unique<LayeredBench>(std::move(operation));
        scene->bench->Run(std::vector<BenchRow>{{.input = BenchInput::Move, .at = Mm(1, 1)}});
    }
    // Appends and selects the entities, their records as they stood
    // unselected kept in `stored`; rebuilds the grips. (A step undone
    // leaves nothing selected.)
    std::vector<EntityId> Select(std::vector<std::unique_ptr<CKRsVt>> entities)
    {
        std::vector<EntityId> ids;
        for (auto& e : entities) {
            const int32_t index = scene->Add(std::move(e));
            stored.push_back(StoredOf(*scene->Root().At(index)));
            EXPECT_EQ(scene->Doc().SelectEntity(index), 1);
            ids.push_back(scene->Root().At(index)->id);
        }
        op->RebuildGrips(1, 0);
        return ids;
    }
    CFsDoc& Doc() { return scene->Doc(); }
    CKRsVtGrp& Root() { return scene->Root(); }
    CKUndoMgr& Undo() { return Doc().UndoManager(); }
    const CKRsVt& ById(const EntityId& id)
    {
        const CKRsVt* e = Root().FindById(id);
        EXPECT_NE(e, nullptr);
        return *e;
    }

    std::unique_ptr<LayeredBench> scene;
    GripOperation* op = nullptr;
    std::vector<Stored> stored;
};

std::vector<std::unique_ptr<CKRsVt>> List(std::unique_ptr<CKRsVt> a,
                                          std::unique_ptr<CKRsVt> b = nullptr)
{
    std::vector<std::unique_ptr<CKRsVt>> list;
    list.push_back(std::move(a));
    if (b)
        list.push_back(std::move(b));
    return list;
}

} // namespace

TEST(Grips, DraggedGripsReshapeInPlaceAndOneUndoGivesTheRecordBack)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CKRsVt>()> make;
        tagDVT2D press, release;
        uint32_t keys;
        std::vector<tagDVT2D> shape;
    };
    const auto line = [] { return Line({10, 10}, {50, 10}); };
    const auto poly = [] { return Polyline({{10, 30}, {30, 30}, {30, 60}}); };
    const Case cases[] = {
        {"the end point", line, {50, 10}, {70, 30}, 0, {{10, 10}, {70, 30}}},
        {"the start point, pressed off by 2 mm", line, {11, 12}, {0, 40}, 0, {{0, 40}, {50, 10}}},
        // The centre grip (30, 10) carries the box centre to the point.
        {"the centre", line, {30, 10}, {40, 25}, 0, {{20, 25}, {60, 25}}},
        {"Alt with Shift still reshapes",
         line,
         {50, 10},
         {70, 30},
         MK_SHIFT | kGripAltKey,
         {{10, 10}, {70, 30}}},
        {"a polyline's middle vertex", poly, {30, 30}, {40, 35}, 0, {{10, 30}, {40, 35}, {30, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GripScene s;
        const EntityId id = s.Select(List(c.make()))[0];
        const Stored before = s.stored[0];
        const int32_t records = s.Undo().RecordCount();

        s.op->Press(c.press);
        ASSERT_EQ(s.op->State(), 1);
        s.op->DragTo(c.release);
        s.op->DragGrips(c.release, c.keys, 0);

        ASSERT_EQ(s.Root().Count(), 1);
        EXPECT_EQ(Shape(s.ById(id)), c.shape);
        EXPECT_EQ(s.Doc().lastInputPoint, c.release);
        EXPECT_EQ(s.Doc().IsModified(), 1);
        EXPECT_EQ(s.op->State(), 0);
        EXPECT_EQ(s.op->CopyCount(), 0u);
        ASSERT_EQ(s.Undo().RecordCount(), records + 1);
        EXPECT_EQ(s.Undo().Current()->GetType(), 41);
        // The grips follow the new shape: the second grip is the first point.
        ASSERT_GE(s.Doc().grips.size(), 2u);
        EXPECT_EQ((tagDVT2D{s.Doc().grips[1].x, s.Doc().grips[1].y}), c.shape[0]);

        ASSERT_NE(s.Undo().Undo(), 0);
        ASSERT_EQ(s.Root().Count(), 1);
        EXPECT_EQ(StoredOf(s.ById(id)), before);
    }
}

// A reshape names the members it changes, so that the box index moves
// their places alone: among members not dragged, what each window finds
// after the drag, its undo and its redo is what the boxes touch.
TEST(Grips, TheBoxIndexFollowsTheReshapedMembersThroughUndoAndRedo)
{
    struct Case {
        const char* what;
        tagDVT2D press, release;
    };
    const Case cases[] = {
        {"a line's start", {10, 10}, {70, 95}},
        {"the end both lines share", {50, 40}, {120, 60}},
        {"a polyline's middle vertex", {30, 30}, {90, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GripScene s;
        (void)s.scene->Add(Line({100, 100}, {140, 120}));
        (void)s.scene->Add(Polyline({{150, 10}, {170, 30}, {190, 10}}));
        std::vector<std::unique_ptr<CKRsVt>> dragged;
        dragged.push_back(Line({10, 10}, {50, 10}));
        dragged.push_back(Polyline({{10, 30}, {30, 30}, {30, 60}}));
        dragged.push_back(Line({50, 10}, {50, 40}));
        dragged.push_back(Line({50, 40}, {80, 40}));
        (void)s.Select(std::move(dragged));
        ExpectIndexFindsWhatBoxesTouch(s.Root(), "before");

        s.op->Press(c.press);
        ASSERT_EQ(s.op->State(), 1);
        s.op->DragTo(c.release);
        s.op->DragGrips(c.release, 0, 0);
        ASSERT_NE(s.Undo().Current(), nullptr);
        ASSERT_EQ(s.Undo().Current()->GetType(), 41);
        ExpectIndexFollowsThroughUndoAndRedo(s.Root(), s.Undo(), "reshaped");
    }
}

TEST(Grips, ShiftAddsAReshapedUnselectedCopy)
{
    GripScene s;
    const EntityId id = s.Select(List(Line({10, 10}, {50, 10})))[0];
    const Stored selected = StoredOf(s.ById(id));

    s.op->Press({50, 10});
    s.op->DragTo({70, 30});
    // The preview copy follows; the entity stays.
    ASSERT_EQ(s.op->CopyCount(), 1u);
    EXPECT_EQ(Shape(*s.op->Copy(0)), (std::vector<tagDVT2D>{{10, 10}, {70, 30}}));
    EXPECT_EQ(StoredOf(s.ById(id)), selected);
    s.op->DragGrips({70, 30}, MK_SHIFT, 0);

    ASSERT_EQ(s.Root().Count(), 2);
    EXPECT_EQ(StoredOf(s.ById(id)), selected);
    const CKRsVt& copy = *s.Root().At(1);
    EXPECT_NE(copy.id, id);
    EXPECT_EQ(copy.IsSelected(), 0);
    EXPECT_EQ(Shape(copy), (std::vector<tagDVT2D>{{10, 10}, {70, 30}}));
    EXPECT_EQ(s.Undo().Current()->GetType(), 62);

    ASSERT_NE(s.Undo().Undo(), 0);
    ASSERT_EQ(s.Root().Count(), 1);
    EXPECT_EQ(Shape(s.ById(id)), (std::vector<tagDVT2D>{{10, 10}, {50, 10}}));
}

// An arc's or an ellipse's cached extent, reshaped in place or as a copy,
// is that of the new shape, written out by hand.
TEST(Grips, ReshapedArcsAndEllipsesCarryTheirNewExtent)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CKRsVt>()> make;
        tagDVT2D press, release;
        uint32_t keys;
        DBox extent;
    };
    // The upper half of the circle of radius 10 about (50, 50) on the
    // screen; its middle grip (50, 40) pulled to (50, 30) doubles the
    // radius.
    const auto arc = [] {
        auto a = std::make_unique<CKRVArc>();
        a->centre = {50, 50};
        a->radius = 10;
        a->start = {60, 50};
        a->end = {40, 50};
        a->GetExtent(nullptr, nullptr);
        return std::unique_ptr<CKRsVt>(std::move(a));
    };
    // Semi-axes 10 and 5 about (100, 50); the grip (110, 50) pulled to
    // (120, 50) doubles the first.
    const auto ellipse = [] {
        auto e = std::make_unique<CKRVOval>();
        e->centre = {100, 50};
        e->a = 10;
        e->b = 5;
        e->GetExtent(nullptr, nullptr);
        return std::unique_ptr<CKRsVt>(std::move(e));
    };
    const Case cases[] = {
        {"arc in place", arc, {50, 40}, {50, 30}, 0, {30, 30, 70, 50}},
        {"arc copied", arc, {50, 40}, {50, 30}, MK_SHIFT, {30, 30, 70, 50}},
        {"ellipse in place", ellipse, {110, 50}, {120, 50}, 0, {80, 45, 120, 55}},
        {"ellipse copied", ellipse, {110, 50}, {120, 50}, MK_SHIFT, {80, 45, 120, 55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GripScene s;
        (void)s.Select(List(c.make()));
        s.op->Press(c.press);
        ASSERT_EQ(s.op->State(), 1);
        s.op->DragTo(c.release);
        s.op->DragGrips(c.release, c.keys, 0);

        ASSERT_EQ(s.Root().Count(), c.keys == 0 ? 1 : 2);
        const CKRsVt& reshaped = *s.Root().At(s.Root().Count() - 1);
        DBox extent{};
        if (const auto* a = dynamic_cast<const CKRVArc*>(&reshaped))
            extent = a->extent;
        else if (const auto* e = dynamic_cast<const CKRVOval*>(&reshaped))
            extent = e->extent;
        else
            FAIL() << "type " << reshaped.GetType();
        EXPECT_NEAR(extent.minX, c.extent.minX, 1e-9);
        EXPECT_NEAR(extent.minY, c.extent.minY, 1e-9);
        EXPECT_NEAR(extent.maxX, c.extent.maxX, 1e-9);
        EXPECT_NEAR(extent.maxY, c.extent.maxY, 1e-9);
    }
}

TEST(Grips, ACancelledOrUnsnappedReleaseOnlyEndsTheDrag)
{
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "nothing snapped");
        GripScene s;
        const EntityId id = s.Select(List(Line({10, 10}, {50, 10})))[0];
        const Stored before = StoredOf(s.ById(id)); // selected, as it stays
        const int32_t records = s.Undo().RecordCount();
        s.op->Press({50, 10});
        s.op->DragTo({70, 30});
        s.scene->bench->Manager().lastSnapResult = cancel ? 1 : 0;
        s.op->DragGrips({70, 30}, 0, cancel ? 1 : 0);

        EXPECT_EQ(StoredOf(s.ById(id)), before);
        EXPECT_EQ(s.Root().Count(), 1);
        EXPECT_EQ(s.Undo().RecordCount(), records);
        EXPECT_EQ(s.op->State(), 0);
        EXPECT_TRUE(s.op->HitGrips().empty());
        EXPECT_EQ(s.op->CopyCount(), 0u);
        EXPECT_EQ(s.Doc().grips.size(), 3u); // rebuilt as they were
    }
}

TEST(Grips, TheDraggedSelectionMovesOrIsCopiedInOneStep)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied" : "moved");
        GripScene s;
        const std::vector<EntityId> ids =
            s.Select(List(Line({10, 10}, {50, 10}), Polyline({{10, 30}, {30, 30}, {30, 60}})));
        const Stored firstBefore = s.stored[0];
        const Stored secondBefore = s.stored[1];

        s.op->PressOnSelection({10, 10});
        s.op->DragGrips({15, 20}, copy ? uint32_t{MK_SHIFT} : 0u, 0);

        const std::vector<tagDVT2D> moved0{{15, 20}, {55, 20}};
        const std::vector<tagDVT2D> moved1{{15, 40}, {35, 40}, {35, 70}};
        if (copy) {
            ASSERT_EQ(s.Root().Count(), 4);
            // The originals stay where they were, no longer selected.
            EXPECT_EQ(Shape(s.ById(ids[0])), (std::vector<tagDVT2D>{{10, 10}, {50, 10}}));
            EXPECT_EQ(s.ById(ids[0]).IsSelected(), 0);
            EXPECT_EQ(Shape(*s.Root().At(2)), moved0);
            EXPECT_EQ(Shape(*s.Root().At(3)), moved1);
            EXPECT_EQ(s.Root().At(2)->IsSelected(), 1);
            EXPECT_EQ(s.Doc().selection.indices, (std::vector<uint32_t>{2, 3}));
            EXPECT_EQ(s.Undo().Current()->GetType(), 43);
        } else {
            ASSERT_EQ(s.Root().Count(), 2);
            EXPECT_EQ(Shape(s.ById(ids[0])), moved0);
            EXPECT_EQ(Shape(s.ById(ids[1])), moved1);
            EXPECT_EQ(s.Undo().Current()->GetType(), 41);
        }
        EXPECT_EQ(s.op->State(), 0);

        ASSERT_NE(s.Undo().Undo(), 0);
        ASSERT_EQ(s.Root().Count(), 2);
        if (!copy) {
            EXPECT_EQ(StoredOf(s.ById(ids[0])), firstBefore);
            EXPECT_EQ(StoredOf(s.ById(ids[1])), secondBefore);
        } else {
            EXPECT_EQ(Shape(s.ById(ids[0])), (std::vector<tagDVT2D>{{10, 10}, {50, 10}}));
            EXPECT_EQ(Shape(s.ById(ids[1])), (std::vector<tagDVT2D>{{10, 30}, {30, 30}, {30, 60}}));
        }
    }
}

TEST(Grips, ASharedEndIsDrawnOnceAndDraggedForBoth)
{
    GripScene s;
    const std::vector<EntityId> ids =
        s.Select(List(Line({10, 10}, {50, 10}), Line({50, 10}, {50, 40})));

    // x, y, flags, number: each line's centre grip, then its two ends; the
    // second line's start repeats the first line's end.
    const std::vector<tagDVT2DMN> expected{
        {30, 10, 2, 0}, {10, 10, 1, 1},         {50, 10, 1, 2},
        {50, 25, 2, 0}, {50, 10, 1 | 0x200, 1}, {50, 40, 1, 2},
    };
    const CKVt2DMNAr& grips = s.Doc().grips;
    ASSERT_EQ(grips.size(), expected.size());
    for (size_t i = 0; i < grips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grips[i].x, expected[i].x);
        EXPECT_EQ(grips[i].y, expected[i].y);
        EXPECT_EQ(grips[i].tag, expected[i].tag);
        EXPECT_EQ(grips[i].direction, expected[i].direction);
    }

    // Drawn: two centre boxes of one rectangle and three vertex boxes of
    // two; the repeated grip is left out.
    RecordingDC dc;
    CKDrawContext ctx;
    (void)s.scene->bench->View().BuildDrawContext(dc, ctx);
    s.op->DrawGripBoxes(ctx);
    int rectangles = 0;
    for (const DcRecord& r : dc.records())
        if (r.kind == DcRecord::Kind::Rectangle) {
            ++rectangles;
            EXPECT_EQ(r.rop2, Rop2::CopyPen);
        }
    EXPECT_EQ(rectangles, 8);

    // Both are hit, one grip of each, and both ends go together.
    const Stored first = s.stored[0], second = s.stored[1];
    s.op->Press({50, 10});
    EXPECT_EQ(s.op->HitGrips(), (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(s.op->HitEntities(), (std::vector<uint32_t>{0, 1}));
    s.op->DragTo({60, 20});
    s.op->DragGrips({60, 20}, 0, 0);
    EXPECT_EQ(Shape(s.ById(ids[0])), (std::vector<tagDVT2D>{{10, 10}, {60, 20}}));
    EXPECT_EQ(Shape(s.ById(ids[1])), (std::vector<tagDVT2D>{{60, 20}, {50, 40}}));

    ASSERT_NE(s.Undo().Undo(), 0);
    EXPECT_EQ(StoredOf(s.ById(ids[0])), first);
    EXPECT_EQ(StoredOf(s.ById(ids[1])), second);
}

TEST(Grips, TheCentreGripComesBeforeAVertexWithinReach)
{
    GripScene s;
    (void)s.Select(List(Line({10, 10}, {12, 10})));
    s.op->Press({11, 10});
    EXPECT_EQ(s.op->HitGrips(), (std::vector<uint32_t>{0}));
    s.op->Press({20, 20}); // nothing within 3 mm
    EXPECT_EQ(s.op->State(), 0);
    EXPECT_TRUE(s.op->HitGrips().empty());
}

TEST(Grips, BuiltOnlyForFewEnoughSelectedEntitiesAndWhenSwitchedOn)
{
    struct Case {
        const char* what;
        int selected;
        int32_t most;
        int32_t dynamicDrag;
        size_t grips;
    };
    const Case cases[] = {
        {"five of five", 5, 5, 1, 15},
        {"six of five", 6, 5, 1, 0},
        {"switched off", 1, 5, 0, 0},
        {"none allowed", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GripScene s;
        Options().General.dragPointEntityMax = c.most;
        Options().General.dynamicDrag = c.dynamicDrag;
        std::vector<std::unique_ptr<CKRsVt>> lines;
        for (int i = 0; i < c.selected; ++i)
            lines.push_back(Line({10, 10.0 + 10 * i}, {50, 10.0 + 10 * i}));
        (void)s.Select(std::move(lines));
        EXPECT_EQ(s.Doc().grips.size(), c.grips);
        s.op->Press({10, 10});
        EXPECT_EQ(s.op->State(), c.grips > 0 ? 1 : 0);
    }
}

TEST(Grips, RebuildingRedrawsTheGripBoxesWithTheSheetOrigin)
{
    GripScene s;
    (void)s.Select(List(Line({10, 10}, {50, 10})));
    RecordingViewWindow& window = s.scene->bench->Window();
    window.invalidations.clear();
    s.op->RebuildGrips(0, 1);
    // Grips at x 10 … 50, y 10, each 6 mm each way, and the origin: (0, 0)
    // to (56, 16) mm, client (0, 50) to (112, 82), grown by a pixel.
    ASSERT_EQ(window.invalidations.size(), 1u);
    EXPECT_EQ(window.invalidations[0].rect, (DcRect{-1, 49, 113, 83}));

    window.invalidations.clear();
    s.op->ClearGrips(0, 1);
    EXPECT_TRUE(s.Doc().grips.empty());
    ASSERT_EQ(window.invalidations.size(), 1u);
    EXPECT_EQ(window.invalidations[0].rect, (DcRect{-1, 49, 113, 83}));
}

TEST(Grips, TheGripBoundsTakeInTheDraggedCopies)
{
    struct Case {
        const char* what;
        bool dragged;
        int32_t dynamicDrag;
        DBox bounds;
    };
    // The grips of (10, 10)–(50, 10) at 6 mm each way with the origin, and
    // the copy dragged by its end to (80, 40).
    const Case cases[] = {
        {"idle", false, 1, {0, 0, 56, 16}},
        {"dragged", true, 1, {0, 0, 80, 40}},
        {"switched off", false, 0, DBox::Empty()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GripScene s;
        (void)s.Select(List(Line({10, 10}, {50, 10})));
        if (c.dragged) {
            s.op->Press({50, 10});
            s.op->DragTo({80, 40});
        }
        Options().General.dynamicDrag = c.dynamicDrag;
        DBox bounds = DBox::Zero();
        EXPECT_EQ(s.op->GetGripBounds(bounds), 1);
        EXPECT_EQ(bounds.minX, c.bounds.minX);
        EXPECT_EQ(bounds.minY, c.bounds.minY);
        EXPECT_EQ(bounds.maxX, c.bounds.maxX);
        EXPECT_EQ(bounds.maxY, c.bounds.maxY);
    }
}

TEST(Grips, MarkingTheDocumentModifiedRebuildsTheGrips)
{
    GripScene s;
    const int32_t index = s.scene->Add(Line({10, 10}, {50, 10}));
    ASSERT_EQ(s.Doc().SelectEntity(index), 1);
    ASSERT_TRUE(s.Doc().grips.empty());
    s.op->SetModifiedAndRefreshGrips(1);
    EXPECT_EQ(s.Doc().IsModified(), 1);
    EXPECT_EQ(s.Doc().grips.size(), 3u);
}

// Forced grips are built for the first entities allowed even beyond the
// count; those after the first are shown but neither drawn nor pressed.
TEST(Grips, ForcedGripsOfLaterEntitiesAreOnlyShown)
{
    struct Case {
        const char* what;
        int forces;
        int32_t most;
        std::vector<int32_t> tags;
    };
    const Case cases[] = {
        {"three of two, forced", 1, 2, {2, 1, 1, 0x302, 0x301, 0x301}},
        {"three of two", 0, 2, {}},
        {"three of five, forced", 1, 5, {2, 1, 1, 0x302, 0x301, 0x301, 0x302, 0x301, 0x301}},
        {"three of five", 0, 5, {2, 1, 1, 2, 1, 1, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GripScene s;
        s.op->forces = c.forces;
        Options().General.dragPointEntityMax = c.most;
        (void)s.Select(List(Line({10, 10}, {50, 10}), Line({10, 30}, {50, 30})));
        (void)s.Select(List(Line({10, 50}, {50, 50})));
        std::vector<int32_t> tags;
        for (const tagDVT2DMN& grip : s.Doc().grips)
            tags.push_back(static_cast<int32_t>(grip.tag));
        EXPECT_EQ(tags, c.tags);
        s.op->Press({10, 30}); // the second line's start
        EXPECT_EQ(s.op->State(), c.tags.size() > 3 && c.forces == 0 ? 1 : 0);
    }
}

// With on-element snapping alone a grip off the centre is applied only
// with its copy; the centre grip needs none.
TEST(Grips, OnElementSnappingAloneNeedsTheDraggedCopy)
{
    struct Case {
        const char* what;
        int32_t kinds;
        tagDVT2D pressed;
        bool copyLost;
        std::vector<tagDVT2D> shape;
    };
    const Case cases[] = {
        {"end, copy lost", 0x10, {50, 10}, true, {{10, 10}, {50, 10}}},
        {"end, copy kept", 0x10, {50, 10}, false, {{10, 10}, {70, 30}}},
        {"end, copy lost, every kind", 0x2F, {50, 10}, true, {{10, 10}, {70, 30}}},
        {"centre, copy lost", 0x10, {30, 10}, true, {{50, 30}, {90, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GripScene s;
        Options().PointMode.on = 1;
        Options().PointMode.kinds = c.kinds;
        const EntityId id = s.Select(List(Line({10, 10}, {50, 10})))[0];
        s.op->Press(c.pressed);
        ASSERT_EQ(s.op->State(), 1);
        s.op->DragTo({70, 30});
        if (c.copyLost)
            s.op->DropCopy(0);
        s.scene->bench->Manager().lastSnapResult = 1;
        s.op->DragGrips({70, 30}, 0, 0);
        EXPECT_EQ(Shape(s.ById(id)), c.shape);
        EXPECT_EQ(s.op->State(), 0);
    }
}

TEST(Grips, DrawnOntoAClientContextOfTheView)
{
    GripScene s;
    (void)s.Select(List(Line({10, 10}, {50, 10})));
    CapturingWindow window;
    window.client = OperationBench::kClient;
    {
        CFsView view(s.Doc(), window);
        view.OnInitialUpdate();
        s.op->SetView(&view);
        EXPECT_EQ(s.op->DrawGrips(), 1);
        s.op->SetView(nullptr);
    }
    // Client points: x 2 a millimetre, y 50 + 2 a millimetre.
    const std::vector<std::vector<DcPoint>> expected{
        {{57, 67}, {63, 73}},                         // centre (30, 10)
        {{14, 64}, {26, 76}},  {{15, 65}, {25, 75}},  // (10, 10)
        {{94, 64}, {106, 76}}, {{95, 65}, {105, 75}}, // (50, 10)
    };
    std::vector<std::vector<DcPoint>> drawn;
    for (const DcRecord& r : window.drawn) {
        EXPECT_EQ(r.kind, DcRecord::Kind::Rectangle);
        EXPECT_EQ(r.rop2, Rop2::CopyPen);
        EXPECT_EQ(r.pen.style, PenStyle::Solid);
        drawn.push_back(r.points);
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(s.op->DrawGrips(), 1); // without a view
}

TEST(Grips, ARedrawnEntityIsAnnouncedFirst)
{
    GripScene s;
    const int32_t index = s.scene->Add(Line({10, 10}, {50, 10}));
    const CKRsVt* line = s.Root().At(index);
    s.op->RedrawEntity(line);
    EXPECT_EQ(s.op->redrawn, std::vector<const CKRsVt*>{line});
    s.op->SetView(nullptr);
    s.op->RedrawEntity(line);
    EXPECT_EQ(s.op->redrawn.size(), 1u);
}

// The operation replaced, the views redraw where its grips were.
TEST(Grips, AnEndedOperationRedrawsTheGripBox)
{
    GripScene s;
    (void)s.Select(List(Line({10, 10}, {50, 10})));
    HeadlessDocumentFrame& frame = s.scene->Frame();
    frame.viewUpdates.clear();
    ASSERT_EQ(s.scene->bench->Install(std::make_unique<VCKOperate>(), LayeredBench::kCommand), 1);
    s.op = nullptr;
    bool found = false;
    for (const auto& update : frame.viewUpdates)
        if (update.hint == 0x20007 && update.box) {
            found = true;
            EXPECT_EQ(update.box->minX, 0);
            EXPECT_EQ(update.box->minY, 0);
            EXPECT_EQ(update.box->maxX, 56);
            EXPECT_EQ(update.box->maxY, 16);
        }
    EXPECT_TRUE(found);
}
