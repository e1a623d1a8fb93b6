// The eraser's bitmap editor on the operation bench: its window of the
// layer against a plain bit array, pen squares of the left and right
// buttons, the run's strokes stepped back and forth, scrolling, zoom and
// panning within the image, the two fields, and what the document keeps
// from one run to the next.
#include "tests/operations/raster/eraser_fixture.h"

#include "operations/raster/eraser_size.h"
#include "operations/raster/raster_makers.h"
#include "platform/process.h"

namespace {

// The left half of the picture black, the right half white.
class EraserSizeTest : public RsEraseTest {
protected:
    BitModel Initial() override
    {
        BitModel m(kRows, kColumns);
        for (uint32_t y = 0; y < kRows; ++y)
            for (uint32_t x = 0; x < kColumns / 2; ++x)
                m.at(x, y) = 1;
        return m;
    }
    VCKOpRsErase& Op()
    {
        auto* op = dynamic_cast<VCKOpRsErase*>(bench->Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    CEraserSize& Editor()
    {
        auto* editor = dynamic_cast<CEraserSize*>(Op().Editor());
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // The editor's window centred at (x, y) with pen width `pen`.
    void Open(double x, double y, int32_t pen)
    {
        Doc().eraser.centreX = x;
        Doc().eraser.centreY = y;
        Doc().eraser.penWidth = pen;
        Start(8);
        ASSERT_TRUE(Editor().IsOpen());
    }
    DcPoint CellPoint(int32_t cx, int32_t cy)
    {
        const int32_t z = Editor().Zoom();
        return {CEraserSize::kPaintOrigin + cx * z + z / 2,
                CEraserSize::kPaintOrigin + cy * z + z / 2};
    }
    // A stroke through cells, one cell at a time along the way.
    void Drag(bool left, std::vector<DcPoint> cells)
    {
        CEraserSize& e = Editor();
        const DcPoint first = CellPoint(cells[0].x, cells[0].y);
        left ? e.OnLButtonDown(first) : e.OnRButtonDown(first);
        for (size_t i = 1; i < cells.size(); ++i)
            e.OnMouseMove(CellPoint(cells[i].x, cells[i].y), left ? MK_LEFT : MK_RIGHT);
        e.OnButtonUp();
    }
    // The model: the pen square at the cell set to `colour`.
    void Paint(BitModel& m, DcPoint cell, int32_t pen, uint8_t colour)
    {
        const int32_t x0 =
            cell.x + int32_t(Editor().CentreX()) - Editor().CellsAcross() / 2 - pen / 2;
        const int32_t y0 =
            cell.y + int32_t(Editor().CentreY()) - Editor().CellsDown() / 2 - pen / 2;
        for (int32_t y = y0; y < y0 + pen; ++y)
            for (int32_t x = x0; x < x0 + pen; ++x)
                if (x >= 0 && y >= 0 && x < int32_t(kColumns) && y < int32_t(kRows))
                    m.at(uint32_t(x), uint32_t(y)) = colour;
    }
    // ImageMagick's compare finds the layer as our TIFF writer saves it
    // equal to the model written by libtiff, and different from the
    // picture the test began with.
    void ExpectImageMagickSees(const BitModel& m)
    {
        Doc().MakeEngineLayerCurrent(0);
        ASSERT_EQ(SaveRasterToFile(u16("saved.tif"), 0, 0), 1);
        writeTiff(path("model.tif"), m, 254, 254);
        writeTiff(path("initial.tif"), initial, 254, 254);
        const auto compare = [this](const char* other) {
            return runProcess({"/usr/bin/compare", "-metric", "AE", path("saved.tif"), path(other),
                               path("diff.png")},
                              ProcessOptions{{}, std::chrono::milliseconds(60000)});
        };
        const ProcessResult same = compare("model.tif");
        EXPECT_TRUE(same.exitedWith(0)) << same.exitCode;
        const ProcessResult differ = compare("initial.tif");
        EXPECT_TRUE(differ.exitedWith(1)) << differ.exitCode;
    }
    // Every cell of the editor's window against the model; cells past the
    // image's edge are white.
    void ExpectWindowShows(const BitModel& m)
    {
        CEraserSize& e = Editor();
        const int32_t x0 = int32_t(e.CentreX()) - e.CellsAcross() / 2;
        const int32_t y0 = int32_t(e.CentreY()) - e.CellsDown() / 2;
        size_t wrong = 0;
        for (int32_t cy = 0; cy < e.CellsDown(); ++cy)
            for (int32_t cx = 0; cx < e.CellsAcross(); ++cx) {
                const int32_t x = x0 + cx, y = y0 + cy;
                const bool in = x >= 0 && y >= 0 && x < int32_t(kColumns) && y < int32_t(kRows);
                wrong += e.CellBlack(cx, cy) != (in && m.at(uint32_t(x), uint32_t(y)));
            }
        EXPECT_EQ(wrong, 0u);
    }
};

} // namespace

// The left button clears and the right button sets the pen square under
// the mouse; pixels already so change nothing and count no stroke.
TEST_F(EraserSizeTest, PenSquaresOfBothButtons)
{
    struct Case {
        const char* name;
        bool left;
        int32_t pen;
        DcPoint cell;
        bool counts;
    };
    // The window from x 983: cells 0..16 lie on black, 17.. on white.
    for (const Case& c : {Case{"pen 1 clears one pixel", true, 1, {5, 5}, true},
                          Case{"pen 4 starts 2 up and left", true, 4, {5, 5}, true},
                          Case{"right button sets black", false, 3, {20, 5}, true},
                          Case{"across the edge of black", true, 6, {17, 8}, true},
                          Case{"left over white changes nothing", true, 2, {20, 5}, false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Open(995, 500, c.pen);
        BitModel expected = initial;
        Paint(expected, c.cell, c.pen, c.left ? 0 : 1);
        EXPECT_EQ(Undo().RecordCount(), 0); // the run records nothing before a stroke
        Drag(c.left, {c.cell});
        EXPECT_EQ(Picture(), expected);
        ExpectWindowShows(expected);
        EXPECT_EQ(Op().strokeCount, c.counts ? 1 : 0);
        // A stroke that counts leaves its record and the one opened for the
        // next stroke; one that paints nothing leaves none.
        EXPECT_EQ(Undo().RecordCount(), c.counts ? 2 : 0);
        EXPECT_EQ(Editor().UndoEnabled(), c.counts);
        EXPECT_FALSE(Editor().RedoEnabled());
        EXPECT_EQ(Doc().Layer(0).hasSelection, 0);
    }
}

// Strokes step back and forth one at a time; a stroke after Undo drops the
// strokes undone, and the layer never gets an undone stroke back from a
// stale work image. The run stays one undo step of the document.
TEST_F(EraserSizeTest, StrokesUndoAndRedoOneAtATime)
{
    const std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch / "a.rvk");
    Open(600, 400, 2);
    CEraserSize& e = Editor();
    BitModel first = initial;
    std::vector<DcPoint> path;
    for (int32_t x = 2; x <= 9; ++x)
        path.push_back({x, 3});
    for (DcPoint p : path)
        Paint(first, p, 2, 0);
    Drag(true, path);
    EXPECT_EQ(Picture(), first);
    BitModel second = first;
    Paint(second, {15, 15}, 2, 0);
    Drag(true, {{15, 15}});
    EXPECT_EQ(Picture(), second);
    EXPECT_TRUE(e.UndoEnabled());
    EXPECT_FALSE(e.RedoEnabled());

    e.OnUndo();
    EXPECT_EQ(Picture(), first);
    ExpectWindowShows(first);
    e.OnUndo();
    EXPECT_EQ(Picture(), initial);
    EXPECT_FALSE(e.UndoEnabled());
    EXPECT_TRUE(e.RedoEnabled());
    e.OnRedo();
    EXPECT_EQ(Picture(), first);
    EXPECT_TRUE(e.RedoEnabled());

    BitModel third = first;
    Paint(third, {20, 1}, 2, 0);
    Drag(true, {{20, 1}});
    EXPECT_EQ(Picture(), third); // the second stroke stays undone
    ExpectWindowShows(third);
    EXPECT_FALSE(e.RedoEnabled());
    e.OnUndo();
    EXPECT_EQ(Picture(), first);
    e.OnRedo();
    EXPECT_EQ(Picture(), third);

    Finish();
    ASSERT_EQ(Undo().RecordCount(), 1);
    EXPECT_EQ(Picture(), third);
    ExpectImageMagickSees(third);
    ExpectUndoRedoBytes(Doc(), scratch / "b.rvk", before);
    ASSERT_EQ(Undo().Undo(), 1);
    EXPECT_EQ(Picture(), initial);
}

// The window never reads past the image: at the right and bottom edges the
// last column and row are in the window and the cells beyond stay white.
TEST_F(EraserSizeTest, WindowStopsAtTheImageEdges)
{
    struct Case {
        const char* name;
        double x, y;
        double centreX, centreY;
    };
    // 24 by 20 cells: halves 12 and 10.
    for (const Case& c :
         {Case{"past the right and bottom", 1e9, 1e9, 1989, 991},
          Case{"past the left and top", -50, -50, 12, 10}, Case{"inside", 700, 300, 700, 300}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Open(c.x, c.y, 1);
        EXPECT_EQ(Editor().CentreX(), c.centreX);
        EXPECT_EQ(Editor().CentreY(), c.centreY);
        ExpectWindowShows(initial);
    }
}

// A black right edge shows that nothing beyond the image is read.
class BlackEdgeTest : public EraserSizeTest {
protected:
    BitModel Initial() override { return black; }
};

TEST_F(BlackEdgeTest, CellsPastTheImageAreWhite)
{
    Open(1e9, 1e9, 4);
    CEraserSize& e = Editor();
    EXPECT_TRUE(e.CellBlack(e.CellsAcross() - 2, 0));
    EXPECT_FALSE(e.CellBlack(e.CellsAcross() - 1, 0)); // column 2000
    EXPECT_FALSE(e.CellBlack(0, e.CellsDown() - 1));   // row 1000
    ExpectWindowShows(black);
    // A pen square over the edge sets what lies inside only.
    BitModel expected = black;
    Paint(expected, {e.CellsAcross() - 1, e.CellsDown() - 1}, 4, 0);
    Drag(true, {{e.CellsAcross() - 1, e.CellsDown() - 1}});
    EXPECT_EQ(Picture(), expected);
    EXPECT_EQ(differing(Picture(), black), 4u);
}

// A picture that ends on whole tiles and is narrower than its size in
// whole millimetres (96 dots are 9.6 mm, taken as 10 mm): a window at its
// right and bottom edges reaches past the picture and must not read there.
TEST_F(BlackEdgeTest, WindowPastAPictureOfWholeTiles)
{
    BitModel tiles(96, 96);
    std::fill(tiles.px.begin(), tiles.px.end(), uint8_t{1});
    writeTiff(path("tiles.tif"), tiles, 254, 254);
    Doc().layerCount = 2;
    ASSERT_EQ(Doc().Layer(1).LoadImageFile(u16("tiles.tif"), -1), 1);
    Doc().Layer(1).blank = 0;
    Doc().SetActiveLayer(1, 0);
    Open(1e9, 1e9, 1);
    CEraserSize& e = Editor();
    EXPECT_EQ(e.CentreX(), 100 - 12 + 1);
    EXPECT_EQ(e.CentreY(), 100 - 10 + 1);
    // The window starts at (77, 81).
    for (int32_t cy = 0; cy < e.CellsDown(); ++cy)
        for (int32_t cx = 0; cx < e.CellsAcross(); ++cx)
            EXPECT_EQ(e.CellBlack(cx, cy), 77 + cx < 96 && 81 + cy < 96) << cx << "," << cy;
}

// Scroll bars, the slider, the wheel and the middle button move the window
// within the image; a new zoom keeps the window's top-left pixel.
TEST_F(EraserSizeTest, ScrollZoomAndPan)
{
    using Code = CEraserSize::ScrollCode;
    Open(500, 500, 1);
    CEraserSize& e = Editor();
    EXPECT_EQ(e.Zoom(), 16);
    EXPECT_EQ(e.ZoomLabel(), u"16倍");
    EXPECT_EQ(e.CellsAcross(), 24);
    EXPECT_EQ(e.CellsDown(), 20);
    EXPECT_EQ(e.HorizontalRange().minimum, 12);
    EXPECT_EQ(e.HorizontalRange().maximum, 12 + 1977);

    struct Step {
        bool vertical;
        Code code;
        int32_t position;
        double x, y;
    };
    for (const Step& s :
         {Step{false, Code::LineMore, 0, 501, 500}, Step{false, Code::PageMore, 0, 525, 500},
          Step{true, Code::PageLess, 0, 525, 480}, Step{true, Code::LineLess, 0, 525, 479},
          Step{false, Code::Track, 1900, 1900, 479}, Step{false, Code::PageMore, 0, 1924, 479},
          Step{false, Code::Track, 5000, 1989, 479}, Step{true, Code::Track, 0, 1989, 10}}) {
        e.OnScroll(s.vertical, s.code, s.position);
        EXPECT_EQ(e.CentreX(), s.x);
        EXPECT_EQ(e.CentreY(), s.y);
    }
    ExpectWindowShows(initial);

    e.OnScroll(false, Code::Track, 500);
    e.OnScroll(true, Code::Track, 500);
    e.OnSlider(0);
    EXPECT_EQ(e.ZoomLabel(), u"1倍");
    EXPECT_EQ(e.SliderPosition(), 0);
    EXPECT_EQ(e.CellsAcross(), 384);
    EXPECT_EQ(e.CellsDown(), 320);
    EXPECT_EQ(e.CentreX(), 500 - 12 + 192);
    EXPECT_EQ(e.CentreY(), 500 - 10 + 160);
    ExpectWindowShows(initial);
    e.OnWheel(CEraserSize::WheelArea::Preview, true);
    EXPECT_EQ(e.Zoom(), 2);
    for (int i = 0; i < 9; ++i)
        e.OnWheel(CEraserSize::WheelArea::Preview, true);
    EXPECT_EQ(e.Zoom(), 128);
    EXPECT_EQ(e.ZoomLabel(), u"128倍");
    e.OnSlider(4);

    // The middle button drags the image along.
    const double x = e.CentreX(), y = e.CentreY();
    e.OnMButtonDown({200, 100});
    e.OnMouseMove({168, 116}, MK_MIDDLE);
    EXPECT_EQ(e.CentreX(), x + 2);
    EXPECT_EQ(e.CentreY(), y - 1);
    e.OnWheel(CEraserSize::WheelArea::HorizontalBar, true); // nothing while panning
    EXPECT_EQ(e.CentreX(), x + 2);
    e.OnMouseMove({100, 100}, 0); // released elsewhere: panning ends
    EXPECT_FALSE(e.Panning());
    e.OnWheel(CEraserSize::WheelArea::HorizontalBar, true);
    EXPECT_EQ(e.CentreX(), x + 2 - e.CellsAcross());
}

// The fields take numbers within their limits; anything else shows the
// range and the fields come back from the document.
TEST_F(EraserSizeTest, FieldsTakeTheirLimits)
{
    Open(500, 500, 2);
    CEraserSize& e = Editor();
    EXPECT_EQ(e.penWidthText, u"2");
    EXPECT_EQ(e.mainSizeText, u"8");
    struct Case {
        const char16_t* pen;
        const char16_t* size;
        bool taken;
        const char16_t* message;
        int32_t penAfter, sizeAfter;
    };
    for (const Case& c :
         {Case{u"32", u"199", true, u"", 32, 199}, Case{u"1", u"2", true, u"", 1, 2},
          Case{u"33", u"20", false, u"数値の入力範囲は 1 から 32 まで。", 1, 2},
          Case{u"5", u"1", false, u"数値の入力範囲は 2 から 199 まで。", 1, 2},
          Case{u"2*3", u"4+4", true, u"", 6, 8},
          Case{u"x", u"8", false, u"数値の入力範囲は 1 から 32 まで。", 6, 8}}) {
        SCOPED_TRACE(std::string(c.pen, c.pen + std::char_traits<char16_t>::length(c.pen)).size());
        const size_t messages = bench->Ui().messages().size();
        e.penWidthText = c.pen;
        e.mainSizeText = c.size;
        EXPECT_EQ(e.ExchangeFields(), c.taken);
        EXPECT_EQ(Doc().eraser.penWidth, c.penAfter);
        EXPECT_EQ(Doc().eraser.mainSize, c.sizeAfter);
        if (c.taken) {
            EXPECT_EQ(bench->Ui().messages().size(), messages);
        } else {
            ASSERT_EQ(bench->Ui().messages().size(), messages + 1);
            EXPECT_EQ(bench->Ui().messages().back().text, c.message);
            EXPECT_EQ(e.penWidthText, FormatTrimmed(c.penAfter));
        }
    }
    // A pen width typed reaches the document at the next mouse move.
    e.penWidthText = u"7";
    e.PenWidthEdited();
    e.OnMouseMove({500, 500}, 0);
    EXPECT_EQ(Doc().eraser.penWidth, 7);
}

// 終了 ends the eraser through raster selection; the next run opens the
// editor where it was, with its zoom, centre, pen width and eraser size.
TEST_F(EraserSizeTest, NextRunComesBackAsLeft)
{
    Open(500, 500, 2);
    CEraserSize& e = Editor();
    e.OnSlider(3);
    e.OnScroll(false, CEraserSize::ScrollCode::Track, 740);
    e.penWidthText = u"3";
    e.mainSizeText = u"20";
    e.windowRect = {40, 50, 460, 480};
    const double x = e.CentreX(), y = e.CentreY();
    e.OnFinish();
    ASSERT_FALSE(bench->Frame().posted.empty());
    EXPECT_EQ(bench->Frame().posted.back(), uint32_t(ID_SELECT_RSMODE));
    Finish();
    EXPECT_EQ(Doc().eraser.zoom, 8);
    Start(Doc().eraser.mainSize);
    CEraserSize& again = Editor();
    EXPECT_EQ(again.Zoom(), 8);
    EXPECT_EQ(again.CentreX(), x);
    EXPECT_EQ(again.CentreY(), y);
    EXPECT_EQ(again.penWidthText, u"3");
    EXPECT_EQ(again.mainSizeText, u"20");
    EXPECT_EQ(again.windowRect.left, 40);
    EXPECT_EQ(again.windowRect.bottom, 480);
    EXPECT_EQ(Doc().eraser.mainSize, 20);
}

// A new active layer starts the eraser over on it: the run on the old
// layer is its one undo step, and the editor shows the new layer.
TEST_F(EraserSizeTest, NewActiveLayerStartsTheEraserOver)
{
    BitModel white(kRows, kColumns);
    writeTiff(path("white.tif"), white, 254, 254);
    Doc().layerCount = 2;
    ASSERT_EQ(Doc().Layer(1).LoadImageFile(u16("white.tif"), -1), 1);
    Doc().Layer(1).blank = 0;
    Doc().MakeEngineLayerCurrent(0);
    bench->Manager().UseFactoryTable(RasterFactoryTable());
    Open(500, 500, 3);
    BitModel expected = initial;
    Paint(expected, {4, 4}, 3, 0);
    Drag(true, {{4, 4}});
    EXPECT_EQ(Op().strokeCount, 1);
    Doc().SetActiveLayer(1, 0);
    // The old run's step; the new run opens none before its first stroke.
    ASSERT_EQ(Undo().RecordCount(), 1);
    EXPECT_EQ(Op().strokeCount, 0);
    ExpectWindowShows(white);
    Finish();
    ASSERT_EQ(Undo().RecordCount(), 1);
    Doc().SetActiveLayer(0, 0);
    EXPECT_EQ(Picture(), expected);
    ASSERT_EQ(Undo().Undo(), 1);
    EXPECT_EQ(Picture(), initial);
}
