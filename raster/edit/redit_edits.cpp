// Edits of the selection and of the whole image.
//
// Undo: the per-tile undo of the image holds the state before the last
// change, that of selImage the selection before it; REDIT_UNDO toggles
// both, so a second REDIT_UNDO redoes. A change is made undoable by
// enabling recording before it; a toggle right after a change that added
// pixels leaves the image without them and the undo state with them.
//
// Transforms run on copies (copy flag 1), so a failed transform leaves
// every picture of the interpreter as it was; a failed step then puts the
// selection back into the image, so an edit that fails never loses pixels.
#include "raster/draw/edge_extraction.h"
#include "raster/draw/rast_draw.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/rast_transform.h"

#include <algorithm>
#include <cmath>

namespace {

// The transform of a selection command applied to a copy of `p`.
TPicture* transformCopy(int32_t command, const void* handle, TPicture* p)
{
    switch (command) {
    case REDIT_MOVE: {
        const auto* h = static_cast<const reditMove*>(handle);
        const double dx = std::trunc(h->point2.x) - std::trunc(h->point1.x);
        const double dy = std::trunc(h->point2.y) - std::trunc(h->point1.y);
        return rastTranslateImageData(p, dx, dy, 1);
    }
    case REDIT_ROTATE: {
        const auto* h = static_cast<const reditRotate*>(handle);
        return rastRotateImageData(p, &h->point, h->angle, 1);
    }
    case REDIT_SCALE: {
        const auto* h = static_cast<const reditScale*>(handle);
        return rastScaleImageData(p, &h->point, h->scanline, h->pixel, 1);
    }
    case REDIT_MIRROR: {
        const auto* h = static_cast<const reditMirror*>(handle);
        return rastMirrorImageData(p, &h->point, h->angle, 1);
    }
    default: return nullptr;
    }
}

int32_t preserveFlag(int32_t command, const void* handle)
{
    switch (command) {
    case REDIT_MOVE: return static_cast<const reditMove*>(handle)->preserve;
    case REDIT_ROTATE: return static_cast<const reditRotate*>(handle)->preserve;
    case REDIT_SCALE: return static_cast<const reditScale*>(handle)->preserve;
    case REDIT_MIRROR: return static_cast<const reditMirror*>(handle)->preserve;
    default: return 0;
    }
}

// Replaces the contents of `into` by `from` and frees `from`.
bool takeOver(TPicture* into, TPicture* from)
{
    rastClearImage(into);
    const bool ok = rastOrImage(into, from, 0) != 0;
    rastFreeImage(from);
    return ok;
}

// Status of a failed resize of the image.
int32_t resizeFailure()
{
    if (rastTestLastError(RAST_OUT_OF_MEMORY))
        return REDIT_E_MEMORY;
    if (rastTestLastError(RAST_SIZE_OUT_OF_RANGE))
        return REDIT_E_TOO_LARGE;
    return REDIT_E_WORKER;
}

// The image was replaced or resized: a fresh undo state and new work
// images, or a released interpreter.
int32_t renewWorkImages()
{
    RasterEditState& st = reditState();
    if (!rastUndoProtectImage(st.curImage) || !reditMakeWorkImages())
        return RasterEdit(REDIT_RELEASE, nullptr);
    rastUndoDisableImage(st.curImage);
    return REDIT_OK;
}

// Gives up the undo state of the image before its size changes.
void dropImageUndo()
{
    RasterEditState& st = reditState();
    rastUndoResetImage(st.curImage);
    rastUndoAbandonImage(st.curImage);
}

// Enlarges the image to at least rows x columns (never smaller).
int32_t enlargeImage(double rows, double columns)
{
    RasterEditState& st = reditState();
    const double h = rastGetImageHeight(st.curImage), w = rastGetImageWidth(st.curImage);
    if (rows <= h && columns <= w)
        return REDIT_OK;
    dropImageUndo();
    TPicture* bigger = rastResizeImage(st.curImage, std::max(rows, h), std::max(columns, w));
    if (!bigger) {
        const int32_t status = resizeFailure();
        (void)rastUndoProtectImage(st.curImage); // without it undo merely stays off
        rastUndoDisableImage(st.curImage);
        return status;
    }
    st.curImage = bigger;
    return REDIT_OK;
}

int32_t shiftImage(double dx, double dy)
{
    RasterEditState& st = reditState();
    if (dx == 0 && dy == 0)
        return REDIT_OK;
    dropImageUndo();
    TPicture* moved = rastTranslateImageData(st.curImage, dx, dy, 0);
    if (moved) {
        st.curImage = moved;
        return REDIT_OK;
    }
    if (rastTestLastError(RAST_OUT_OF_MEMORY)) {
        reditFreeImage();
        (void)RasterEdit(REDIT_RELEASE, nullptr); // the status says it all
        return REDIT_E_SHIFT_MEMORY;
    }
    const int32_t status =
        rastTestLastError(RAST_COMPOUND_FAILED) ? REDIT_E_MEMORY : REDIT_E_WORKER;
    (void)rastUndoProtectImage(st.curImage); // without it undo merely stays off
    rastUndoDisableImage(st.curImage);
    return status;
}

// The left-right (1) or top-bottom (2) mirror of the image, of the same
// size. The toolbox mirrors a picture across its whole tiles, so the
// result is moved back by the padding and cut to the image's size.
TPicture* mirroredImage(TPicture* image, int32_t type)
{
    const double rows = rastGetImageHeight(image), columns = rastGetImageWidth(image);
    // The toolbox names mirrors by their axis: a vertical axis swaps left
    // and right.
    TPicture* m = type == 1 ? rastVerticalMirrorImage(image, nullptr, 1)
                            : rastHorizontalMirrorImage(image, nullptr, 1);
    if (!m)
        return nullptr;
    const double dx = type == 1 ? columns - rastGetImageWidth(m) : 0;
    const double dy = type == 2 ? rows - rastGetImageHeight(m) : 0;
    if (dx != 0 || dy != 0) {
        TPicture* moved = rastTranslateImageData(m, dx, dy, 0);
        if (!moved) {
            rastFreeImage(m);
            return nullptr;
        }
        m = moved;
    }
    if (rastGetImageHeight(m) != rows || rastGetImageWidth(m) != columns) {
        TPicture* cut = rastResizeImage(m, rows, columns);
        if (!cut) {
            rastFreeImage(m);
            return nullptr;
        }
        m = cut;
    }
    return m;
}

// A shift failed after the image may have grown: the work images follow
// its size again unless the interpreter was released.
int32_t keepWorkImages(int32_t status)
{
    if (status == REDIT_E_SHIFT_MEMORY)
        return status;
    const int32_t renewed = renewWorkImages();
    return renewed == REDIT_OK ? status : renewed;
}

} // namespace

