// Interpreter state and raster layers: the commands that set or report the
// module state and the layer table, create and close the current image,
// and show it.
//
//   REDIT_SET_CUR_RAST_LAYER, REDIT_SET_LAYER_VISIBLE, REDIT_SET_COLOR_BY_LAYER,
//   REDIT_SET_INSERT_BY_LAYER, REDIT_LAYER_STATUS, REDIT_LAYER_ZOOM, REDIT_ZOOM,
//   REDIT_STATUS, REDIT_FUNCTION, REDIT_COLOR, REDIT_GET_DEFAULTS,
//   REDIT_SET_DEFAULTS, REDIT_RESET_DPI, REDIT_CREATE, REDIT_CLOSE,
//   REDIT_BOUNDS, REDIT_REDRAW, REDIT_HIGHLIGHT_REDRAW, REDIT_FOREGROUND_REDRAW,
//   REDIT_LAYER, REDIT_RELEASE, and the commands without effect
//   (REDIT_CANVAS, REDIT_REPLACE, REDIT_ROTATE_ALL);
//   reditMakeDeferredImage, reditRunsOnDeferredImage.
//
// A deferred create (a document's blank layers, 254 of them per document)
// only notes the size: a zeroed tile directory, its undo array and three
// work images per layer would cost seconds and gigabytes at large sheet
// sizes, though most blank layers are never drawn on.
//
// A layer switch finds (or creates) the new layer's record before it lets
// go of anything, so a table that cannot grow leaves the current layer as
// it was, work images included, and reports REDIT_E_MEMORY.
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool selectionOpen()
{
    const RasterEditState& st = reditState();
    return st.picking && st.pickCount > 0;
}

bool allPickPending()
{
    const RasterEditState& st = reditState();
    return st.lastPick == REDIT_ALL && !st.unpicked;
}

// Black-pixel bounds of an image, zeros for none. The pixels' own box, not
// that of their tiles: redraw boxes, the fixed corner of a scaling and the
// centre of every transform about the selection are taken from it.
gExtents imageBounds(TPicture* image)
{
    gExtents e{};
    if (!image)
        return e;
    (void)rastPackWhiteImage(image); // packing only saves memory
    (void)rastPackBlackImage(image);
    uint32_t x0, y0, x1, y1;
    if (!TPicturePixelBounds(image, &x0, &y0, &x1, &y1))
        return e;
    return {double(x0), double(y0), double(x1), double(y1)};
}

bool extentsEmpty(const gExtents& e)
{
    return e.xmin == 0 && e.ymin == 0 && e.xmax == 0 && e.ymax == 0;
}

gExtents extentsUnion(const gExtents& a, const gExtents& b)
{
    if (extentsEmpty(a))
        return b;
    if (extentsEmpty(b))
        return a;
    return {std::min(a.xmin, b.xmin), std::min(a.ymin, b.ymin), std::max(a.xmax, b.xmax),
            std::max(a.ymax, b.ymax)};
}

} // namespace

int32_t reditCmdSetCurRastLayer(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const int32_t n = static_cast<reditCurRastLayer*>(handle)->layer;
    RasterLayerRecord* rec = reditFindOrCreateLayer(n);
    if (!rec)
        return REDIT_E_MEMORY;
    if (RasterLayerRecord* old = st.curLayerRec) {
        // The work images go; a selection still open goes home first.
        if (const int32_t kept = reditKeepPicked(); kept != REDIT_OK)
            return kept;
        reditStoreCurrentImage();
        old->gc = st.gc;
        old->gcSpare = st.gcSpare;
        old->rowDpi = st.defaultRowDpi;
        old->columnDpi = st.defaultColumnDpi;
        reditFreeWorkImages();
    }
    st.curLayerRec = rec;
    st.curLayer = n;
    st.gc = rec->gc;
    st.gcSpare = rec->gcSpare;
    st.wholeImage = false;
    st.curImage = rec->image;
    st.formatExtension = rec->formatExtension;
    if (st.curImage && !reditMakeWorkImages())
        return RasterEdit(REDIT_RELEASE, nullptr);
    if (rec->rowDpi != 0) {
        st.defaultRowDpi = rec->rowDpi;
        st.defaultColumnDpi = rec->columnDpi;
    }
    st.fgColor = rec->color;
    st.hlColor = rec->hiliteColor;
    reditAnnounceColor(st.fgColor);
    (void)reditRestoreLayerZoom(n); // the record exists
    return REDIT_OK;
}

