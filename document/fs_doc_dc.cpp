// Drawing the document into contexts that are not its view's window: the
// drag feedback of the tracker and the move, copy and rotate operations,
// a file dialog's preview of a whole drawing, and a layer's thumbnail.
// Each borrows the first view's context and draws raster through the
// image-layer display and entities through the root group. While the
// Alt+Space switch is on, the feedback drawing goes through the drawing
// transform record: raster runs move by its device origins, entities by
// its millimetre origins, both scaled and turned by it and mixed with its
// raster operation, so that drawing twice leaves the view as it was.
#include <algorithm>

#include "document/drawing_transform.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "raster/edit/img_display.h"

namespace {

// The feedback colour of dragged entities.
constexpr Color kFeedbackColor = 0xff4080;

// Shows layer `index` alone in the interpreter and draws its part inside
// the context's clip box in its own colour.
void drawLayerAlone(CFsDoc& doc, const CKDrawContext& ctx, int32_t index)
{
    (void)doc.ShowOnlyEngineLayer(index); // other documents' images too; failing, nothing shows
    RasterDrawContext raster;
    raster.dc = ctx.dc;
    raster.sheet = ctx.page;
    raster.pixelsPerDeviceX = ctx.scaleX > 0 ? doc.pixelsPerMmX / ctx.scaleX : 1;
    raster.pixelsPerDeviceY = ctx.scaleY > 0 ? doc.pixelsPerMmY / ctx.scaleY : 1;
    ImgLayerView view = ViewOf(doc.Layer(index));
    view.visible = true;
    (void)DrawLayerVisiblePart(&view, raster, -1); // nothing recorded: no runs to lose
}

// The record as the entity drawing's ghost: O + rotate(s·(P − B), a).
void ghostFromRecord(const DrawingTransform& record, GhostDrawStateRecord& ghost)
{
    ghost.active = 1;
    ghost.base = record.oldOrigin;
    ghost.target = record.newOrigin;
    ghost.scale = record.scaleX;
    ghost.scaleY = record.scaleY;
    ghost.angle = record.angle;
    ghost.rop2 = static_cast<int32_t>(record.rop);
    ghost.baseDevice[0] = record.oldOriginDevice.x;
    ghost.baseDevice[1] = record.oldOriginDevice.y;
    ghost.targetDevice[0] = record.newOriginDevice.x;
    ghost.targetDevice[1] = record.newOriginDevice.y;
}

// The record as the raster display's ghost, in device units.
RasterGhostTransform rasterGhostFromRecord(const DrawingTransform& record)
{
    RasterGhostTransform t;
    t.originX = record.oldOriginDevice.x;
    t.originY = record.oldOriginDevice.y;
    t.translationX = record.newOriginDevice.x;
    t.translationY = record.newOriginDevice.y;
    t.scaleX = record.scaleX;
    t.scaleY = record.scaleY;
    t.angle = record.angle;
    t.rop = record.rop;
    return t;
}

void showOnlyActive(CFsDoc& doc)
{
    (void)doc.ShowOnlyEngineLayer(doc.activeLayer); // the view shows it again when it cannot
}

// Pen, brush, background, text colour and font of the feedback drawing.
void selectDrawingTools(CKDrawContext& ctx)
{
    DeviceContext& dc = *ctx.dc;
    const Color drawing = DefaultPenColor();
    const Color background = Options().PenColorTable[kEntryBackground];
    ResetPenState(ctx, drawing);
    SelectPenColor(ctx, drawing);
    (void)dc.selectBrush(Brush::solid(background));
    (void)dc.setBkColor(background);
    (void)dc.setBkMode(BkMode::Transparent);
    (void)dc.setTextColor(drawing);
    (void)dc.setTextAlign(TextAlign::Baseline);
    (void)dc.selectFont(LogFont::system());
}

void copyLayerFlags(CFsDoc& doc, CKDrawContext& ctx, int32_t onlyLayer)
{
    const int32_t inUse = std::min(doc.layerCount, IMG_LAYER_COUNT);
    ctx.layerVisible.assign(static_cast<size_t>(inUse), 0);
    ctx.rasterPresent = 0;
    for (int32_t i = 0; i < inUse; ++i) {
        ctx.layerVisible[static_cast<size_t>(i)] =
            onlyLayer >= 0 ? (i == onlyLayer ? 1 : 0) : (doc.Layer(i).visible & 1);
        if (!doc.Layer(i).blank)
            ctx.rasterPresent = 1;
    }
    ctx.activeLayer = static_cast<uint32_t>(std::max(doc.activeLayer, 0));
}

// The sheet fitted into `rect` as the preview and the thumbnail place it;
// false when there is nothing to fit.
bool fitSheet(CFsDoc& doc, CFsView& view, DeviceContext& dc, const DcRect& rect, CKDrawContext& ctx)
{
    DcPoint a = dc.deviceToLogical({rect.left + 2, rect.top + 2});
    DcPoint b = dc.deviceToLogical({rect.right - 2, rect.bottom - 2});
    const double rw = b.x - a.x, rh = b.y - a.y;
    if (view.virtualWidth == 0) {
        view.virtualWidth = rw;
        view.virtualHeight = rh;
    }
    int32_t sw = 0, sh = 0;
    doc.GetSheetSize(sw, sh);
    if (sw <= 0 || sh <= 0 || rw <= 0 || rh <= 0)
        return false;
    const double k = std::min(rw / sw, rh / sh) * view.zoom;
    ctx.page.left = 7 + TruncToInt((rw - sw * k) / 2);
    ctx.page.top = 7 + TruncToInt((rh - sh * k) / 2);
    ctx.page.right = TruncToInt(ctx.page.left + sw * k);
    ctx.page.bottom = TruncToInt(ctx.page.top + sh * k);
    ctx.scaleX = k;
    ctx.scaleY = k;
    ctx.dc = &dc;
    return true;
}

} // namespace

