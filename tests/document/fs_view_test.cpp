// The view's display transform against sheet rectangles worked out by
// hand, its conversions, visible area, update hints, scroll sizes, the
// printing bands, and the wheel, middle button and zoom commands.
//
// The document's sheet is 200 × 100 mm (an image of 1575 × 787 pixels at
// 200 dpi) in a client area of 400 × 300: at zoom 1 the scale is 2 device
// units per mm, the height leaving 50 units above and below.
#include <cmath>
#include <functional>

#include "document/fs_view.h"
#include "entities/line.h"
#include "platform/recording_dc.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/document/fs_view_support.h"

namespace {

using In = DocumentOperations::ViewInput;

// A printer of 10 pixels per mm (2400 × 1800 pixels on 240 × 180 mm) at
// 254 logical pixels per inch, its printable area 20 and 10 pixels in.
DeviceCaps printerCaps()
{
    DeviceCaps c;
    c.technology = Technology::RasterPrinter;
    c.horzRes = 2400;
    c.vertRes = 1800;
    c.horzSizeMm = 240;
    c.vertSizeMm = 180;
    c.logPixelsX = 254;
    c.logPixelsY = 254;
    c.physicalOffsetX = 20;
    c.physicalOffsetY = 10;
    return c;
}

} // namespace

class FsView : public ViewTest {
protected:
    void zoomTo(double zoom)
    {
        view->zoom = zoom;
        ASSERT_EQ(view->UpdateScrollSizes(), 1);
    }
    CKDrawContext screenContext()
    {
        RecordingDC dc(window.screen);
        view->OnPrepareDC(dc);
        CKDrawContext ctx;
        (void)view->BuildDrawContext(dc, ctx);
        ctx.dc = nullptr;
        return ctx;
    }
};

TEST_F(FsView, TheSheetIsTwoHundredByOneHundredMillimetres)
{
    int32_t w = 0, h = 0;
    owned->GetSheetSize(w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
}

// The screen context, the scroll sizes and the virtual size at several
// zooms and client sizes. A sheet smaller than the window is centred with
// no scrolling; right and bottom are one less than left + extent.
TEST_F(FsView, ScreenContextAndScrollSizes)
{
    struct Case {
        DcSize client;
        double zoom;
        double scale;
        DcRect page;
        DcSize total;
        DcPoint scroll;
        double virtualWidth, virtualHeight;
    };
    const Case cases[] = {
        {{400, 300}, 1.0, 2.0, {0, 50, 399, 249}, {0, 0}, {0, 0}, 400, 300},
        {{400, 300}, 0.5, 1.0, {100, 100, 299, 199}, {0, 0}, {0, 0}, 400, 300},
        {{401, 301}, 1.0, 2.005, {0, 50, 400, 249}, {0, 0}, {0, 0}, 401, 301},
        // 800 × 400 units centred at the middle: (400 − 200, 200 − 150).
        {{400, 300}, 2.0, 4.0, {0, 0, 799, 399}, {800, 400}, {200, 50}, 800, 400},
        {{400, 300}, 3.0, 6.0, {0, 0, 1199, 599}, {1200, 600}, {400, 150}, 1200, 600},
        // Wider only: no vertical scrolling, the sheet centred in height.
        {{400, 300}, 1.4, 2.8, {0, 10, 559, 289}, {560, 0}, {80, 0}, 560, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.client.cx << "x" << c.client.cy << " zoom " << c.zoom);
        window.client = c.client;
        view->centerX = view->centerY = 0.5;
        zoomTo(c.zoom);
        const CKDrawContext ctx = screenContext();
        EXPECT_DOUBLE_EQ(ctx.scaleX, c.scale);
        EXPECT_DOUBLE_EQ(ctx.scaleY, c.scale);
        EXPECT_EQ(ctx.page, c.page);
        EXPECT_EQ(window.total, c.total);
        EXPECT_EQ(window.scroll, c.scroll);
        EXPECT_EQ(window.page, (DcSize{c.total.cx / 10, c.total.cy / 10}));
        EXPECT_DOUBLE_EQ(view->virtualWidth, c.virtualWidth);
        EXPECT_DOUBLE_EQ(view->virtualHeight, c.virtualHeight);
        EXPECT_DOUBLE_EQ(view->imagePixelsPerDeviceX, (200 / 25.4) / c.scale);
    }
}

// Printers: the sheet fills the paper less the margins at the smaller
// scale, or prints 1:1 in millimetres; no -1 on the right and bottom.
TEST_F(FsView, PrinterContext)
{
    owned->margins[0] = 10; // left
    owned->margins[1] = 5;  // top
    owned->margins[2] = 10; // right
    owned->margins[3] = 5;  // bottom
    struct Case {
        bool actualSize;
        double offsetX, offsetY;
        int32_t windowDpi;
        double scale;
        DcRect page;
        double ratio;
    };
    // Margins 100, 50, 100, 50 pixels; fitted x scale (2400 − 200) / 200 =
    // 11 against (1800 − 100) / 100 = 17; origin (100 − 20, 50 − 10).
    const Case cases[] = {
        {false, 0, 0, 96, 11.0, {80, 40, 2280, 1140}, 2.0},
        {true, 0, 0, 96, 10.0, {80, 40, 2080, 1040}, 2.0},
        {false, 3, 2, 144, 11.0, {113, 62, 2313, 1162}, 3.0},
    };
    RecordingDC screen(window.screen);
    view->OnDraw(screen); // the screen's resolution, 96
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "actual size " << c.actualSize << " offset " << c.offsetX);
        viewApp().actualSize = c.actualSize;
        view->printOffsetX = c.offsetX;
        view->printOffsetY = c.offsetY;
        window.dpi = c.windowDpi;
        RecordingDC printer(printerCaps());
        printer.setPrinting(true);
        CKDrawContext ctx;
        EXPECT_DOUBLE_EQ(view->BuildDrawContext(printer, ctx), (200 / 25.4) / c.scale);
        EXPECT_DOUBLE_EQ(ctx.scaleX, c.scale);
        EXPECT_EQ(ctx.page, c.page);
        EXPECT_DOUBLE_EQ(ctx.printerRatio, c.ratio);
    }
}