int32_t reditCmdErase(int32_t, void*)
{
    if (!reditEndPicking())
        return REDIT_OK;
    return reditEraseSelection();
}

int32_t reditCmdTransform(int32_t command, void* handle)
{
    RasterEditState& st = reditState();
    if (!reditEndPicking())
        return REDIT_OK;
    TPicture*& cur = st.curImage;
    TPicture*& sel = st.selImage;
    const int32_t preserve = preserveFlag(command, handle);
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    rastUndoDisableImage(cur);
    rastUndoDisableImage(sel);

    if (rastImageIsAllWhite(cur) && !preserve) {
        // The whole image was selected and moves.
        st.wholeImage = true;
        reditExchangeSlots();
        reditDisplayInColor(cur, st.bgColor);
        TPicture* moved = transformCopy(command, handle, cur);
        if (!moved) {
            reditDisplayInColor(cur, st.fgColor);
            return REDIT_E_MEMORY;
        }
        rastUndoResetImage(cur);
        rastUndoEnableImage(cur);
        rastClearImage(cur);
        const bool ok = rastOrImage(cur, moved, 0) != 0;
        rastFreeImage(moved);
        if (!ok) {
            rastUndoToggleImage(cur);
            rastUndoResetImage(cur);
        }
        reditDisplayInColor(cur, st.fgColor);
        return ok ? REDIT_OK : REDIT_E_MEMORY;
    }

    st.wholeImage = false;
    if (preserve) {
        if (!rastOrImage(cur, sel, 0)) {
            (void)rastOrImage(cur, sel, 1); // the selection goes home
            reditDisplayInColor(sel, st.fgColor);
            return REDIT_E_MEMORY;
        }
        rastUndoResetImage(cur);
        rastUndoEnableImage(cur);
        reditDisplayInColor(sel, st.fgColor);
    } else {
        rastUndoResetImage(cur);
        rastUndoEnableImage(cur);
        bool ok = rastOrImage(cur, sel, 0) != 0;
        if (ok && rastUndoInquireImage(cur, st.pickImage)) {
            reditDisplayInColor(st.pickImage, st.bgColor);
            rastClearImage(st.pickImage);
        }
        if (ok) {
            // The image is without the selection again; its undo state
            // holds it.
            rastUndoToggleImage(cur);
            (void)rastPackWhiteImage(cur); // packing only saves memory
            ok = rastImageAndImage(st.addedImage, sel, cur) != 0;
            (void)rastPackWhiteImage(st.addedImage); // as above
            if (!ok)
                rastUndoToggleImage(cur);
        }
        if (!ok) {
            rastUndoDisableImage(cur);
            (void)rastOrImage(cur, sel, 0); // the selection goes home
            rastUndoResetImage(cur);
            rastClearImage(st.pickImage);
            rastClearImage(st.addedImage);
            reditDisplayInColor(sel, st.fgColor);
            return REDIT_E_MEMORY;
        }
    }

    TPicture* moved = transformCopy(command, handle, sel);
    bool ok = moved && takeOver(st.pickImage, moved);
    if (ok) {
        rastUndoResetImage(sel);
        rastUndoEnableImage(sel);
        rastClearImage(sel);
        ok = rastOrImage(sel, st.pickImage, 0) && rastAndImage(st.pickImage, cur, 0) &&
             rastOrImage(cur, sel, 0);
    }
    if (!ok) {
        // Back to the image before the command, with the selection in it.
        rastUndoToggleImage(cur);
        rastUndoResetImage(cur);
        rastUndoDisableImage(cur);
        rastUndoDisableImage(sel);
        rastClearImage(sel);
        rastUndoResetImage(sel);
        rastClearImage(st.pickImage);
        rastClearImage(st.addedImage);
        if (!preserve)
            reditDisplayInColor(cur, st.fgColor);
        return REDIT_E_MEMORY;
    }
    (void)rastPackWhiteImage(st.pickImage); // packing only saves memory
    reditDisplayInColor(sel, st.fgColor);
    return REDIT_OK;
}

