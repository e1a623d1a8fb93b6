// The view's display transform, drawing, update hints and scroll sizes.
//
// The context is rebuilt by every drawing, update hint and scroll-size
// change; the conversions use it as last built. Conversions between device
// and logical units need no context: in the text mapping the two differ by
// the scroll position alone.
#include "document/fs_view.h"

#include <algorithm>
#include <climits>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "entities/rsvt.h"
#include "environment/option_values.h"
#include "platform/recording_dc.h"

namespace {

// A raster printer driver takes the page in bands of about this many bytes.
constexpr int64_t kBandBytes = 699'050;
constexpr int64_t kBandPixels = 5'592'400;

// Colour-table slots the printing swaps so that selected entities print in
// the ordinary colours.
constexpr int kSlotRasterIndex = 304;
constexpr int kSlotSelection = kEntrySelectionIndex;
constexpr int kSlotDefault = kEntryDefaultIndex;
constexpr int kSlotHighDefault = 308;
constexpr int kSheetOutlinePen = 16;

struct PrintColours {
    Color selection, deflt;
    PrintColours()
    {
        auto& table = Options().PenColorTable;
        selection = table[kSlotSelection];
        deflt = table[kSlotDefault];
    }
    void Substitute(int32_t vectorMode) const
    {
        auto& table = Options().PenColorTable;
        table[kSlotHighDefault] = table[kSlotDefault];
        table[kSlotSelection] = vectorMode ? table[kSlotDefault] : table[kSlotRasterIndex];
    }
    void Restore() const
    {
        auto& table = Options().PenColorTable;
        table[kSlotSelection] = selection;
        table[kSlotDefault] = deflt;
    }
};

} // namespace

ViewApp& viewApp()
{
    static ViewApp app;
    return app;
}

// ------------------------------------------------------------ recording window

void RecordingViewWindow::SetScrollSizes(DcSize t, DcSize p, DcSize l)
{
    total = t;
    page = p;
    line = l;
    ScrollTo(scroll);
}

DcPoint RecordingViewWindow::ScrollLimit() const
{
    return {total.cx > 0 ? std::max(0, total.cx - client.cx) : 0,
            total.cy > 0 ? std::max(0, total.cy - client.cy) : 0};
}

void RecordingViewWindow::ScrollTo(DcPoint position)
{
    const DcPoint limit = ScrollLimit();
    scroll = {std::clamp(position.x, 0, limit.x), std::clamp(position.y, 0, limit.y)};
}

void RecordingViewWindow::Invalidate(const DcRect* rect, bool erase)
{
    invalidations.push_back({rect ? std::optional<DcRect>(*rect) : std::nullopt, erase});
}

// ------------------------------------------------------------ helpers

int32_t PrintBandHeight(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t rowBytes = (int64_t{width} + 7) / 8;
    const int64_t area = (int64_t{width} * height) & ~int64_t{7};
    if (area <= kBandPixels)
        return height;
    // A page wider than kBandBytes bytes still prints, a row at a time.
    return static_cast<int32_t>(std::clamp<int64_t>(kBandBytes / rowBytes, 1, height));
}

void DrawRectOutline(DeviceContext& dc, const DcRect& r)
{
    const DcPoint points[5] = {{r.left, r.top},
                               {r.right, r.top},
                               {r.right, r.bottom},
                               {r.left, r.bottom},
                               {r.left, r.top}};
    (void)dc.polyline(points); // nothing to do when the device refuses
}

// ------------------------------------------------------------ the view

CFsView::CFsView(CFsDoc& doc, ViewWindow& window) : doc_(doc), window_(window)
{
    window_.SetScrollSizes({}, {}, {});
    doc_.AddView(this);
}

CFsView::~CFsView()
{
    doc_.RemoveView(this);
}

void CFsView::OnPrepareDC(DeviceContext& dc) const
{
    if (dc.isPrinting())
        return;
    const DcPoint scroll = window_.ScrollPosition();
    (void)dc.setMapMode(MapMode::Text);
    (void)dc.setViewportOrg(-scroll.x, -scroll.y);
}

