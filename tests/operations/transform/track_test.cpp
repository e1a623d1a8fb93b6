// The move-and-resize tracker through the view against hand-computed
// boxes: the bench shows 2 client pixels a millimetre with the sheet's
// top-left at client (0, 50), and the selection's box is not widened
// (screen factor 0), so the box of the two lines (20, 20)-(60, 20) and
// (20, 40)-(60, 40) is (20, 20)-(60, 40): 40 × 20 mm, device (40, 90) to
// (120, 130), aspect ratio 1/2. Handles are 4-pixel squares outside it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/undo_cmd.h"
#include "operations/transform/op_track.h"
#include "raster/edit/img_layer.h"
#include "resources/command_ids.h"
#include "tests/operations/transform/transform_fixture.h"

namespace {

class TrackTest : public TransformTest {
protected:
    TrackTest() { Doc().screenFactor = 0; }

    VCKOpTrack& Start()
    {
        EXPECT_TRUE(Bench().Manager().OnManagerCommand(ID_EDIT_TRACKER));
        auto* op = dynamic_cast<VCKOpTrack*>(Bench().Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    static BenchRow DragPx(DcPoint from, DcPoint to, uint32_t keys = 0)
    {
        return {.input = BenchInput::Drag,
                .at = Px(from.x, from.y),
                .to = Px(to.x, to.y),
                .keys = keys};
    }
    void TwoLines()
    {
        ASSERT_EQ(AddLine({20, 20}, {60, 20}), 0);
        ASSERT_EQ(AddLine({20, 40}, {60, 40}), 1);
        Select({0, 1});
    }
    void ExpectLines(Ends a, Ends b)
    {
        EXPECT_NEAR_POINT(LineAt(0).start, a.start.x, a.start.y);
        EXPECT_NEAR_POINT(LineAt(0).end, a.end.x, a.end.y);
        EXPECT_NEAR_POINT(LineAt(1).start, b.start.x, b.start.y);
        EXPECT_NEAR_POINT(LineAt(1).end, b.end.x, b.end.y);
    }
};

TEST_F(TrackTest, BeginsRoundTheSelectionOrNotAtAll)
{
    // Nothing selected: no tracker.
    EXPECT_TRUE(Bench().Manager().OnManagerCommand(ID_EDIT_TRACKER));
    EXPECT_NE(Bench().Manager().CurrentOperation(), uint32_t{ID_EDIT_TRACKER});
    TwoLines();
    VCKOpTrack& op = Start();
    EXPECT_EQ(op.GetTitle(), u"移動とサイズ変更");
    EXPECT_EQ(op.GetKeyInPrompt(), u"移動実行");
    EXPECT_EQ(op.GetStatusPrompt(), u"ドラッグで移動、赤枠指示でサイズ変更、ESCで終了します。");
    EXPECT_EQ(op.GetStepPickKind(), 6);
    EXPECT_EQ(op.Tracker().Rect(), (DcRect{40, 90, 120, 130}));
    EXPECT_DOUBLE_EQ(op.Tracker().aspectRatio, 0.5);
    const CRectTracker& t = op.Tracker();
    EXPECT_EQ(t.GetHandleMask(), 0xFFu);
    struct Hit {
        DcPoint at;
        int part;
    };
    const Hit hits[] = {{{38, 88}, 0},  {{121, 88}, 1},  {{121, 131}, 2}, {{38, 131}, 3},
                        {{79, 88}, 4},  {{121, 109}, 5}, {{79, 131}, 6},  {{38, 109}, 7},
                        {{80, 110}, 8}, {{40, 90}, 8},   {{150, 110}, -1}};
    for (const Hit& h : hits)
        EXPECT_EQ(t.HitTest(h.at), h.part) << h.at.x << ", " << h.at.y;
}

TEST_F(TrackTest, DragsMoveAndResizeKeepingTheAspectRatio)
{
    struct Case {
        const char* name;
        DcPoint from, to;
        uint32_t keys;
        Ends a, b;
    };
    const Case cases[] = {
        // The middle moves the box by 20 mm right and 10 mm down.
        {"middle", {60, 110}, {100, 130}, 0, {{40, 30}, {80, 30}}, {{40, 50}, {80, 50}}},
        // The bottom-right corner: width 60 mm, height 30 mm from (20, 20),
        // whatever the drag did to the height.
        {"corner", {121, 131}, {161, 140}, 0, {{20, 20}, {80, 20}}, {{20, 50}, {80, 50}}},
        // The top-left corner from (60, 40): width 20 mm, height 10 mm.
        {"opposite corner", {38, 88}, {78, 60}, 0, {{40, 30}, {60, 30}}, {{40, 40}, {60, 40}}},
        // The right edge to twice the width doubles the height about the
        // centre line y = 30.
        {"right edge", {121, 110}, {201, 110}, 0, {{20, 10}, {100, 10}}, {{20, 50}, {100, 50}}},
        // The bottom edge to twice the height doubles the width about the
        // centre line x = 40.
        {"bottom edge", {80, 131}, {80, 171}, 0, {{0, 20}, {80, 20}}, {{0, 60}, {80, 60}}},
        // With Shift the move starts from the existing point nearest the
        // press (30, 30): (20, 20), the first of the equally near ends,
        // which lands on the release point (50, 40).
        {"middle with shift",
         {60, 110},
         {100, 130},
         MK_SHIFT,
         {{50, 40}, {90, 40}},
         {{50, 60}, {90, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
        TwoLines();
        const std::vector<uint8_t> before = SavedBytes();
        Select({0, 1});
        VCKOpTrack& op = Start();
        ASSERT_EQ(Undo().RecordCount(), 1);
        Run({DragPx(c.from, c.to, c.keys)});
        ExpectLines(c.a, c.b);
        // The tracker follows the selection's new box.
        EXPECT_DOUBLE_EQ(op.SelectionBox().minX, std::min(c.a.start.x, c.b.start.x));
        EXPECT_DOUBLE_EQ(op.Tracker().box.maxY, c.b.end.y);
        // The tracking record takes the change when the next record opens.
        (void)Bench().Manager().CreateOperation(ID_SELECT_OBJECT, 0);
        Undo().CloseTrackRecord();
        const std::vector<uint8_t> after = SavedBytes();
        ASSERT_EQ(Undo().Current()->GetType(), 18);
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_TRUE(SavedBytes() == before) << "saved after undo";
        ASSERT_NE(Undo().Redo(), 0);
        EXPECT_TRUE(SavedBytes() == after) << "saved after redo";
    }
}

TEST_F(TrackTest, RepeatedResizesDoNotDrift)
{
    TwoLines();
    VCKOpTrack& op = Start();
    // Out and back by the same pixels: the box comes back exactly.
    Run({DragPx({121, 131}, {161, 131})});
    Run({DragPx({161, 151}, {121, 151})});
    ExpectLines({{20, 20}, {60, 20}}, {{20, 40}, {60, 40}});
    EXPECT_EQ(op.Tracker().Rect(), (DcRect{40, 90, 120, 130}));
}

TEST_F(TrackTest, TheDocumentsRotationResetsTheTracker)
{
    TwoLines();
    VCKOpTrack& op = Start();
    // A quarter turn about (40, 30): the box (30, 10)-(50, 50).
    Doc().OnEditRotate90L();
    EXPECT_DOUBLE_EQ(op.SelectionBox().minX, 30);
    EXPECT_DOUBLE_EQ(op.SelectionBox().maxY, 50);
    EXPECT_DOUBLE_EQ(op.Tracker().start.minY, 10);
    EXPECT_DOUBLE_EQ(op.Tracker().box.maxX, 50);
    EXPECT_EQ(op.Tracker().Rect(), (DcRect{60, 70, 100, 150}));
}

TEST_F(TrackTest, ABandOutsideChangesNothing)
{
    TwoLines();
    VCKOpTrack& op = Start();
    const int32_t records = Undo().RecordCount();
    Run({DragPx({200, 200}, {100, 100})});
    ExpectLines({{20, 20}, {60, 20}}, {{20, 40}, {60, 40}});
    EXPECT_EQ(Doc().selection.total, 2);
    EXPECT_EQ(Undo().RecordCount(), records);
    EXPECT_EQ(op.Tracker().Rect(), (DcRect{40, 90, 120, 130}));
}

TEST_F(TrackTest, AZeroWidthSelectionMovesButDoesNotResize)
{
    // A vertical line: no width, no ratio to keep.
    ASSERT_EQ(AddLine({120, 20}, {120, 80}), 0);
    Select({0});
    VCKOpTrack& op = Start();
    ASSERT_EQ(op.Tracker().Rect(), (DcRect{240, 90, 240, 210}));
    const DcPoint presses[] = {{241, 211}, {238, 88}, {241, 150}, {238, 150}};
    for (const DcPoint& p : presses) {
        SCOPED_TRACE(p.x);
        Run({DragPx(p, {p.x + 40, p.y + 20})});
        const Ends line = LineAt(0);
        ASSERT_TRUE(std::isfinite(line.start.x) && std::isfinite(line.start.y) &&
                    std::isfinite(line.end.x) && std::isfinite(line.end.y));
        EXPECT_NEAR_POINT(line.start, 120, 20);
        EXPECT_NEAR_POINT(line.end, 120, 80);
    }
    // The middle (its outline) moves it by 20 mm and 10 mm.
    Run({DragPx({239, 120}, {279, 140})});
    EXPECT_NEAR_POINT(LineAt(0).start, 140, 30);
    EXPECT_NEAR_POINT(LineAt(0).end, 140, 90);
}

TEST_F(TrackTest, ExistingPointPicksByKind)
{
    TwoLines();
    VCKOpTrack& op = Start();
    (void)op;
    struct Case {
        tagDVT2D near;
        tagDVT2D found;
    };
    const Case cases[] = {
        {{30, 30}, {20, 20}}, // equally near ends of two lines: the first line's
        {{59, 39}, {60, 40}},
        {{40, 20}, {60, 20}}, // a line's equally near ends: its second
    };
    for (const Case& c : cases) {
        const std::optional<tagDVT2D> p = NearestExistingPoint(Root(), c.near);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR_POINT(*p, c.found.x, c.found.y);
    }
    (void)Doc().ClearSelection(0);
    EXPECT_FALSE(NearestExistingPoint(Root(), {30, 30}).has_value());
}

} // namespace