int32_t reditCmdCopy(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    if (!reditEndPicking())
        return REDIT_OK;
    const auto* h = static_cast<const reditCopy*>(handle);
    TPicture*& cur = st.curImage;
    TPicture*& sel = st.selImage;
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    reditDisplayInColor(sel, st.fgColor);
    rastUndoDisableImage(cur);
    rastUndoDisableImage(sel);
    if (!rastImageAndImage(st.addedImage, sel, cur) || !rastOrImage(cur, sel, 0)) {
        (void)rastOrImage(cur, sel, 1); // the selection goes home
        rastClearImage(st.addedImage);
        return REDIT_E_MEMORY;
    }
    (void)rastPackWhiteImage(st.addedImage); // packing only saves memory
    rastUndoResetImage(cur);
    rastUndoEnableImage(cur);
    const double dx = std::trunc(h->point2.x) - std::trunc(h->point1.x);
    const double dy = std::trunc(h->point2.y) - std::trunc(h->point1.y);
    TPicture* copy = rastTranslateImageData(sel, dx, dy, 1);
    bool ok = copy && takeOver(st.pickImage, copy);
    if (ok) {
        rastUndoResetImage(sel);
        rastUndoEnableImage(sel);
        rastClearImage(sel);
        ok = rastOrImage(sel, st.pickImage, 0) && rastAndImage(st.pickImage, cur, 0) &&
             rastOrImage(cur, sel, 0);
    }
    if (!ok) {
        rastUndoToggleImage(cur); // the image as it was, selection included
        rastUndoResetImage(cur);
        rastUndoDisableImage(sel);
        rastClearImage(sel);
        rastUndoResetImage(sel);
        rastClearImage(st.pickImage);
        rastClearImage(st.addedImage);
        return REDIT_E_MEMORY;
    }
    (void)rastPackWhiteImage(st.pickImage); // packing only saves memory
    reditDisplayInColor(sel, st.fgColor);
    return REDIT_OK;
}