double CFsView::BuildDrawContext(DeviceContext& dc, CKDrawContext& ctx)
{
    int32_t w = 0, h = 0;
    doc_.GetSheetSize(w, h);
    double s = 0;
    if (!dc.isPrinting()) {
        const DcSize client = window_.ClientSize();
        const DcPoint scroll = window_.ScrollPosition();
        if (virtualWidth == 0) {
            virtualWidth = client.cx;
            virtualHeight = client.cy;
        }
        if (w > 0 && h > 0)
            s = std::min(double(client.cx) / w, double(client.cy) / h) * zoom;
        const double ew = w * s, eh = h * s;
        ctx.page.left = TruncToInt((virtualWidth - ew) * 0.5);
        ctx.page.right = TruncToInt(ctx.page.left + ew) - 1;
        ctx.page.top = TruncToInt((virtualHeight - eh) * 0.5);
        ctx.page.bottom = TruncToInt(ctx.page.top + eh) - 1;
        screenResX = dc.deviceCaps(DeviceCap::LogPixelsX);
        screenResY = dc.deviceCaps(DeviceCap::LogPixelsY);
        drawView_.clientRect = {scroll.x, scroll.y, scroll.x + client.cx, scroll.y + client.cy};
        ctx.view = &drawView_;
    } else {
        // Pens print as wide as on the screen: whole printer pixels per
        // screen pixel. A view that never drew on the screen asks the
        // screen itself.
        const DeviceCaps screen = window_.ScreenCaps();
        const int32_t sx = screenResX > 0 ? screenResX : std::max(1, screen.logPixelsX);
        const int32_t sy = screenResY > 0 ? screenResY : std::max(1, screen.logPixelsY);
        const double dpiRatio = window_.WindowDpi() / 96.0;
        ctx.printerRatio = double(dc.deviceCaps(DeviceCap::LogPixelsX) / sx) * dpiRatio;
        printerRatioY = double(dc.deviceCaps(DeviceCap::LogPixelsY) / sy) * dpiRatio;

        const int32_t horzRes = dc.deviceCaps(DeviceCap::HorzRes);
        const int32_t vertRes = dc.deviceCaps(DeviceCap::VertRes);
        const int32_t horzMm = dc.deviceCaps(DeviceCap::HorzSize);
        const int32_t vertMm = dc.deviceCaps(DeviceCap::VertSize);
        double px = horzMm > 0 ? double(horzRes) / horzMm : 0;
        double py = vertMm > 0 ? double(vertRes) / vertMm : 0;
        const int32_t mL = TruncToInt(px * doc_.margins[0]);
        const int32_t mR = TruncToInt(px * doc_.margins[2]);
        const int32_t mT = TruncToInt(py * doc_.margins[1]);
        const int32_t mB = TruncToInt(py * doc_.margins[3]);
        if (!viewApp().actualSize && w > 0 && h > 0) {
            px = double(horzRes - mR - mL) / w;
            py = double(vertRes - mB - mT) / h;
        }
        s = std::min(px, py);
        const int32_t left0 = std::max(0, mL - dc.deviceCaps(DeviceCap::PhysicalOffsetX));
        const int32_t top0 = std::max(0, mT - dc.deviceCaps(DeviceCap::PhysicalOffsetY));
        ctx.page.left = TruncToInt(s * printOffsetX + left0);
        ctx.page.top = TruncToInt(s * printOffsetY + top0);
        ctx.page.right = TruncToInt(w * s + ctx.page.left);
        ctx.page.bottom = TruncToInt(h * s + ctx.page.top);
        // Nothing is culled on paper, and curves clip to the page; fills
        // take their regions through the view as on the screen.
        constexpr double kEverywhere = 1e30;
        printView_.clientRect = dc.deviceBounds();
        printView_.fullRedraw = 0;
        printView_.visibleSheet = {-kEverywhere, -kEverywhere, kEverywhere, kEverywhere};
        ctx.view = &printView_;
    }
    ctx.dc = &dc;
    ctx.scaleX = s;
    ctx.scaleY = s;
    imagePixelsPerDeviceX = s > 0 ? doc_.pixelsPerMmX / s : 0;
    imagePixelsPerDeviceY = s > 0 ? doc_.pixelsPerMmY / s : 0;
    return imagePixelsPerDeviceX;
}