// At zoom 2 scrolled to (200, 50): points worked out by hand, and every
// device point comes back from millimetres unchanged.
TEST_F(FsView, ConversionsRoundTrip)
{
    zoomTo(2.0);
    ASSERT_EQ(window.scroll, (DcPoint{200, 50}));
    struct Case {
        tagDVT2D mm;
        DcPoint device;
    };
    const Case cases[] = {{{10, 5}, {-160, -30}},
                          {{50, 12.5}, {0, 0}},
                          {{100, 50}, {200, 150}},
                          {{0, 0}, {-200, -50}}};
    for (const Case& c : cases) {
        DcPoint d;
        view->DrawingToDevice(c.mm, d);
        EXPECT_EQ(d, c.device);
        tagDVT2D back;
        view->DeviceToDrawing(c.device, back);
        EXPECT_DOUBLE_EQ(back.x, c.mm.x);
        EXPECT_DOUBLE_EQ(back.y, c.mm.y);
    }
    for (int32_t y = -7; y < 300; y += 37)
        for (int32_t x = -3; x < 400; x += 41) {
            tagDVT2D mm;
            view->DeviceToDrawing({x, y}, mm);
            DcPoint d;
            view->DrawingToDevice(mm, d);
            EXPECT_EQ(d, (DcPoint{x, y}));
        }
    DcRect r;
    view->DrawingRectToDevice(10, 5, 100, 50, r);
    EXPECT_EQ(r, (DcRect{-160, -30, 200, 150}));
    DcPoint l;
    view->LogicalToDevice({200, 50}, l);
    EXPECT_EQ(l, (DcPoint{0, 0}));
    // Device (0, 0) is logical (200, 50): 50 × 12.5 mm into the sheet.
    double px = 0, py = 0;
    view->DeviceToImagePixels({0, 0}, px, py);
    EXPECT_NEAR(px, 50 * 200 / 25.4, 1e-9);
    EXPECT_NEAR(py, 12.5 * 200 / 25.4, 1e-9);
}

