// Pen sketch on the bench: the sampled points of a stroke against points
// worked out by hand from the client pixels, the pens' attributes on the
// entities made, the width settings' limits and rounding, the eraser and
// delete-all (selected entities that are not sketches stay), the palette
// shown and hidden, and undo and redo back to byte-identical saved files.
#include <gtest/gtest.h>

#include "dialogs/model/dlg_sketch.h"
#include "tests/operations/sketch/sketch_fixture.h"

namespace {

TEST_F(SketchTest, PromptsControlsAndFirstPen)
{
    Options().PenSketch = {{2.5, 1, 1}, {3, 0, 0}};
    Doc().Layer(3).colorIndex = 12;
    VCKOpInPenSketch& op = Start();
    EXPECT_EQ(op.GetTitle(), u"ペンスケッチ");
    EXPECT_EQ(op.GetKeyInPrompt(), u"スケッチ");
    EXPECT_EQ(op.GetStatusPrompt(), u"ペンを押しながらスケッチしてください。");
    EXPECT_EQ(op.GetStepPickKind(), 6);
    EXPECT_EQ(op.GetOptionControls(),
              (std::vector<int32_t>{115, 116, 117, 118, 119, 120, 121, 122, 123, 124}));
    // Pen 0 is taken at the start and the bar shows it.
    EXPECT_EQ(op.Template().penKind, 0);
    EXPECT_EQ(op.Template().penWidth, 2.5f);
    EXPECT_EQ(op.Template().layer, 3);
    EXPECT_EQ(op.Template().pen, 12);
    EXPECT_EQ(bar.tool, 119);
    EXPECT_EQ(bar.layer, 3);
    EXPECT_EQ(bar.width, 2.5);

    op.UseEraser();
    EXPECT_EQ(Bench().Ui().statusText(), u"削除するスケッチ要素を指定してください。");
    EXPECT_EQ(bar.tool, 122);
    op.UsePen3();
    EXPECT_EQ(Bench().Ui().statusText(), u"ペンを押しながらスケッチしてください。");
    EXPECT_EQ(bar.tool, 121);
    EXPECT_EQ(op.EraserMode(), 0);
}

// Client pixels in, sheet points out: the first two points always, then a
// point only for a move of more than 3 pixels in x or y, the release
// point last (replacing the last point when within 3 pixels of it).
TEST_F(SketchTest, StrokeSamplesThePath)
{
    struct Case {
        const char* name;
        std::vector<BenchRow> rows;
        std::vector<tagDVT2D> points;
    };
    const Case cases[] = {
        {"a click without movement gives two equal points",
         {Down(100, 100), Up(100, 100)},
         {{50, 25}, {50, 25}}},
        {"3 pixels adds nothing, 4 in x alone adds one",
         {Down(100, 100), Held(101, 100), Held(104, 100), Held(104, 103), Held(108, 103),
          Up(120, 103)},
         {{50, 25}, {50.5, 25}, {54, 26.5}, {60, 26.5}}},
        {"the release within 3 pixels replaces the last point",
         {Down(100, 100), Held(110, 100), Held(120, 100), Up(122, 97)},
         {{50, 25}, {55, 25}, {61, 23.5}}},
        {"4 pixels in y alone adds one",
         {Down(10, 60), Held(10, 62), Held(10, 66), Up(10, 80)},
         {{5, 5}, {5, 6}, {5, 8}, {5, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        VCKOpInPenSketch& op = Start();
        Run(c.rows);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_TRUE(op.Strokes().empty());
        ASSERT_EQ(Root().Count(), 1);
        const CKRVPenSketch* sketch = SketchAt(0);
        ASSERT_NE(sketch, nullptr);
        ASSERT_EQ(sketch->StrokeCount(), 1);
        EXPECT_EQ(sketch->strokes[0], c.points);
    }
}

// Each pen draws with its own kind, width and layer (and so the layer's
// colour); a switch changes the next stroke only.
TEST_F(SketchTest, PenSwitchChangesOnlyTheNextStroke)
{
    Options().PenSketch = {{0.5, 2, 6}, {1, 2, 3}};
    Doc().Layer(1).colorIndex = 4;
    Doc().Layer(2).colorIndex = 8;
    Doc().Layer(3).colorIndex = 280;
    VCKOpInPenSketch& op = Start();
    Stroke({20, 60}, {60, 60});
    op.UsePen2();
    Stroke({20, 80}, {60, 80});
    op.UsePen3();
    Stroke({20, 100}, {60, 100});
    op.UsePen1();
    Stroke({20, 120}, {60, 120});

    struct Expected {
        int32_t kind;
        float width;
        int32_t layer, pen;
    };
    const Expected expected[] = {{0, 0.5f, 1, 4}, {1, 2, 2, 8}, {2, 6, 3, 280}, {0, 0.5f, 1, 4}};
    ASSERT_EQ(Root().Count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CKRVPenSketch* s = SketchAt(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->penKind, expected[i].kind);
        EXPECT_EQ(s->penWidth, expected[i].width);
        EXPECT_EQ(s->layer, expected[i].layer);
        EXPECT_EQ(s->pen, expected[i].pen);
    }
}

// The width setting is rounded to 3 decimals and stored back; the entity
// takes it clamped to 0.01..10 mm.
TEST_F(SketchTest, WidthSettingIsRoundedAndClamped)
{
    struct Case {
        double setting, stored;
        float used;
    };
    const Case cases[] = {
        {20, 20, 10.0f}, {0.001, 0.001, 0.01f}, {1.23456, 1.235, 1.235f}, {10, 10, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Options().PenSketch.width[1] = c.setting;
        VCKOpInPenSketch& op = Start();
        op.UsePen2();
        EXPECT_DOUBLE_EQ(Options().PenSketch.width[1], c.stored);
        EXPECT_EQ(op.Template().penWidth, c.used);
        EXPECT_DOUBLE_EQ(bar.width, c.stored);
        Stroke({20, 60}, {60, 60});
        ASSERT_EQ(Root().Count(), 1);
        EXPECT_EQ(SketchAt(0)->penWidth, c.used);
    }
}

TEST_F(SketchTest, NewSketchUndoesAndRedoesToTheSavedBytes)
{
    AddLine({10, 10}, {90, 10});
    const std::vector<uint8_t> before = SavedBytes();
    Doc().SetModifiedFlag(0);
    Start();
    Stroke({20, 100}, {100, 140});
    ASSERT_EQ(Types(), (std::vector<int32_t>{kTypeLine, kTypePenSketch}));
    EXPECT_EQ(Doc().IsModified(), 1);
    EXPECT_EQ(Undo().Current()->GetType(), VCKOpInPenSketch::kUndoNewSketch);
    ExpectUndoRedo(before);
}

// The eraser's segment removes the sketches it crosses and nothing else:
// not the lines it crosses, not what was selected before.
TEST_F(SketchTest, EraserRemovesOnlyCrossedSketches)
{
    AddLine({10, 20}, {90, 20});     // crossed, stays
    AddSketch({{20, 10}, {20, 30}}); // crossed
    const int32_t far = AddSketch({{150, 10}, {150, 30}});
    AddSketch({{40, 10}, {40, 30}}); // crossed
    AddLine({150, 80}, {190, 80});   // selected before, stays
    (void)far;
    const std::vector<uint8_t> before = SavedBytes();
    ASSERT_EQ(Doc().SelectEntity(4), 1);

    VCKOpInPenSketch& op = Start();
    op.UseEraser();
    // Sheet (10, 20) to (60, 20).
    Run({Down(20, 90), Held(60, 90), Held(120, 90), Up(120, 90)});
    EXPECT_EQ(Types(), (std::vector<int32_t>{kTypeLine, kTypePenSketch, kTypeLine}));
    EXPECT_EQ(SketchAt(1)->strokes[0][0].x, 150);
    EXPECT_EQ(op.EraserMode(), 1);
    EXPECT_EQ(op.GetStep(), 1); // until a right click
    EXPECT_EQ(Undo().Current()->GetType(), VCKOpInPenSketch::kUndoErase);
    ExpectUndoRedo(before);
}

TEST_F(SketchTest, EraserCrossingNoSketchMakesNoRecord)
{
    AddLine({10, 20}, {90, 20});
    AddSketch({{150, 10}, {150, 30}});
    Doc().SetModifiedFlag(0);
    VCKOpInPenSketch& op = Start();
    op.UseEraser();
    const int32_t records = Undo().RecordCount();
    Run({Down(20, 90), Held(60, 90), Up(120, 90)}); // crosses the line only
    EXPECT_EQ(Types(), (std::vector<int32_t>{kTypeLine, kTypePenSketch}));
    EXPECT_EQ(Undo().RecordCount(), records);
    EXPECT_EQ(Doc().IsModified(), 0);
}

TEST_F(SketchTest, DeleteAllRemovesEverySketchAndNothingElse)
{
    AddSketch({{20, 10}, {20, 30}});
    AddLine({10, 20}, {90, 20});
    AddSketch({{150, 10}, {150, 30}, {160, 40}});
    const std::vector<uint8_t> before = SavedBytes();
    ASSERT_EQ(Doc().SelectEntity(1), 1);
    VCKOpInPenSketch& op = Start();
    op.DeleteAllSketches();
    EXPECT_EQ(Types(), (std::vector<int32_t>{kTypeLine}));
    EXPECT_EQ(Undo().Current()->GetType(), VCKOpInPenSketch::kUndoErase);
    ExpectUndoRedo(before);
}

TEST_F(SketchTest, DeleteAllWithoutSketchesDoesNothing)
{
    AddLine({10, 20}, {90, 20});
    Doc().SetModifiedFlag(0);
    VCKOpInPenSketch& op = Start();
    const int32_t records = Undo().RecordCount();
    op.DeleteAllSketches();
    EXPECT_EQ(Types(), (std::vector<int32_t>{kTypeLine}));
    EXPECT_EQ(Undo().RecordCount(), records);
    EXPECT_EQ(Doc().IsModified(), 0);
}

TEST_F(SketchTest, DetailButtonShowsAndHidesThePalette)
{
    VCKOpInPenSketch& op = Start();
    EXPECT_EQ(op.SketchDialog(), nullptr);
    op.ShowSketchDialog(1);
    CDlgSketch* palette = op.SketchDialog();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(host.IsShown(*palette));
    EXPECT_EQ(palette->Document(), &op);
    EXPECT_EQ(palette->Entries().size(), size_t(Doc().layerCount));

    op.ShowSketchDialog(0);
    EXPECT_FALSE(host.IsShown(*palette));
    EXPECT_EQ(palette->Document(), nullptr);

    op.ShowSketchDialog(1);
    EXPECT_EQ(op.SketchDialog(), palette); // kept, not made again
    EXPECT_TRUE(host.IsShown(*palette));
    EXPECT_EQ(palette->Document(), &op);
}

// The bar's boxes reach the pen in use and the palette's rows.
TEST_F(SketchTest, BarLayerAndWidthReachThePen)
{
    Doc().Layer(2).colorIndex = 6;
    VCKOpInPenSketch& op = Start();
    op.UsePen2();
    op.ShowSketchDialog(1);
    op.TakeBarLayer(2);
    op.TakeBarWidth(3.25);
    EXPECT_EQ(Options().PenSketch.layer[1], 2);
    EXPECT_EQ(Options().PenSketch.layer[0], 0);
    EXPECT_EQ(Options().PenSketch.width[1], 3.25);
    EXPECT_EQ(op.Template().layer, 2);
    EXPECT_EQ(op.Template().pen, 6);
    EXPECT_EQ(op.Template().penWidth, 3.25f);
    EXPECT_EQ(op.SketchDialog()->ChosenRow(), 2);
    EXPECT_TRUE(op.SketchDialog()->RowChecked(2));
}

} // namespace