int32_t reditCmdSetLayerVisible(int32_t, void* handle)
{
    const auto* h = static_cast<reditLayerVisible*>(handle);
    if (RasterLayerRecord* rec = reditFindLayer(h->layer))
        rec->visible = h->value;
    return REDIT_OK;
}

int32_t reditCmdSetColorByLayer(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditLayerColor*>(handle);
    RasterLayerRecord* rec = reditFindLayer(h->layer);
    if (!rec)
        return REDIT_OK;
    rec->color = h->colorValue;
    rec->hiliteColor = h->hiliteValue;
    if (rec == st.curLayerRec) {
        st.fgColor = h->colorValue;
        st.hlColor = h->hiliteValue;
        reditAnnounceColor(st.fgColor);
    }
    return REDIT_OK;
}

int32_t reditCmdSetInsertByLayer(int32_t, void* handle)
{
    const auto* h = static_cast<reditLayerInsert*>(handle);
    if (RasterLayerRecord* rec = reditFindLayer(h->layer)) {
        rec->insertOrigin = h->origin;
        rec->inchesPerUserUnit = h->units;
    }
    return REDIT_OK;
}

int32_t reditCmdLayerStatus(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    auto* h = static_cast<reditLayerStatus*>(handle);
    if (st.layerCount == 0)
        return 0;
    auto imageOf = [&st](int32_t n, const RasterLayerRecord* rec) {
        return n == st.curLayer && rec == st.curLayerRec ? st.curImage : rec->image;
    };
    // Only the layers with records can hold an image; asking makes none.
    int32_t found = -1;
    for (int32_t i = reditFirstLayerEntryFrom(std::max(h->layernum, 0)); i < st.layerEntries; ++i) {
        const auto [n, rec] = st.layers[i];
        if (imageOf(n, rec) || rec->deferred.pending) {
            found = n;
            break;
        }
    }
    if (found < 0) {
        if (!st.curLayerRec || (!st.curImage && !st.curLayerRec->deferred.pending))
            return 0;
        found = st.curLayer;
    }
    const RasterLayerRecord* rec = reditFindLayer(found);
    const TPicture* image = imageOf(found, rec);
    h->layernum = found;
    if (image) {
        h->imageWidth = rastGetImageWidth(image);
        h->imageHeight = rastGetImageHeight(image);
        h->imageRowDpi = rastGetImageRowDPI(image);
        h->imageColumnDpi = rastGetImageColumnDPI(image);
    } else {
        const ReditDeferredBlank& blank = rec->deferred;
        h->imageWidth = blank.columns;
        h->imageHeight = blank.rows;
        h->imageRowDpi = blank.rowDpi;
        h->imageColumnDpi = blank.columnDpi;
    }
    h->worldInsertX = rec->insertOrigin.x;
    h->worldInsertY = rec->insertOrigin.y;
    h->inchesPerUserUnit = rec->inchesPerUserUnit;
    return rec == st.curLayerRec ? REDIT_LAYER_IS_CURRENT : 1;
}

int32_t reditCmdZoom(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditZoom*>(handle);
    st.ncols = h->canvasNcols;
    st.nrows = h->canvasNrows;
    st.offsx = h->canvasOffsx;
    st.offsy = h->canvasOffsy;
    st.viewport = h->viewport;
    return REDIT_OK;
}

int32_t reditCmdLayerZoom(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditLayerZoom*>(handle);
    st.ncols = h->canvasNcols;
    st.nrows = h->canvasNrows;
    st.offsx = h->canvasOffsx;
    st.offsy = h->canvasOffsy;
    st.viewport = h->viewport;
    if (RasterLayerRecord* rec = reditFindLayer(h->layernum)) {
        rec->ncols = h->canvasNcols;
        rec->nrows = h->canvasNrows;
        rec->offsx = h->canvasOffsx;
        rec->offsy = h->canvasOffsy;
        rec->viewport = h->viewport;
    }
    return REDIT_OK;
}

int32_t reditCmdStatus(int32_t, void* handle)
{
    const RasterEditState& st = reditState();
    auto* h = static_cast<reditStatus*>(handle);
    *h = reditStatus{};
    if (st.curImage) {
        h->width = rastGetImageWidth(st.curImage);
        h->height = rastGetImageHeight(st.curImage);
        h->rowDpi = rastGetImageRowDPI(st.curImage);
        h->columnDpi = rastGetImageColumnDPI(st.curImage);
        h->format = st.loadedFormat;
    } else if (st.curLayerRec && st.curLayerRec->deferred.pending) {
        const ReditDeferredBlank& blank = st.curLayerRec->deferred;
        h->width = blank.columns;
        h->height = blank.rows;
        h->rowDpi = blank.rowDpi;
        h->columnDpi = blank.columnDpi;
        h->format = st.loadedFormat;
    }
    return REDIT_OK;
}

