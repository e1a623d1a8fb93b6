// The pen-sketch palette's model against a recording stand-in for its
// operation: image sets by bar height, a layout worked out by hand from a
// fixed text measure, the slider's ends, drag and eraser mode, the layer
// rows' colour codes, and rows chosen and unchosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/model/dlg_sketch.h"
#include "dialogs/model/modeless_host.h"
#include "environment/option_values.h"

namespace {

// Stands in for the operation in both directions: the palette reads pen, eraser and layers back
// from it, and what the palette sends is kept for the checks. Commands go into calls in order,
// while widths and layers go into fields of their own, so a test can compare the whole command
// list without them.
class RecordingTarget : public PenSketchTarget {
public:
    int32_t pen = 0;
    bool eraser = false;
    std::vector<std::string> calls;
    // A pen width runs from 0.01 to 10 mm and a layer row from 0, so -1 in these fields means that
    // the setter has not been called.
    double width = -1;
    int32_t layer = -1;
    double barWidth = -1;
    int32_t barLayer = -1;
    std::vector<PenLayerEntry> layers;
    double ppm = 2;

    int32_t PenIndex() const override { return pen; }
    bool InEraserMode() const override { return eraser; }
    // Taking a pen also ends eraser mode, whereas UseEraser leaves the pen index as it was, so the
    // pen in use before the eraser is still known.
    void UsePen(int32_t p) override
    {
        calls.push_back("pen" + std::to_string(p));
        pen = p;
        eraser = false;
    }
    void UseEraser() override
    {
        calls.push_back("eraser");
        eraser = true;
    }
    void DeleteAllSketches() override { calls.push_back("delete all"); }
    void SetTemplateWidth(double w) override { width = w; }
    void SetTemplateLayer(int32_t l) override { layer = l; }
    int CommitStrokes() override
    {
        calls.push_back("commit");
        return 0;
    }
    std::vector<PenLayerEntry> DocumentLayers() const override { return layers; }
    double ViewPixelsPerMm() const override { return ppm; }
    void SetPixelWidth(int32_t) override {}
    void ShowWidthOnBar(double w) override { barWidth = w; }
    void ShowLayerOnBar(int32_t l) override { barLayer = l; }
};

// Every character 10 pixels wide, the line 14 high.
DcSize tenEach(std::u16string_view text)
{
    // Width counts UTF-16 units: the eight of "10.00 mm" come to 80, which is the width of the
    // value box in the layout test.
    return {int32_t(text.size()) * 10, 14};
}

class SketchPaletteTest : public ::testing::Test {
protected:
    SketchPaletteTest()
    {
        // Options() is shared by the tests, and several of them overwrite PenSketch, so it is
        // reset both before and after each one.
        ResetOptionValues();
        previous = installModelessHost(&host);
    }
    // The body runs before the members are destroyed, so the earlier host is back in place while
    // this one still exists. Otherwise the installed pointer would outlive the host it points to.
    ~SketchPaletteTest() override
    {
        (void)installModelessHost(previous);
        ResetOptionValues();
    }
    HeadlessModelessHost host;
    ModelessHost* previous = nullptr;
};

TEST_F(SketchPaletteTest, BarHeightPicksTheImageSet)
{
    struct Case {
        int32_t height;
        int sizeClass;
        std::vector<int32_t> images;
    };
    const Case cases[] = {
        {29, 0, {1118, 1119, 1120, 1121, 1121}},
        {30, 1, {1131, 1133, 1135, 1137, 1137}},
        {59, 1, {1131, 1133, 1135, 1137, 1137}},
        {60, 2, {1132, 1134, 1136, 1138, 1138}},
    };
    // The heights sit on both sides of each limit: 29 and 30, then 59 and 60. The last two tools
    // share one image in each set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const CDlgSketch palette(c.height);
        EXPECT_EQ(palette.SizeClass(), c.sizeClass);
        std::vector<int32_t> images;
        for (int tool = 0; tool < CDlgSketch::kTools; ++tool)
            images.push_back(palette.ImageId(tool));
        EXPECT_EQ(images, c.images);
    }
}