// ------------------------------------------------------------ conversions

void CFsView::LogicalToDevice(DcPoint p, DcPoint& out) const
{
    const DcPoint scroll = window_.ScrollPosition();
    out = {p.x - scroll.x, p.y - scroll.y};
}

void CFsView::DeviceToLogical(DcPoint p, DcPoint& out) const
{
    const DcPoint scroll = window_.ScrollPosition();
    out = {p.x + scroll.x, p.y + scroll.y};
}

void CFsView::DrawingToDevice(tagDVT2D p, DcPoint& out) const
{
    LogicalToDevice(ctx_.ToDevice(p), out);
}

void CFsView::DeviceToDrawing(DcPoint p, tagDVT2D& out) const
{
    DcPoint l;
    DeviceToLogical(p, l);
    out.x = ctx_.scaleX > 0 ? (l.x - ctx_.page.left) / ctx_.scaleX : 0;
    out.y = ctx_.scaleY > 0 ? (l.y - ctx_.page.top) / ctx_.scaleY : 0;
}

void CFsView::DeviceToImagePixels(DcPoint p, double& x, double& y) const
{
    DcPoint l;
    DeviceToLogical(p, l);
    x = double(l.x - ctx_.page.left) * imagePixelsPerDeviceX;
    y = double(l.y - ctx_.page.top) * imagePixelsPerDeviceY;
}

void CFsView::DrawingRectToDevice(double x0, double y0, double x1, double y1, DcRect& out) const
{
    DcPoint a, b;
    DrawingToDevice({x0, y0}, a);
    DrawingToDevice({x1, y1}, b);
    out = {a.x, a.y, b.x, b.y};
}

int CFsView::GetVisibleArea(const CKDrawContext& ctx, double& x0, double& y0, double& x1,
                            double& y1)
{
    const DcSize client = window_.ClientSize();
    const DcPoint scroll = window_.ScrollPosition();
    const DcRect& sheet = ctx.page;
    DcRect v{std::max(scroll.x, sheet.left), std::max(scroll.y, sheet.top),
             std::min(scroll.x + client.cx, sheet.right),
             std::min(scroll.y + client.cy, sheet.bottom)};
    if (v.isEmpty())
        v = {}; // as an empty intersection comes back from the system
    x0 = ctx.scaleX > 0 ? (v.left - sheet.left) / ctx.scaleX : 0;
    y0 = ctx.scaleY > 0 ? (v.top - sheet.top) / ctx.scaleY : 0;
    x1 = ctx.scaleX > 0 ? (v.right - sheet.left) / ctx.scaleX : 0;
    y1 = ctx.scaleY > 0 ? (v.bottom - sheet.top) / ctx.scaleY : 0;
    const int whole =
        client.cx >= sheet.right - sheet.left && client.cy >= sheet.bottom - sheet.top ? 1 : 0;
    wholeSheetVisible = whole;
    visible[0] = x0;
    visible[1] = y0;
    visible[2] = x1;
    visible[3] = y1;
    drawView_.fullRedraw = whole;
    // Entities are culled by their geometric boxes, but a stroke reaches
    // half its pen beyond its box: the area they are tested against grows
    // by half the widest pen and a unit for rounding on each side.
    int32_t widest = 1;
    for (int32_t c = 0; c < 16; ++c)
        widest = std::max(widest, PenWidthOfClass(c, ctx.scaleX));
    const double mx = ctx.scaleX > 0 ? (widest / 2 + 2) / ctx.scaleX : 0;
    const double my = ctx.scaleY > 0 ? (widest / 2 + 2) / ctx.scaleY : 0;
    drawView_.visibleSheet = {x0 - mx, y0 - my, x1 + mx, y1 + my};
    return whole;
}