int32_t reditCmdFunction(int32_t, void* handle)
{
    reditState().display = *static_cast<reditFunction*>(handle);
    return REDIT_OK;
}

int32_t reditCmdColor(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditColor*>(handle);
    if (h->fg != -1) {
        st.fgColor = h->fg;
        if (st.curLayerRec)
            st.curLayerRec->color = h->fg;
    }
    if (h->bg != -1)
        st.bgColor = h->bg;
    if (h->hl != -1)
        st.hlColor = h->hl;
    if (st.curLayerRec)
        st.curLayerRec->hiliteColor = st.hlColor;
    if (h->fn)
        st.colorCallback = h->fn;
    reditAnnounceColor(st.fgColor);
    return REDIT_OK;
}

int32_t reditCmdGetDefaults(int32_t, void* handle)
{
    const RasterEditState& st = reditState();
    auto* h = static_cast<reditDefaults*>(handle);
    h->rowDpi = st.defaultRowDpi;
    h->columnDpi = st.defaultColumnDpi;
    return REDIT_OK;
}

int32_t reditCmdSetDefaults(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditDefaults*>(handle);
    st.defaultRowDpi = h->rowDpi;
    st.defaultColumnDpi = h->columnDpi;
    if (st.curLayerRec) {
        st.curLayerRec->rowDpi = h->rowDpi;
        st.curLayerRec->columnDpi = h->columnDpi;
    }
    return REDIT_OK;
}

int32_t reditCmdResetDpi(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditResetDPI*>(handle);
    if (!st.curImage || !st.curLayerRec || st.layerCount == 0)
        return REDIT_E_NO_LAYER_IMAGE;
    st.defaultRowDpi = h->rowDpi;
    st.defaultColumnDpi = h->columnDpi;
    st.curLayerRec->rowDpi = h->rowDpi;
    st.curLayerRec->columnDpi = h->columnDpi;
    rastSetImageDPI(st.curImage, h->rowDpi, h->columnDpi);
    reditCurRastLayer again{st.curLayer};
    return RasterEdit(REDIT_SET_CUR_RAST_LAYER, &again);
}

namespace {

// Makes the current image a blank picture of the request's size and
// resolutions. REDIT_OK or the failure, with no image.
int32_t allocBlankImage(const reditCreate& h)
{
    RasterEditState& st = reditState();
    st.curImage = rastAllocImage(h.height, h.width);
    if (!st.curImage) {
        if (rastTestLastError(RAST_OUT_OF_MEMORY))
            return REDIT_E_MEMORY;
        return rastTestLastError(RAST_SIZE_OUT_OF_RANGE) ? REDIT_E_TOO_LARGE : REDIT_E_WORKER;
    }
    rastSetImageDPI(st.curImage, h.rowDpi, h.colDpi);
    return REDIT_OK;
}

// Undo protection and work images for the blank picture just made.
int32_t finishBlankImage()
{
    RasterEditState& st = reditState();
    if (!rastUndoProtectImage(st.curImage)) {
        reditFreeImage();
        return REDIT_E_MEMORY;
    }
    rastUndoDisableImage(st.curImage);
    if (!reditMakeWorkImages()) {
        reditFreeImage();
        return REDIT_E_MEMORY;
    }
    return REDIT_OK;
}

} // namespace

int32_t reditCmdCreate(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditCreate*>(handle);
    st.displayOn = true;
    const auto sizeOk = [](double v) { return v >= 1 && v <= 4294967295.0; };
    if (!sizeOk(h->width) || !sizeOk(h->height) || !(h->rowDpi > 0) || !(h->colDpi > 0))
        return REDIT_E_BAD_SIZE;
    if (h->deferred && st.curLayerRec) {
        // The size is refused now, as the allocation would refuse it.
        uint32_t rows, columns;
        if (!rastImageSize(h->height, h->width, &rows, &columns))
            return REDIT_E_TOO_LARGE;
        reditFreeImage();
        RasterLayerRecord* rec = st.curLayerRec;
        rec->deferred = {
            1, *h, rows, columns, static_cast<float>(h->rowDpi), static_cast<float>(h->colDpi)};
        rec->rowDpi = h->rowDpi;
        rec->columnDpi = h->colDpi;
        reditAnnounceColor(st.fgColor);
        return REDIT_OK;
    }
    reditFreeImage();
    if (const int32_t status = allocBlankImage(*h); status != REDIT_OK)
        return status;
    if (st.curLayerRec) {
        st.curLayerRec->rowDpi = h->rowDpi;
        st.curLayerRec->columnDpi = h->colDpi;
    }
    if (const int32_t status = finishBlankImage(); status != REDIT_OK)
        return status;
    reditAnnounceColor(st.fgColor);
    return REDIT_OK;
}