// H = 26 and no images: buttons 24 high (4H + 14 + 2 over 5), right edge
// 50 + 26 + 11; sample box 28 wide; list 8H + 32 by 4H + 19 under the
// 14-high label; the width row under the list.
TEST_F(SketchPaletteTest, LayoutFollowsBarHeightAndText)
{
    const CDlgSketch palette(26, tenEach);
    const auto rect = [](DcRect r) {
        return std::vector<int32_t>{r.left, r.top, r.right, r.bottom};
    };
    EXPECT_EQ(rect(palette.ToolRect(0)), (std::vector<int32_t>{5, 8, 87, 32}));
    // Buttons stand 26 apart, 24 high plus a gap of 2: 8 + 4 × 26 = 112. The last one ends level
    // with the sample box.
    EXPECT_EQ(rect(palette.ToolRect(4)), (std::vector<int32_t>{5, 112, 87, 136}));
    EXPECT_EQ(rect(palette.SampleBox()), (std::vector<int32_t>{91, 8, 135, 136}));
    EXPECT_EQ(rect(palette.LayerLabel()), (std::vector<int32_t>{135, 8, 215, 22}));
    EXPECT_EQ(rect(palette.ListRect()), (std::vector<int32_t>{135, 24, 375, 147}));
    EXPECT_EQ(rect(palette.WidthLabel()), (std::vector<int32_t>{5, 149, 55, 175}));
    EXPECT_EQ(rect(palette.ValueBox()), (std::vector<int32_t>{55, 149, 135, 175}));
    EXPECT_EQ(rect(palette.Slider()), (std::vector<int32_t>{139, 149, 365, 175}));
    EXPECT_EQ(palette.ClientSize(), (DcSize{383, 183}));
    // The track is the slider inset by 4 at each end, 139 + 4 and 365 - 4. Its length of 218 is
    // what the thumb positions in the later tests are worked out from.
    EXPECT_EQ(palette.TrackLeft(), 143);
    EXPECT_EQ(palette.TrackRight(), 361);
    EXPECT_EQ(palette.TrackMiddle(), 162);
    // 96 pixels an inch: 1.5 mm is 6 pixels.
    EXPECT_EQ(palette.ThumbWidth(), 6);
}

TEST_F(SketchPaletteTest, WidthAlongTheTrack)
{
    struct Case {
        int32_t x;
        double width;
    };
    // a = 100, b = 300.
    const Case cases[] = {{90, 0.01}, {100, 0.01}, {101, 0.05}, {140, 2.0},
                          {200, 5.0}, {299, 9.94}, {300, 10},   {340, 10}};
    // Between the ends the values fit 9.99 × (x - a) / (b - a) rounded to two decimals: x = 140
    // gives 1.998, so 2.0, and x = 299 gives 9.94005, so 9.94. The ends are cases of their own,
    // since the formula would give 0 and 9.99 there. Positions beyond them take the end's value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(CDlgSketch::WidthAt(c.x, 100, 300), c.width);
    }
}

// Clicks on the track's ends give 0.01 and 10 mm: stored in the pen's
// setting and the operation, the strokes committed, the bar left alone.
TEST_F(SketchPaletteTest, TrackClicksSetThePenWidth)
{
    Options().PenSketch = {{1, 4, 1}, {0, 2, 0}};
    RecordingTarget target;
    // Pen 1 has layer 2, so three entries are needed for that row to exist.
    target.layers.resize(3);
    target.pen = 1;
    CDlgSketch palette(26, tenEach);
    palette.SetDocument(&target);
    const int32_t a = palette.TrackLeft(), b = palette.TrackRight(), m = palette.TrackMiddle();
    // Pen 1 at 4 mm: the thumb at a + int(4 / 9.99 × 218).
    EXPECT_EQ(palette.ThumbX(), a + 87);
    EXPECT_EQ(palette.ValueText(), u"4.00 mm");

    // The thumb stands at a + 87, so this press lands on the bare track. No release follows before
    // the checks, so the width has to be stored on the press itself.
    palette.OnLButtonDown({a, m});
    EXPECT_DOUBLE_EQ(Options().PenSketch.width[1], 0.01);
    EXPECT_DOUBLE_EQ(target.width, 0.01);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"commit"}));
    EXPECT_EQ(target.barWidth, -1);
    EXPECT_EQ(palette.ThumbX(), a);

    palette.OnLButtonDown({b, m});
    EXPECT_DOUBLE_EQ(Options().PenSketch.width[1], 10);
    EXPECT_DOUBLE_EQ(target.width, 10);
    EXPECT_EQ(palette.ThumbX(), b);
    EXPECT_EQ(palette.ValueText(), u"10.00 mm");
    EXPECT_DOUBLE_EQ(Options().PenSketch.width[0], 1); // the other pens keep theirs
    EXPECT_DOUBLE_EQ(Options().PenSketch.width[2], 1);
}