// ------------------------------------------------------------ scroll sizes

int CFsView::UpdateScrollSizes()
{
    RecordingDC screen(window_.ScreenCaps());
    OnPrepareDC(screen);
    (void)BuildDrawContext(screen, ctx_); // only the scale is read here
    ctx_.dc = nullptr;
    const DcSize client = window_.ClientSize();
    int32_t w = 0, h = 0;
    doc_.GetSheetSize(w, h);
    const double d = w * ctx_.scaleX, e = h * ctx_.scaleY;
    if (!(d >= 2) || !(e >= 2))
        return 0;
    if (d > 2147483647.0 || e > 2147483647.0) {
        window_.ShowStopMessage(kMessageCannotZoomFurther, kCannotZoomFurther);
        return 0;
    }
    DcPoint position;
    DcSize total;
    if (d > client.cx) {
        position.x = TruncToInt(d * centerX - client.cx * 0.5);
        total.cx = TruncToInt(d);
        virtualWidth = d;
    } else {
        virtualWidth = client.cx;
    }
    if (e > client.cy) {
        position.y = TruncToInt(e * centerY - client.cy * 0.5);
        total.cy = TruncToInt(e);
        virtualHeight = e;
    } else {
        virtualHeight = client.cy;
    }
    // The scroll view's default sizes: a tenth of the total per page, a
    // tenth of a page per line.
    const DcSize page{total.cx / 10, total.cy / 10};
    window_.SetScrollSizes(total, page, {page.cx / 10, page.cy / 10});
    window_.ScrollTo(position);
    // The sheet moved within the new virtual area: the conversions that
    // run before the next paint must see it there.
    OnPrepareDC(screen);
    (void)BuildDrawContext(screen, ctx_);
    ctx_.dc = nullptr;
    return 1;
}

// ------------------------------------------------------------ update hints

void CFsView::OnUpdate(int hint, const DBox* box, const CKRsVt* entity)
{
    const auto invalidateBox = [&](const DBox& b, int32_t grow) {
        // An empty box (nothing selected, no grips) covers no pixel.
        if (b.minX > b.maxX || b.minY > b.maxY)
            return;
        RecordingDC client(window_.ScreenCaps());
        OnPrepareDC(client);
        (void)BuildDrawContext(client, ctx_);
        ctx_.dc = nullptr;
        const DcPoint origin = client.viewportOrg();
        DcRect r{ctx_.page.left + TruncToInt(ctx_.scaleX * b.minX + 0.5),
                 ctx_.page.top + TruncToInt(ctx_.scaleY * b.minY + 0.5),
                 ctx_.page.left + TruncToInt(ctx_.scaleX * b.maxX + 0.5),
                 ctx_.page.top + TruncToInt(ctx_.scaleY * b.maxY + 0.5)};
        r = DcRect{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y}
                .inflated(grow, grow);
        window_.Invalidate(&r, true);
    };
    const int32_t lineWidth = Options().MparamDrawSettings.widthClass;
    if (!box && !entity) {
        window_.Invalidate(nullptr, true);
    } else if ((hint & HINT_BOX) && box) {
        invalidateBox(*box, lineWidth + 1);
    } else if ((hint & HINT_ENTITY) && !(hint & HINT_BOX) && entity) {
        DBox b = DBox::Empty();
        (void)entity->GetBoundingBox(b); // an empty box invalidates nothing visible
        invalidateBox(b, lineWidth + 2);
    } else {
        window_.Invalidate(nullptr, true);
    }
    if (hint & HINT_PAINT_NOW)
        window_.UpdateNow();
}

void CFsView::OnInitialUpdate()
{
    (void)UpdateScrollSizes(); // a refusal leaves the sizes as they were
    zoom = 1.0;
    centerX = 0.5;
    centerY = 0.5;
    (void)UpdateScrollSizes();
    documentFrame().UpdateAllViews(doc_, 0, nullptr);
}

// ------------------------------------------------------------ drawing