TEST_F(FsView, VisibleArea)
{
    double x0, y0, x1, y1;
    // Zoom 1: the whole sheet, (0, 50, 399, 249) in units.
    EXPECT_EQ(view->GetVisibleArea(screenContext(), x0, y0, x1, y1), 1);
    EXPECT_DOUBLE_EQ(x0, 0);
    EXPECT_DOUBLE_EQ(y0, 0);
    EXPECT_DOUBLE_EQ(x1, 199.5);
    EXPECT_DOUBLE_EQ(y1, 99.5);
    // Zoom 2 at (200, 50): the window's 400 × 300 units are 100 × 75 mm.
    zoomTo(2.0);
    EXPECT_EQ(view->GetVisibleArea(screenContext(), x0, y0, x1, y1), 0);
    EXPECT_DOUBLE_EQ(x0, 50);
    EXPECT_DOUBLE_EQ(y0, 12.5);
    EXPECT_DOUBLE_EQ(x1, 150);
    EXPECT_DOUBLE_EQ(y1, 87.5);
    EXPECT_EQ(view->wholeSheetVisible, 0);
}

// A box in mm invalidates its device rectangle grown by LWidthDef + 1, an
// entity its box grown by LWidthDef + 2; no object the whole window.
TEST_F(FsView, UpdateHintsInvalidateTheirBoxes)
{
    Options().MparamDrawSettings.widthClass = 2;
    zoomTo(2.0); // device = 4 × mm − (200, 50)
    window.invalidations.clear();
    window.updates = 0;

    const DBox box{10, 5, 50, 12.5};
    view->OnUpdate(HINT_BOX, &box);
    ASSERT_EQ(window.invalidations.size(), 1u);
    EXPECT_EQ(window.invalidations[0].rect, (DcRect{-163, -33, 3, 3}));
    EXPECT_EQ(window.updates, 0);

    view->OnUpdate(HINT_BOX | HINT_PAINT_NOW, &box);
    EXPECT_EQ(window.updates, 1);

    CKRVLine line;
    line.start = {60, 20};
    line.end = {70, 30};
    view->OnUpdate(HINT_ENTITY, nullptr, &line);
    ASSERT_EQ(window.invalidations.size(), 3u);
    EXPECT_EQ(window.invalidations[2].rect, (DcRect{40 - 4, 30 - 4, 80 + 4, 70 + 4}));

    view->OnUpdate(0, nullptr);
    view->OnUpdate(4, &box);
    ASSERT_EQ(window.invalidations.size(), 5u);
    EXPECT_FALSE(window.invalidations[3].rect.has_value());
    EXPECT_FALSE(window.invalidations[4].rect.has_value());
}

// An empty box, as a redraw of nothing selected sends, invalidates nothing.
TEST_F(FsView, EmptyUpdateBoxInvalidatesNothing)
{
    zoomTo(2.0);
    window.invalidations.clear();
    const DBox empty = DBox::Empty();
    view->OnUpdate(HINT_BOX, &empty);
    EXPECT_TRUE(window.invalidations.empty());
}

// Beyond the 32-bit range the scroll sizes refuse with message 50200 and
// a zoom step keeps the zoom it had; under 2 units they refuse silently.
TEST_F(FsView, ScrollSizesRefuseBeyondTheRange)
{
    zoomTo(2.0);
    const DcSize total = window.total;
    view->zoom = 1e8; // 200 mm × 2e8 units
    EXPECT_EQ(view->UpdateScrollSizes(), 0);
    EXPECT_EQ(window.messages, std::vector<uint32_t>{kMessageCannotZoomFurther});
    EXPECT_EQ(window.total, total);

    view->zoom = 0.005; // 100 mm × 0.01: one unit high
    EXPECT_EQ(view->UpdateScrollSizes(), 0);
    EXPECT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.total, total);

    // Zooming in until refused: 4.2e6 gives 1.68e9 units, 5.88e6 too many.
    view->zoom = 3e6;
    ASSERT_EQ(view->UpdateScrollSizes(), 1);
    view->OnZoomIn();
    EXPECT_DOUBLE_EQ(view->zoom, 3e6 * 1.4);
    view->OnZoomIn();
    EXPECT_DOUBLE_EQ(view->zoom, 3e6 * 1.4);
    EXPECT_EQ(window.messages.size(), 2u);
}