void CFsDoc::AddView(CFsView* view)
{
    views_.push_back(view);
}

void CFsDoc::RemoveView(CFsView* view)
{
    std::erase(views_, view);
}

void CFsDoc::DrawOnDC(DeviceContext& dc)
{
    if (views_.empty() || !HasLayerTable())
        return;
    CKDrawContext ctx;
    CFsView& view = *views_.front();
    (void)view.BuildDrawContext(dc, ctx);
    double x0, y0, x1, y1;
    (void)view.GetVisibleArea(ctx, x0, y0, x1, y1); // what the culling reads
    ctx.drawPass = 1;
    ctx.vectorMode = 1;
    const bool transformed = AltSpaceSwitch != 0;
    if (transformed)
        ghostFromRecord(drawingTransform(), ctx.GhostDrawState);
    const int saved = dc.saveState();
    if (activeLayer >= 0 && activeLayer < std::min(layerCount, IMG_LAYER_COUNT)) {
        RasterDisplayState& display = rasterDisplayState();
        const uint8_t savedMode = display.rasterGhostMode;
        const RasterGhostTransform savedGhost = display.ghost;
        if (transformed) {
            display.rasterGhostMode = 1;
            display.ghost = rasterGhostFromRecord(drawingTransform());
        }
        drawLayerAlone(*this, ctx, activeLayer);
        display.rasterGhostMode = savedMode;
        display.ghost = savedGhost;
    }
    selectDrawingTools(ctx);
    copyLayerFlags(*this, ctx, -1);
    // Dragged entities show in the feedback colour, whatever their own.
    if (ctx.PenState.color != kFeedbackColor) {
        (void)dc.setTextColor(kFeedbackColor);
        SelectPenColor(ctx, kFeedbackColor);
    }
    ctx.externalPen = 1;
    (void)root_.Draw(ctx);
    (void)dc.restoreState(saved);
}

void CFsDoc::DrawPreview(DeviceContext& dc, const DcRect& rect)
{
    if (views_.empty() || !HasLayerTable())
        return;
    CFsView& view = *views_.front();
    view.zoom = 1.0;
    view.centerX = 0.5;
    view.centerY = 0.5;
    view.preview = 1;
    CKDrawContext ctx;
    if (!fitSheet(*this, view, dc, rect, ctx))
        return;
    const int saved = dc.saveState();
    const int32_t inUse = std::min(layerCount, IMG_LAYER_COUNT);
    for (int32_t i = 0; i < inUse; ++i)
        if (!Layer(i).blank)
            drawLayerAlone(*this, ctx, i);
    showOnlyActive(*this);
    (void)dc.intersectClipRect(ctx.page.left, ctx.page.top, ctx.page.right, ctx.page.bottom);
    ctx.drawPass = 0;
    // The preview document stays in raster mode: every entity in one colour.
    vectorMode = 0;
    ctx.vectorMode = 0;
    copyLayerFlags(*this, ctx, -1);
    ResetPenState(ctx, DefaultPenColor());
    SelectPenColor(ctx, DefaultPenColor());
    (void)root_.Draw(ctx);
    (void)dc.restoreState(saved);
}

void CFsDoc::DrawThumbnail(DeviceContext& dc, const DcRect& rect, int32_t layer)
{
    if (views_.empty() || !HasLayerTable() || layer < 0 ||
        layer >= std::min(layerCount, IMG_LAYER_COUNT))
        return;
    CFsView& view = *views_.front();
    const double zoom = view.zoom, cx = view.centerX, cy = view.centerY;
    view.zoom = 1.0;
    view.centerX = 0.5;
    view.centerY = 0.5;
    view.preview = 1;
    CKDrawContext ctx;
    if (fitSheet(*this, view, dc, rect, ctx)) {
        const int saved = dc.saveState();
        if (!Layer(layer).blank) {
            drawLayerAlone(*this, ctx, layer);
            showOnlyActive(*this);
        }
        selectDrawingTools(ctx);
        (void)dc.intersectClipRect(ctx.page.left, ctx.page.top, ctx.page.right, ctx.page.bottom);
        copyLayerFlags(*this, ctx, layer);
        ctx.vectorMode = 1;
        ctx.drawPass = 0;
        (void)root_.Draw(ctx);
        ctx.drawPass = 2;
        (void)root_.Draw(ctx);
        (void)dc.restoreState(saved);
    }
    view.zoom = zoom;
    view.centerX = cx;
    view.centerY = cy;
}