int32_t reditMakeDeferredImage()
{
    RasterEditState& st = reditState();
    RasterLayerRecord* rec = st.curLayerRec;
    if (!rec || !rec->deferred.pending || st.curImage)
        return REDIT_OK;
    const ReditDeferredBlank blank = rec->deferred;
    int32_t status = allocBlankImage(blank.request);
    if (status == REDIT_OK)
        status = finishBlankImage();
    // A picture that cannot be made yet leaves the layer as it was, still
    // deferred, so a later command may try again.
    rec->deferred = blank;
    rec->deferred.pending = status == REDIT_OK ? 0 : 1;
    return status;
}

bool reditRunsOnDeferredImage(int command)
{
    switch (command) {
    case REDIT_SET_CUR_RAST_LAYER:
    case REDIT_CREATE:
    case REDIT_CLOSE:
    case REDIT_LAYER_STATUS:
    case REDIT_STATUS:
    case REDIT_FUNCTION:
    case REDIT_COLOR:
    case REDIT_GET_DEFAULTS:
    case REDIT_SET_DEFAULTS:
    case REDIT_SET_LAYER_VISIBLE:
    case REDIT_SET_COLOR_BY_LAYER:
    case REDIT_SET_INSERT_BY_LAYER:
    case REDIT_LAYER_ZOOM:
    case REDIT_ZOOM:
    // A blank layer's bounds are empty, with its picture or without, and
    // every undo step asks each layer for them.
    case REDIT_BOUNDS:
    case REDIT_RELEASE: return true;
    default: return false;
    }
}

int32_t reditCmdClose(int32_t, void*)
{
    RasterEditState& st = reditState();
    reditFreeImage();
    if (st.curLayerRec) {
        // The record sits at the current number; its image and extension
        // went with reditFreeImage, and its entry goes with it.
        reditFreeLayerRecord(st.curLayer);
        st.curLayerRec = nullptr;
    }
    return REDIT_OK;
}

namespace {

// The pictures REDIT_BOUNDS measures: the image's and the selection's; in
// a pending whole-image pick the selection is both pictures.
struct BoundsPictures {
    TPicture* image[2] = {nullptr, nullptr};
    TPicture* selection[2] = {nullptr, nullptr};
};

BoundsPictures boundsPictures()
{
    RasterEditState& st = reditState();
    BoundsPictures p;
    if (!selectionOpen()) {
        p.image[0] = st.curImage;
    } else if (st.entityPick) {
        p.image[0] = st.curImage;
        p.selection[0] = st.pickImage;
    } else if (allPickPending()) {
        p.selection[0] = st.curImage;
        p.selection[1] = st.selImage;
    } else {
        // In REMOVE mode the slots hold each other's pictures.
        const bool swapped = st.selMode == REDIT_SELMODE_REMOVE;
        p.image[0] = swapped ? st.selImage : st.curImage;
        p.selection[0] = swapped ? st.curImage : st.selImage;
    }
    return p;
}

bool holdsBlack(TPicture* const (&pictures)[2])
{
    for (TPicture* picture : pictures) {
        if (!picture)
            continue;
        const gExtents e = imageBounds(picture);
        const gPoint origin{0, 0};
        if (!extentsEmpty(e) || rastPixelIsBlack(picture, &origin) == 1)
            return true;
    }
    return false;
}

} // namespace

int32_t reditCmdBounds(int32_t, void* handle)
{
    auto* h = static_cast<reditBounds*>(handle);
    *h = reditBounds{};
    const BoundsPictures p = boundsPictures();
    h->image = imageBounds(p.image[0]);
    h->selection = extentsUnion(imageBounds(p.selection[0]), imageBounds(p.selection[1]));
    return REDIT_OK;
}