TEST_F(FsView, PrintBandHeights)
{
    struct Case {
        int32_t w, h, band;
    };
    const Case cases[] = {
        {1000, 1000, 1000},  // one band
        {8, 699050, 699050}, // exactly 5,592,400 pixels: still one band
        {8, 699051, 699050}, // one more row: bands of 699,050 one-byte rows
        {4000, 2000, 1398},  // 500 bytes a row
        {5592400, 2, 1},     // 699,050 bytes a row: a row per band
        {5600000, 3, 1},     // wider still: never 0
        {0, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintBandHeight(c.w, c.h), c.band) << c.w << " x " << c.h;
}

// Printing on a raster printer in bands: each band is copied to the page
// below the last, the last one shorter; a page too wide for one band row
// still ends, a row at a time.
TEST_F(FsView, PrintingInBandsCopiesEveryBand)
{
    Options().General.standardPrinting = 0;
    struct Case {
        int32_t w, h;
        std::vector<std::pair<int32_t, int32_t>> bands; // top, rows
    };
    const Case cases[] = {
        {4000, 2000, {{0, 1398}, {1398, 602}}},
        {1000, 1000, {{0, 1000}}},
        {5600000, 3, {{0, 1}, {1, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        RecordingDC printer(DeviceCaps::forPixels(c.w, c.h, 600, Technology::RasterPrinter));
        printer.setPrinting(true);
        view->OnDraw(printer);
        std::vector<std::pair<int32_t, int32_t>> copied;
        for (const DcRecord& r : printer.records())
            if (r.kind == DcRecord::Kind::Blt) {
                EXPECT_EQ(r.points[0].x, 0);
                EXPECT_EQ(r.points[1].x, c.w);
                EXPECT_EQ(r.rasterOp, RasterOp::SrcCopy);
                copied.emplace_back(r.points[0].y, r.points[1].y - r.points[0].y);
            }
        EXPECT_EQ(copied, c.bands);
        EXPECT_FALSE(viewApp().drawing);
        EXPECT_EQ(view->Context().rasterBand, 0);
        EXPECT_EQ(view->Context().bandOffset, 0);
    }
}

// The pick tolerance is eight device pixels in mm when a button reaches
// the operation; a press where snapping found nothing reaches none.
TEST_F(FsView, ButtonsReachTheOperationWithThePickTolerance)
{
    operations(*owned).operation = 33451;
    operations(*owned).snapResult = 0;
    view->OnMouse({ViewMouse::LeftDown, MK_LEFT, {10, 20}});
    EXPECT_TRUE(operations(*owned).operationInputs.empty());
    view->OnMouse({ViewMouse::LeftUp, 0, {10, 20}});
    operations(*owned).snapResult = 1;
    view->OnMouse({ViewMouse::LeftDown, MK_LEFT, {11, 21}});
    ASSERT_EQ(operations(*owned).operationInputs.size(), 2u);
    EXPECT_EQ(operations(*owned).operationInputs[0].input, In::LeftUp);
    EXPECT_EQ(operations(*owned).operationInputs[1].input, In::LeftDown);
    EXPECT_EQ(operations(*owned).operationInputs[1].x, 11);
    EXPECT_DOUBLE_EQ(operations(*owned).operationInputs[1].pickTolerance, 8.0 / 2.0);

    zoomTo(2.0);
    view->OnMouse({ViewMouse::RightUp, MK_RIGHT, {5, 5}});
    EXPECT_DOUBLE_EQ(operations(*owned).operationInputs.back().pickTolerance, 8.0 / 4.0);

    // Enter and Ctrl+arrows are the operation's; plain arrows scroll.
    view->OnKey({ViewKey::Enter, false});
    view->OnKey({ViewKey::Left, true});
    view->OnKey({ViewKey::Left, false});
    EXPECT_EQ(operations(*owned).operationKeys,
              (std::vector<uint32_t>{ID_ENTERKEY_DOWN, CMD_CTRL_LEFT}));

    // Without an operation only the right button's press goes on, to the manager.
    operations(*owned).operation = 0;
    operations(*owned).operationInputs.clear();
    view->OnMouse({ViewMouse::LeftUp, 0, {1, 1}});
    view->OnMouse({ViewMouse::RightDown, MK_RIGHT, {1, 1}});
    ASSERT_EQ(operations(*owned).operationInputs.size(), 1u);
    EXPECT_EQ(operations(*owned).operationInputs[0].input, In::RightDown);
}

// Two views of one document pick each with its own tolerance, whatever the
// other handed on last: a line 3 mm from the pick is hit from the view at
// zoom 1 (8 pixels are 4 mm) and missed from the one at zoom 2 (2 mm).
TEST_F(FsView, TwoViewsPickWithTheirOwnTolerance)
{
    operations(*owned).operation = 33451;
    RecordingViewWindow otherWindow;
    CFsView zoomed(*owned, otherWindow);
    zoomed.OnInitialUpdate();
    zoomed.zoom = 2.0;
    ASSERT_EQ(zoomed.UpdateScrollSizes(), 1);
    CKRVLine line;
    line.start = {0, 3};
    line.end = {10, 3};

    struct Step {
        CFsView* from;
        ViewMouse kind;
        double tolerance;
        bool hit;
    };
    const Step steps[] = {
        {view.get(), ViewMouse::LeftUp, 4.0, true},    {&zoomed, ViewMouse::Move, 2.0, false},
        {view.get(), ViewMouse::RightDown, 4.0, true}, {&zoomed, ViewMouse::LeftUp, 2.0, false},
        {&zoomed, ViewMouse::RightDown, 2.0, false},   {view.get(), ViewMouse::Move, 4.0, true},
    };
    for (const Step& s : steps) {
        s.from->OnMouse({s.kind, 0, {5, 5}});
        ASSERT_FALSE(operations(*owned).operationInputs.empty());
        const double tolerance = operations(*owned).operationInputs.back().pickTolerance;
        EXPECT_DOUBLE_EQ(tolerance, s.tolerance) << int(s.kind);
        int32_t part;
        double d2;
        EXPECT_EQ(line.HitTest({5, 0}, tolerance, part, d2), s.hit ? 1 : 0) << int(s.kind);
    }
    EXPECT_EQ(operations(*owned).operationInputs.size(), std::size(steps));
}

// A sequence of wheel notches, middle-button drags and keys against the
// zoom, centre fractions and scroll positions worked out by hand. The
// wheel's zoom puts the point under the cursor at the window's centre as
// far as the scroll range allows, and leaves the last command alone.
TEST_F(FsView, WheelMiddleButtonAndKeys)
{
    Options().General.panZoomFactor = 2.0; // exact steps
    operations(*owned).operation = 33451;
    frame.lastCommand = 33451;
    window.screenOrigin = {1000, 500};
    struct Step {
        const char* what;
        std::function<void()> act;
        double zoom;
        double centerX, centerY;
        DcPoint scroll;
        uint32_t lastCommand;
    };
    const auto wheel = [&](int32_t delta, DcPoint client, uint32_t keys = 0) {
        return [=, this] {
            EXPECT_EQ(view->OnMouseWheel(
                          {delta, keys, {client.x + window.screenOrigin.x, client.y + 500}}),
                      1);
        };
    };
    const auto mouse = [&](ViewMouse kind, uint32_t keys, DcPoint p) {
        return [=, this] { view->OnMouse({kind, keys, p}); };
    };
    const auto key = [&](ViewKey k) { return [=, this] { view->OnKey({k, false}); }; };
    const Step steps[] = {
        // 300 / 400 across: 0.75 of 800 units less half the window is
        // 400, the end of the range; 150 / 300 down: 200 − 150.
        {"wheel in right", wheel(120, {300, 150}), 2, 0.75, 0.5, {400, 50}, 33451},
        // Logical 600 of 800 across; at zoom 1 nothing scrolls.
        {"wheel out", wheel(-120, {200, 150}), 1, 0.75, 0.5, {0, 0}, 33451},
        // Keys zoom about the window's centre and are the last command.
        {"page up", key(ViewKey::PageUp), 2, 0.5, 0.5, {200, 50}, ID_ZOOM_IN},
        {"page up", key(ViewKey::PageUp), 4, 0.5, 0.5, {600, 250}, ID_ZOOM_IN},
        {"page down", key(ViewKey::PageDown), 2, 0.5, 0.5, {200, 50}, ID_ZOOM_OUT},
        {"wheel in", wheel(120, {200, 150}), 4, 0.5, 0.5, {600, 250}, ID_ZOOM_OUT},
        // The drawing follows the mouse: right and up move the scroll
        // position left and down; never below 0.
        {"middle down",
         mouse(ViewMouse::MiddleDown, MK_MIDDLE, {100, 100}),
         4,
         0.5,
         0.5,
         {600, 250},
         ID_ZOOM_OUT},
        {"drag",
         mouse(ViewMouse::Move, MK_MIDDLE, {130, 90}),
         4,
         0.5,
         0.5,
         {570, 260},
         ID_ZOOM_OUT},
        {"drag far",
         mouse(ViewMouse::Move, MK_MIDDLE, {1000, 400}),
         4,
         0.5,
         0.5,
         {0, 0},
         ID_ZOOM_OUT},
        {"middle up", mouse(ViewMouse::MiddleUp, 0, {1000, 400}), 4, 0.5, 0.5, {0, 0}, ID_ZOOM_OUT},
        {"scroll right", key(ViewKey::Right), 4, 0.5, 0.5, {32, 0}, ID_ZOOM_OUT},
        {"scroll down", key(ViewKey::Down), 4, 0.5, 0.5, {32, 32}, ID_ZOOM_OUT},
        {"home", key(ViewKey::Home), 1, 0.5, 0.5, {0, 0}, ID_ZOOM_ALL},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_NEAR(view->zoom, s.zoom, 1e-12);
        EXPECT_NEAR(view->centerX, s.centerX, 1e-12);
        EXPECT_NEAR(view->centerY, s.centerY, 1e-12);
        EXPECT_EQ(window.scroll, s.scroll);
        EXPECT_EQ(frame.lastCommand, s.lastCommand);
    }
    // The pan moves never reached the operation, nor did the presses.
    EXPECT_TRUE(operations(*owned).operationInputs.empty());
    EXPECT_FALSE(window.panCursor);
}

// With Wheel 1 the wheel scrolls three lines a notch, Shift across; a
// backward notch of one line is a page (the scroll view's rule).
TEST_F(FsView, WheelScrollsWhenAsked)
{
    Options().General.wheelScrolls = 1;
    zoomTo(3.0); // total 1200 × 600: pages 120 × 60, lines 12 × 6, at (400, 150)
    ASSERT_EQ(window.line, (DcSize{12, 6}));
    EXPECT_EQ(view->OnMouseWheel({-120, 0, {}}), 1);
    EXPECT_EQ(window.scroll, (DcPoint{400, 168}));
    EXPECT_EQ(view->OnMouseWheel({120, MK_SHIFT, {}}), 1);
    EXPECT_EQ(window.scroll, (DcPoint{364, 168}));
    window.wheelLines = 1;
    EXPECT_EQ(view->OnMouseWheel({-120, 0, {}}), 1); // n = -1 … is a line forward
    EXPECT_EQ(window.scroll, (DcPoint{364, 174}));
    EXPECT_EQ(view->OnMouseWheel({120, 0, {}}), 1); // … and -1 back is a page
    EXPECT_EQ(window.scroll, (DcPoint{364, 114}));
    EXPECT_DOUBLE_EQ(view->zoom, 3.0);

    zoomTo(1.0); // no scrolling at all
    EXPECT_EQ(view->OnMouseWheel({-120, 0, {}}), 0);
}

// Zooming to a rectangle centres it and fits it; an empty rectangle (a
// click) changes nothing.
TEST_F(FsView, ZoomToRect)
{
    view->ZoomToRect({50, 25}, {100, 50});
    EXPECT_DOUBLE_EQ(view->zoom, 4.0);
    EXPECT_DOUBLE_EQ(view->centerX, 0.375);
    EXPECT_DOUBLE_EQ(view->centerY, 0.375);
    const size_t invalidations = window.invalidations.size();
    view->ZoomToRect({30, 30}, {30, 60});
    view->ZoomToRect({30, 30}, {80, 30});
    view->ZoomToRect({30, 30}, {30, 30});
    EXPECT_DOUBLE_EQ(view->zoom, 4.0);
    EXPECT_DOUBLE_EQ(view->centerX, 0.375);
    EXPECT_TRUE(std::isfinite(view->zoom));
    EXPECT_EQ(window.invalidations.size(), invalidations);
}

// The screen drawing outlines the sheet and draws the entities in place.
TEST_F(FsView, ScreenDrawingOutlinesTheSheet)
{
    auto l = std::make_unique<CKRVLine>();
    l->start = {10, 10};
    l->end = {60, 10};
    ASSERT_NE(owned->Root().AppendEntity(std::move(l), 1), 0);
    RecordingDC dc(window.screen);
    view->OnPrepareDC(dc);
    view->OnDraw(dc);
    ASSERT_FALSE(dc.records().empty());
    const DcRecord& outline = dc.records()[0];
    EXPECT_EQ(outline.kind, DcRecord::Kind::Polyline);
    EXPECT_EQ(outline.points,
              (std::vector<DcPoint>{{0, 50}, {399, 50}, {399, 249}, {0, 249}, {0, 50}}));
    bool lineDrawn = false;
    for (const DcRecord& r : dc.records())
        if (r.kind == DcRecord::Kind::Line && r.points[0] == DcPoint{20, 70} &&
            r.points[1] == DcPoint{120, 70})
            lineDrawn = true;
    EXPECT_TRUE(lineDrawn);
    EXPECT_EQ(view->wholeSheetVisible, 1);
}

// The select feedback reaches the window as one copy of the update
// rectangle (the clip box grown by one, within the window) and nothing
// else: the document and the feedback are drawn off the screen.
TEST_F(FsView, SelectFeedbackReachesTheWindowInOneCopy)
{
    operations(*owned).operation = 33451;
    zoomTo(2.0); // scrolled by (200, 50)
    struct Case {
        DcRect clip;   // device units
        DcRect copied; // device units
    };
    const Case cases[] = {
        {{40, 30, 120, 90}, {39, 29, 121, 91}},
        {{0, 0, 400, 300}, {0, 0, 400, 300}},
        {{0, 250, 60, 300}, {0, 249, 61, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clip.left << "," << c.clip.top);
        RecordingDC target(DeviceCaps::forPixels(400, 300));
        view->OnPrepareDC(target);
        const DcPoint a = target.deviceToLogical({c.clip.left, c.clip.top});
        const DcPoint b = target.deviceToLogical({c.clip.right, c.clip.bottom});
        (void)target.intersectClipRect(a.x, a.y, b.x, b.y);
        operations(*owned).feedbackDraws.clear();
        EXPECT_EQ(view->DrawSelectFeedback(target), 1);
        ASSERT_EQ(target.records().size(), 1u);
        const DcRecord& r = target.records()[0];
        EXPECT_EQ(r.kind, DcRecord::Kind::Blt);
        EXPECT_EQ(r.rasterOp, RasterOp::SrcCopy);
        EXPECT_EQ(r.points, (std::vector<DcPoint>{{c.copied.left, c.copied.top},
                                                  {c.copied.right, c.copied.bottom}}));
        EXPECT_EQ(r.sourcePoint, (DcPoint{0, 0}));
        ASSERT_EQ(operations(*owned).feedbackDraws.size(), 1u);
        EXPECT_NE(operations(*owned).feedbackDraws[0].dc, &target);
        // The update rectangle in mm, from the sheet's top-left at (0, 0)
        // logical, 4 units per mm.
        const DBox& mm = view->Feedback().updateMm;
        EXPECT_DOUBLE_EQ(mm.minX, (c.copied.left + 200) / 4.0);
        EXPECT_DOUBLE_EQ(mm.minY, (c.copied.top + 50) / 4.0);
        EXPECT_DOUBLE_EQ(mm.maxX, (c.copied.right + 200) / 4.0);
        EXPECT_DOUBLE_EQ(mm.maxY, (c.copied.bottom + 50) / 4.0);
    }
}