int32_t reditCmdArray(int32_t command, void* handle)
{
    RasterEditState& st = reditState();
    if (!reditEndPicking())
        return REDIT_OK;
    TPicture*& cur = st.curImage;
    TPicture*& sel = st.selImage;
    TPicture* P = st.pickImage;
    rastClearImage(P);
    rastClearImage(st.addedImage);
    rastUndoDisableImage(cur);
    rastUndoDisableImage(sel);
    reditDisplayInColor(sel, st.fgColor);
    const bool whole = rastImageIsAllWhite(cur) != 0;
    st.wholeImage = whole;
    if (!whole) {
        if (!rastImageAndImage(st.addedImage, sel, cur) || !rastOrImage(cur, sel, 0)) {
            (void)rastOrImage(cur, sel, 1); // the selection goes home
            rastClearImage(st.addedImage);
            return REDIT_E_MEMORY;
        }
        (void)rastPackWhiteImage(st.addedImage); // packing only saves memory
        rastUndoResetImage(cur);
        rastUndoEnableImage(cur);
    }
    // The items gather in pickImage; the selection is the first of them.
    bool ok = rastOrImage(P, sel, 0) != 0;
    if (command == REDIT_RECT_ARRAY) {
        const auto* h = static_cast<const reditRectArray*>(handle);
        TPicture* item = ok ? rastCopyImage(sel) : nullptr;
        ok = item != nullptr;
        for (int32_t r = 1; ok && r < h->nrows; ++r) {
            TPicture* next = rastTranslateImageData(item, 0, h->ytran, 0);
            ok = next && rastOrImage(P, next, 0);
            if (next)
                item = next;
        }
        if (ok)
            ok = rastOrImage(item, P, 0) != 0; // the whole column
        for (int32_t c = 1; ok && c < h->ncols; ++c) {
            TPicture* next = rastTranslateImageData(item, h->xtran, 0, 0);
            ok = next && rastOrImage(P, next, 0);
            if (next)
                item = next;
        }
        if (item)
            rastFreeImage(item);
    } else {
        const auto* h = static_cast<const reditPolarArray*>(handle);
        const double x = h->basePoint.x - h->dataPoint.x, y = h->basePoint.y - h->dataPoint.y;
        const double r = std::hypot(x, y), a = std::atan2(-y, x);
        for (int32_t i = 1; ok && i < h->nitems; ++i) {
            const double d = i * h->angle;
            TPicture* item = h->rotate ? rastRotateImageData(sel, &h->basePoint, d, 1)
                                       : rastTranslateImageData(sel, x - r * std::cos(a + d),
                                                                y + r * std::sin(a + d), 1);
            ok = item && rastOrImage(P, item, 1);
            if (item)
                rastFreeImage(item);
        }
    }
    if (ok) {
        if (whole) {
            reditExchangeSlots();
            rastUndoResetImage(cur);
            rastUndoEnableImage(cur);
            rastClearImage(cur);
            ok = rastOrImage(cur, P, 0) != 0;
            if (ok) {
                rastClearImage(P);
                reditDisplayInColor(cur, st.fgColor);
                return REDIT_OK;
            }
            rastUndoToggleImage(cur);
            rastUndoResetImage(cur);
            reditExchangeSlots();
        } else {
            rastUndoResetImage(sel);
            rastUndoEnableImage(sel);
            rastClearImage(sel);
            ok = rastOrImage(sel, P, 0) && rastAndImage(P, cur, 0) && rastOrImage(cur, sel, 0);
            if (ok) {
                (void)rastPackWhiteImage(P); // packing only saves memory
                reditDisplayInColor(sel, st.fgColor);
                return REDIT_OK;
            }
        }
    }
    rastClearImage(P);
    if (!whole) {
        rastUndoToggleImage(cur); // the image as it was, selection included
        rastUndoResetImage(cur);
        rastUndoDisableImage(sel);
        rastClearImage(sel);
        rastUndoResetImage(sel);
        rastClearImage(st.addedImage);
    }
    return REDIT_E_MEMORY;
}

int32_t reditCmdCrop(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    const gExtents w = reditClampWindow(static_cast<const reditCrop*>(handle)->window);
    rastUndoResetImage(st.selImage);
    rastUndoDisableImage(st.selImage);
    rastClearImage(st.selImage);
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    rastUndoResetImage(st.curImage);
    rastUndoEnableImage(st.curImage);
    rastGC gc = st.gc;
    gc.color = 1;
    const gPoint a{w.xmin, w.ymin}, b{w.xmax, w.ymax};
    if (!rastDrawFilledRectangle(st.addedImage, &a, &b, &gc)) {
        rastClearImage(st.addedImage);
        return REDIT_E_MEMORY;
    }
    if (!rastAndImage(st.curImage, st.addedImage, 1)) {
        rastUndoToggleImage(st.curImage); // nothing half cut stays
        rastUndoResetImage(st.curImage);
        rastClearImage(st.addedImage);
        return REDIT_E_MEMORY;
    }
    if (!rastUndoInquireImage(st.curImage, st.addedImage)) {
        rastClearImage(st.addedImage);
        reditRedrawState();
        return REDIT_E_MEMORY;
    }
    reditDisplayInColor(st.addedImage, st.bgColor);
    rastClearImage(st.addedImage);
    reditAnnounceColor(st.fgColor);
    return REDIT_OK;
}