void reditBoundsContent(bool* image, bool* selection)
{
    const BoundsPictures p = boundsPictures();
    *image = holdsBlack(p.image);
    *selection = holdsBlack(p.selection);
}

void reditRedrawState()
{
    RasterEditState& st = reditState();
    if (!selectionOpen()) {
        reditDisplayInColor(st.curImage, st.fgColor);
    } else if (st.entityPick) {
        reditDisplayInColor(st.curImage, st.fgColor);
        if (st.showEntity)
            reditDisplayInColor(st.pickImage, st.hlColor);
    } else if (allPickPending()) {
        const int32_t color = st.selModeAtPick == REDIT_SELMODE_ADD ? st.hlColor : st.fgColor;
        reditDisplayInColor(st.curImage, color);
        reditDisplayInColor(st.selImage, color);
    } else if (st.pickKind == 1) {
        reditDisplayInColor(st.selImage, st.hlColor);
        reditDisplayInColor(st.curImage, st.fgColor);
    } else {
        reditDisplayInColor(st.curImage, st.fgColor);
        reditDisplayInColor(st.selImage, st.hlColor);
    }
    reditColorReset();
}

int32_t reditCmdRedraw(int32_t, void*)
{
    RasterEditState& st = reditState();
    st.displayOutOfMemory = false;
    reditRedrawState();
    return st.displayOutOfMemory ? REDIT_E_MEMORY : REDIT_OK;
}

namespace {

// REDIT_HIGHLIGHT_REDRAW: the selection alone, in the highlight colour (the
// ghost of a dragged selection is drawn with it).
void highlightRedraw()
{
    RasterEditState& st = reditState();
    if (!selectionOpen()) {
        // Nothing is selected: nothing to show.
    } else if (st.entityPick) {
        if (st.showEntity)
            reditDisplayInColor(st.pickImage, st.hlColor);
    } else if (!allPickPending()) {
        // In REMOVE mode the slots hold each other's pictures.
        if (st.selMode == REDIT_SELMODE_ADD)
            reditDisplayInColor(st.selImage, st.hlColor);
        else if (st.selMode == REDIT_SELMODE_REMOVE)
            reditDisplayInColor(st.curImage, st.hlColor);
    } else if (st.selModeAtPick == REDIT_SELMODE_ADD) {
        // The whole image is selected but not yet moved: both pictures are
        // the selection.
        reditDisplayInColor(st.curImage, st.hlColor);
        reditDisplayInColor(st.selImage, st.hlColor);
    }
}

// REDIT_FOREGROUND_REDRAW: the unselected image alone, in the foreground
// colour.
void foregroundRedraw()
{
    RasterEditState& st = reditState();
    if (!selectionOpen() || st.entityPick) {
        reditDisplayInColor(st.curImage, st.fgColor);
    } else if (!allPickPending()) {
        if (st.selMode == REDIT_SELMODE_ADD)
            reditDisplayInColor(st.curImage, st.fgColor);
        else if (st.selMode == REDIT_SELMODE_REMOVE)
            reditDisplayInColor(st.selImage, st.fgColor);
    } else if (st.selModeAtPick == REDIT_SELMODE_REMOVE) {
        // A whole-image pick made in REMOVE mode left everything unselected.
        reditDisplayInColor(st.curImage, st.fgColor);
        reditDisplayInColor(st.selImage, st.fgColor);
    }
}

} // namespace

int32_t reditCmdRedisplay(int32_t command, void*)
{
    if (command == REDIT_HIGHLIGHT_REDRAW)
        highlightRedraw();
    else
        foregroundRedraw();
    reditColorReset();
    return REDIT_OK;
}

int32_t reditCmdLayer(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (st.displayOn) {
        reditDisplayInColor(st.curImage, st.bgColor);
        st.displayOn = false;
    } else {
        st.displayOn = true;
        reditDisplayInColor(st.curImage, st.fgColor);
    }
    return REDIT_OK;
}

int32_t reditCmdRelease(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (st.pasteBuffer)
        rastFreeImage(st.pasteBuffer);
    st.pasteBuffer = nullptr;
    st.pasteUnits = 1.0;
    reditFreeWorkImages();
    if (st.curImage) {
        rastUndoResetImage(st.curImage);
        rastUndoAbandonImage(st.curImage);
    }
    st.released = true;
    return REDIT_RELEASED;
}

int32_t reditCmdNoEffect(int32_t, void*)
{
    return REDIT_OK;
}