// The thumb follows a drag with the value in two decimals; the release sets
// the width and shows it on the bar.
TEST_F(SketchPaletteTest, DraggedThumbSetsTheWidthOnRelease)
{
    Options().PenSketch = {{1, 1, 1}, {0, 0, 0}};
    RecordingTarget target;
    CDlgSketch palette(26, tenEach);
    palette.SetDocument(&target);
    const int32_t a = palette.TrackLeft(), m = palette.TrackMiddle();
    // 1 / 9.99 × 218 is 21.82, and the position is cut down to 21, not rounded.
    const int32_t thumb = palette.ThumbX(); // a + int(1 / 9.99 × 218) = a + 21
    EXPECT_EQ(thumb, a + 21);
    palette.OnLButtonDown({thumb, m});
    ASSERT_TRUE(palette.Dragging());
    // The pointer is now at y = 192, below the slider's bottom of 175. During a drag only x
    // counts.
    palette.OnMouseMove({a + 100, m + 30});
    EXPECT_EQ(palette.ThumbX(), a + 100);
    EXPECT_EQ(palette.ValueText(), u"4.58 mm"); // 9.99 × 100 / 218 = 4.5826
    EXPECT_TRUE(target.calls.empty());
    // The track is 218 long, so a + 400 lies far past its right end and the width stops at 10.
    palette.OnLButtonUp({a + 400, m});
    EXPECT_FALSE(palette.Dragging());
    EXPECT_DOUBLE_EQ(Options().PenSketch.width[0], 10);
    EXPECT_DOUBLE_EQ(target.width, 10);
    EXPECT_DOUBLE_EQ(target.barWidth, 10);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"commit"}));
}

TEST_F(SketchPaletteTest, EraserModeShowsTheLeftEndAndTakesNoWidth)
{
    // Pen 0 has 5 mm, so the 0.01 mm shown below cannot come from the pen's own width.
    Options().PenSketch = {{5, 1, 1}, {0, 0, 0}};
    RecordingTarget target;
    CDlgSketch palette(26, tenEach);
    palette.SetDocument(&target);
    const DcRect eraser = palette.ToolRect(CDlgSketch::kEraserTool);
    palette.OnLButtonDown({eraser.left + 2, eraser.top + 2});
    EXPECT_EQ(palette.ActiveTool(), CDlgSketch::kEraserTool);
    EXPECT_EQ(palette.ValueText(), u"0.01 mm");
    EXPECT_EQ(palette.ThumbX(), palette.TrackLeft());
    // The first press is on the track's far end and the second on the thumb; in eraser mode
    // neither may set a width or start a drag.
    palette.OnLButtonDown({palette.TrackRight(), palette.TrackMiddle()});
    palette.OnLButtonDown({palette.ThumbX(), palette.TrackMiddle()});
    EXPECT_FALSE(palette.Dragging());
    EXPECT_DOUBLE_EQ(Options().PenSketch.width[0], 5);
    // The eraser again changes nothing.
    palette.OnLButtonDown({eraser.left + 2, eraser.top + 2});
    // A single entry covers the whole test: the track presses committed nothing and the second
    // eraser press was not passed on.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"eraser"}));
}