void CFsView::OnDraw(DeviceContext& dc)
{
    if (viewApp().drawing)
        return;
    (void)BuildDrawContext(dc, ctx_);
    if (!viewApp().previewOpen && dc.isPrinting() &&
        dc.deviceCaps(DeviceCap::Technology) == Technology::RasterPrinter &&
        Options().General.standardPrinting == 0)
        printInBands(dc);
    else
        drawDirect(dc);
}

void CFsView::drawDirect(DeviceContext& dc)
{
    viewApp().drawing = true;
    (void)BuildDrawContext(dc, ctx_);
    const PrintColours colours;
    if (dc.isPrinting()) {
        colours.Substitute(doc_.vectorMode);
    } else {
        const Pen previous =
            dc.selectPen(Pen::solid(Options().PenColorTable[size_t(kSheetOutlinePen)]));
        DrawRectOutline(dc, ctx_.page);
        (void)dc.selectPen(previous);
    }
    double x0, y0, x1, y1;
    (void)GetVisibleArea(ctx_, x0, y0, x1, y1); // kept in the view
    doc_.Draw(ctx_);
    colours.Restore();
    viewApp().drawing = false;
}

void CFsView::printInBands(DeviceContext& dc)
{
    ctx_.rasterBand = 1;
    ctx_.vectorPass = 0;
    DcRect clip;
    (void)dc.clipBox(clip); // an empty box makes no band
    const int32_t w = clip.width(), h = clip.height();
    const int32_t band = PrintBandHeight(w, h);
    std::unique_ptr<DeviceContext> memory = band > 0 ? dc.createCompatible(w, band) : nullptr;
    if (!memory) {
        ctx_.rasterBand = 0;
        drawDirect(dc);
        return;
    }
    viewApp().drawing = true;
    memory->setPrinting(true);
    OnPrepareDC(*memory);
    const Brush background = Brush::solid(Options().PenColorTable[kEntryBackground]);
    const DcRect bandRect{0, 0, w, band};
    (void)memory->fillRect(bandRect, background);
    ctx_.dc = memory.get();
    const PrintColours colours;
    colours.Substitute(doc_.vectorMode);
    for (int32_t y = 0; y < h; y += band) {
        const int32_t rows = y + band <= h ? band : h - y;
        ctx_.bandOffset = y;
        double x0, y0, x1, y1;
        (void)GetVisibleArea(ctx_, x0, y0, x1, y1);
        doc_.Draw(ctx_);
        (void)dc.bitBlt(clip.left, clip.top + y, w, rows, memory.get(), 0, 0, RasterOp::SrcCopy);
        (void)memory->fillRect(bandRect, background);
    }
    ctx_.bandOffset = 0;
    ctx_.dc = &dc;
    memory.reset();
    colours.Restore();
    viewApp().drawing = false;

    ctx_.vectorPass = 1;
    drawDirect(dc);
    ctx_.rasterBand = 0;
    ctx_.vectorPass = 0;
    viewApp().previewOpen = false;
}