int32_t reditCmdFlip(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    const int32_t type = static_cast<const reditFlip*>(handle)->type;
    st.wholeImage = true;
    for (TPicture* p : {st.curImage, st.selImage}) {
        rastUndoResetImage(p);
        rastUndoDisableImage(p);
    }
    rastClearImage(st.selImage);
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    if (type != 1 && type != 2)
        return REDIT_OK;
    // Only the image holds pixels now; the work images are empty and stay
    // so under any mirror.
    TPicture* flipped = mirroredImage(st.curImage, type);
    if (!flipped)
        return REDIT_E_MEMORY;
    if (!rastUndoProtectImage(flipped)) {
        rastFreeImage(flipped);
        return REDIT_E_MEMORY;
    }
    rastUndoDisableImage(flipped);
    rastFreeImage(st.curImage);
    st.curImage = flipped;
    return REDIT_OK;
}

int32_t reditCmdUndo(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_OK;
    rastUndoToggleImage(st.curImage);
    rastUndoToggleImage(st.selImage);
    std::swap(st.pickImage, st.addedImage);
    return REDIT_OK;
}

int32_t reditCmdInvert(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    st.wholeImage = true;
    rastUndoResetImage(st.curImage);
    rastUndoResetImage(st.selImage);
    rastUndoDisableImage(st.selImage);
    rastUndoEnableImage(st.curImage);
    reditDisplayInColor(st.curImage, st.bgColor);
    rastClearImage(st.selImage);
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    const bool ok = rastNotImage(st.curImage) != 0;
    if (!ok) {
        rastUndoToggleImage(st.curImage);
        rastUndoResetImage(st.curImage);
    }
    reditDisplayInColor(st.curImage, st.fgColor);
    return ok ? REDIT_OK : REDIT_E_MEMORY;
}

int32_t reditCmdResize(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    const auto* h = static_cast<const reditResize*>(handle);
    const double W = std::trunc(h->width), H = std::trunc(h->height);
    if (!(W > 0) || !(H > 0))
        return REDIT_E_BAD_SIZE;
    st.wholeImage = true;
    rastUndoDisableImage(st.curImage);
    int32_t status = enlargeImage(H, W);
    if (status != REDIT_OK)
        return status;
    status = shiftImage(std::trunc(h->origin.x), std::trunc(h->origin.y));
    if (status != REDIT_OK)
        return keepWorkImages(status);
    reditFreeWorkImages();
    if (H < rastGetImageHeight(st.curImage) || W < rastGetImageWidth(st.curImage)) {
        dropImageUndo();
        TPicture* cut = rastResizeImage(st.curImage, H, W);
        if (!cut)
            return RasterEdit(REDIT_RELEASE, nullptr);
        st.curImage = cut;
    }
    return renewWorkImages();
}

int32_t reditCmdTurn(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const double angle = static_cast<const reditTurn*>(handle)->angle;
    if (angle == 0)
        return REDIT_OK;
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    st.wholeImage = true;
    for (TPicture* p : {st.curImage, st.selImage}) {
        rastUndoResetImage(p);
        rastUndoAbandonImage(p);
    }
    rastClearImage(st.selImage);
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    TPicture* turned = rastRotateImage(st.curImage, angle, nullptr, 0);
    if (!turned) {
        // The image is unchanged but has lost its undo state.
        const int32_t status = renewWorkImages();
        return status == REDIT_OK ? REDIT_E_MEMORY : status;
    }
    st.curImage = turned;
    return renewWorkImages();
}