TEST_F(SketchPaletteTest, ToolButtonsReachTheOperation)
{
    RecordingTarget target;
    CDlgSketch palette(26, tenEach);
    // Detached: nothing happens.
    palette.OnLButtonDown({10, 10});
    palette.SetDocument(&target);
    // The target starts on pen 0, so pens 1 and 2 come first and each pen press is a real change.
    for (int tool : {1, 2, 0, 4}) {
        const DcRect r = palette.ToolRect(tool);
        // Right and bottom are exclusive, so this is the last pixel that still belongs to the
        // button.
        palette.OnLButtonDown({r.right - 1, r.bottom - 1});
    }
    EXPECT_EQ(target.calls, (std::vector<std::string>{"pen1", "pen2", "pen0", "delete all"}));
    palette.OnMouseMove({10, palette.ToolRect(2).top + 1});
    EXPECT_EQ(palette.HotTool(), 2);
    palette.OnMouseMove({200, 2});
    EXPECT_EQ(palette.HotTool(), -1);
}

TEST_F(SketchPaletteTest, LayerRowsShowStandardColourCodes)
{
    RecordingTarget target;
    // Codes 18 and 19 become 277 and 29 becomes 282, which fits 277 + (code - 18) / 2 in whole
    // numbers. Their neighbours 17 and 30 stay as they are, as do 0 and a code that is already
    // 277.
    for (int32_t code : {19, 30, 18, 29, 0, 17, 277})
        target.layers.push_back({1, code, u"L"});
    CDlgSketch palette(26, tenEach);
    palette.SetDocument(&target);
    std::vector<int32_t> shown;
    for (const PenLayerEntry& e : palette.Entries())
        shown.push_back(e.colour);
    EXPECT_EQ(shown, (std::vector<int32_t>{277, 30, 277, 282, 0, 17, 277}));
}

// Choosing a row sets the current pen's layer only; unchecking the chosen
// row's box leaves it; another pen shows its own row.
TEST_F(SketchPaletteTest, ChoosingARowSetsOnlyTheCurrentPensLayer)
{
    // Each pen has a different layer, so a change written to the wrong pen would show.
    Options().PenSketch = {{1, 1, 1}, {0, 1, 2}};
    RecordingTarget target;
    target.layers.resize(4);
    target.pen = 1;
    CDlgSketch palette(26, tenEach);
    palette.SetDocument(&target);
    EXPECT_EQ(palette.ChosenRow(), 1);
    EXPECT_TRUE(palette.RowChecked(1));

    palette.ClickRowBox(3, true);
    EXPECT_EQ(Options().PenSketch.layer[1], 3);
    EXPECT_EQ(Options().PenSketch.layer[0], 0);
    EXPECT_EQ(Options().PenSketch.layer[2], 2);
    EXPECT_EQ(target.layer, 3);
    EXPECT_EQ(target.barLayer, 3);
    EXPECT_FALSE(palette.RowChecked(1));
    EXPECT_TRUE(palette.RowChecked(3));

    // Back to -1, so that any call made by the unchecking would be seen.
    target.layer = target.barLayer = -1;
    palette.ClickRowBox(3, false);
    // The box and the stored layer may differ from here on: row 3 is unchecked while pen 1 still
    // has layer 3.
    EXPECT_FALSE(palette.RowChecked(3));
    EXPECT_EQ(Options().PenSketch.layer[1], 3);
    EXPECT_EQ(target.layer, -1);
    EXPECT_EQ(target.barLayer, -1);

    palette.DoubleClickRow(0);
    EXPECT_EQ(Options().PenSketch.layer[1], 0);
    EXPECT_TRUE(palette.RowChecked(0));

    // The operation switching pens reselects that pen's row.
    target.pen = 2;
    // Only pen 1's layer was changed above, so pen 2 still has 2.
    palette.SelectLayer(Options().PenSketch.layer[2]);
    EXPECT_EQ(palette.ChosenRow(), 2);
}

TEST_F(SketchPaletteTest, CloseHidesAndKeepsThePalette)
{
    CDlgSketch palette(26, tenEach);
    // The fixture installed this same host, so the close is checked on the host that shows the
    // palette.
    host.Show(palette, true);
    palette.OnClose();
    EXPECT_FALSE(host.IsShown(palette));
}

} // namespace