// The select feedback redraw. The document image of the client area is
// kept in a bitmap of the client size between redraws (made again only
// when the size changes); each redraw paints the document into it inside
// the update rectangle, copies that part into a second bitmap, lets the
// operation draw its grips or rubber band there and transfers the result
// to the window in one copy, so the window never shows the document
// without its feedback. Logical units are those of the window throughout:
// the cached bitmap is prepared as the window is, the second one maps the
// update rectangle's top-left to its origin.
int CFsView::DrawSelectFeedback(DeviceContext& dc)
{
    DcRect clip;
    (void)dc.clipBox(clip);
    if (clip.isEmpty())
        return 1;

    (void)BuildDrawContext(dc, ctx_);
    const DcSize clientSize = window_.ClientSize();
    FeedbackBuffer& fb = feedback_;
    const DcPoint c0 = dc.deviceToLogical({0, 0});
    const DcPoint c1 = dc.deviceToLogical({clientSize.cx, clientSize.cy});
    fb.client = DcRect{c0.x, c0.y, c1.x, c1.y}.normalized();
    // Grown by 1 for what lies on the clip box's edge; a side beyond the
    // client area would read outside the bitmap.
    fb.update = clip.inflated(1, 1).intersected(fb.client);
    const auto toMm = [this](const DcRect& r) {
        const double sx = ctx_.scaleX > 0 ? ctx_.scaleX : 1, sy = ctx_.scaleY > 0 ? ctx_.scaleY : 1;
        return DBox{(r.left - ctx_.page.left) / sx, (r.top - ctx_.page.top) / sy,
                    (r.right - ctx_.page.left) / sx, (r.bottom - ctx_.page.top) / sy};
    };
    fb.clientMm = toMm(fb.client);
    fb.updateMm = toMm(fb.update);
    fb.limitsMm = toMm({-32000, -32000, 32000, 32000});
    const DcRect& u = fb.update;
    if (u.isEmpty())
        return 1; // the clip box lies outside the window
    const Pen targetPen = dc.selectPen(Pen::black());

    if (fb.bitmapSize != clientSize || !fb.bitmap) {
        fb.bitmap = dc.createCompatible(clientSize.cx, clientSize.cy);
        fb.bitmapSize = fb.bitmap ? clientSize : DcSize{};
    }
    std::unique_ptr<DeviceContext> feedback =
        fb.bitmap ? dc.createCompatible(u.width(), u.height()) : nullptr;
    if (!feedback) {
        // Without the bitmaps the same is drawn on the window itself.
        paintFeedbackImage(dc, u);
        drawOperationFeedback(dc);
        (void)dc.selectPen(targetPen);
        return 1;
    }

    DeviceContext& image = *fb.bitmap;
    OnPrepareDC(image);
    paintFeedbackImage(image, u);
    ctx_.dc = &dc;

    // The update rectangle's image with the feedback over it.
    (void)feedback->setViewportOrg(-u.left, -u.top);
    (void)feedback->bitBlt(u.left, u.top, u.width(), u.height(), &image, u.left, u.top,
                           RasterOp::SrcCopy);
    drawOperationFeedback(*feedback);
    (void)feedback->setMapMode(MapMode::Text);
    (void)feedback->setWindowOrg(0, 0);
    (void)feedback->setViewportOrg(0, 0);
    (void)dc.bitBlt(u.left, u.top, u.width(), u.height(), feedback.get(), 0, 0, RasterOp::SrcCopy);
    (void)dc.selectPen(targetPen);
    return 1;
}

void CFsView::paintFeedbackImage(DeviceContext& dc, const DcRect& u)
{
    const int state = dc.saveState(); // the cached bitmap outlives this state
    (void)dc.setBrushOrigin({((u.left % 8) + 8) % 8, ((u.top % 8) + 8) % 8});
    (void)dc.intersectClipRect(u.left, u.top, u.right, u.bottom);
    (void)dc.fillRect(u, Brush::solid(Options().PenColorTable[kEntryBackground]));
    (void)dc.setBkMode(BkMode::Transparent);
    (void)dc.setBkColor(Options().PenColorTable[kEntryBackground]);
    (void)dc.selectFont(LogFont::systemFixed());
    (void)dc.selectPen(Pen::black());
    ctx_.dc = &dc; // left there: the operation's feedback follows
    DrawRectOutline(dc, ctx_.page);
    double x0, y0, x1, y1;
    (void)GetVisibleArea(ctx_, x0, y0, x1, y1); // kept in the view
    doc_.Draw(ctx_);
    (void)dc.restoreState(state);
}

void CFsView::drawOperationFeedback(DeviceContext& dc)
{
    const uint32_t op = doc_.Operations().CurrentOperation();
    if (op != CMD_SELECT && op != ID_SELECT_OBJECT && op != CMD_SELECT_DIMENSIONS)
        return;
    DeviceContext* const previousDc = ctx_.dc;
    const int32_t previousPass = ctx_.drawPass;
    ctx_.dc = &dc;
    ctx_.drawPass = 3;
    doc_.Operations().DrawOperationFeedback(ctx_);
    ctx_.drawPass = previousPass;
    ctx_.dc = previousDc;
}