int32_t reditCmdCenter(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    const gPoint p = static_cast<const reditPoint*>(handle)->source;
    const double height = rastGetImageHeight(st.curImage), width = rastGetImageWidth(st.curImage);
    const double c = std::trunc(std::max(p.y, height - p.y));
    const double d = std::trunc(std::max(p.x, width - p.x));
    st.wholeImage = true;
    rastUndoDisableImage(st.curImage);
    int32_t status = enlargeImage(2 * c, 2 * d);
    if (status != REDIT_OK)
        return status;
    const double dx = p.x < width / 2 ? 2 * d - width : 0;
    const double dy = p.y < height / 2 ? 2 * c - height : 0;
    status = shiftImage(dx, dy);
    if (status != REDIT_OK)
        return keepWorkImages(status);
    reditFreeWorkImages();
    return renewWorkImages();
}

namespace {

// Edge modes 2 and 3, after the image has lost the selection (its undo
// keeps it) and undo of the selection is on: the selection becomes the
// outline and is converted in drawing or contour mode. Kept raster (no
// erase, or a failed conversion) comes back from the selection's undo into
// the image; erased raster stays in the image's undo.
int32_t convertOutline(const reditEdge& edge)
{
    RasterEditState& st = reditState();
    TPicture*& cur = st.curImage;
    TPicture*& sel = st.selImage;
    rastClearImage(sel);
    const bool contour = edge.mode == 3;
    auto* convert = static_cast<reditConvert*>(edge.handle);
    auto* map = static_cast<reditContour*>(edge.handle);
    const int32_t erase = contour ? map->erase : convert->erase;
    int32_t status = REDIT_E_MEMORY;
    if (rastOrImage(sel, st.addedImage, 0))
        status = contour ? reditRunContour(sel, *map) : reditRunConvert(sel, *convert, false);
    if (status != REDIT_OK || !erase) {
        rastUndoToggleImage(sel); // the selection as it was picked
        rastUndoResetImage(sel);
        rastUndoDisableImage(sel);
        rastUndoResetImage(cur);
        if (!rastOrImage(cur, sel, 1) && status == REDIT_OK)
            status = REDIT_E_MEMORY;
    } else {
        rastUndoDisableImage(sel);
        rastClearImage(sel);
    }
    rastClearImage(st.addedImage);
    rastClearImage(st.pickImage);
    reditDisplayInColor(cur, st.fgColor);
    return status;
}

} // namespace

int32_t reditCmdEdge(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    if (!reditEndPicking())
        return REDIT_OK;
    // Another mode is no conversion this command knows: the selection goes
    // back whole.
    const auto* edge = static_cast<const reditEdge*>(handle);
    if (edge->mode < 1 || edge->mode > 3) {
        reditDisplayInColor(st.selImage, st.fgColor);
        (void)reditMergeBack();
        return REDIT_E_UNAVAILABLE;
    }
    TPicture*& cur = st.curImage;
    TPicture*& sel = st.selImage;
    rastUndoDisableImage(cur);
    rastUndoDisableImage(sel);
    rastClearImage(st.addedImage);
    if (!ExtractEdgeTPicture(cur, sel, st.addedImage)) {
        rastClearImage(st.addedImage);
        (void)rastOrImage(cur, sel, 1); // the selection goes home
        return REDIT_E_WORKER;
    }
    reditDisplayInColor(sel, st.bgColor);
    rastUndoResetImage(cur);
    rastUndoEnableImage(cur);
    if (!rastOrImage(cur, sel, 0)) {
        // A failure, never the "released" answer the caller would read.
        rastUndoDisableImage(cur);
        (void)rastOrImage(cur, sel, 1); // the selection goes home
        rastUndoResetImage(cur);
        rastClearImage(st.addedImage);
        reditDisplayInColor(sel, st.fgColor);
        return REDIT_E_MEMORY;
    }
    // The image loses the selection; its undo state keeps it.
    rastUndoToggleImage(cur);
    rastUndoResetImage(sel);
    rastUndoEnableImage(sel);
    if (edge->mode != 1)
        return convertOutline(*edge);
    if (!rastOrImage(cur, st.addedImage, 0)) {
        rastUndoToggleImage(cur); // the image as it was, selection included
        rastUndoResetImage(cur);
        rastUndoDisableImage(sel);
        rastClearImage(sel);
        rastUndoResetImage(sel);
        rastClearImage(st.addedImage);
        reditDisplayInColor(cur, st.fgColor);
        return REDIT_E_MEMORY;
    }
    rastClearImage(sel);
    rastClearImage(st.addedImage);
    rastClearImage(st.pickImage);
    reditDisplayInColor(cur, st.fgColor);
    return REDIT_OK;
}
