// Selection kinds, modes and picks.
//
// A pick moves pixels from the picture in the image slot (the source) to the
// one in the selection slot (the target); REDIT_REMOVE exchanges the slots
// so that the same picks give pixels back. pickImage keeps what the last
// pick took from the source and addedImage what it added to the target, so
// that REDIT_UNPICK can undo and redo exactly that pick.
//
// Image operations fail only for lack of memory or because a picture
// records undo; every step that can fail puts the moved pixels back before
// it reports, so that a failed pick never loses pixels and never counts.
//
// REDIT_TEXTIOP lets the page cleaning split the text rows off the source
// (without deskewing it, so nothing else moves); what the cleaning removed
// is the pick. The text-sized picks live in redit_text_pick.cpp.
#include "cleantool/sc_despeckle.h"
#include "raster/draw/rast_draw.h"
#include "raster/draw/rast_select.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

gExtents reditClampWindow(const gExtents& w)
{
    const RasterEditState& st = reditState();
    const double xmaxImage = rastGetImageWidth(st.curImage) - 1;
    const double ymaxImage = rastGetImageHeight(st.curImage) - 1;
    gExtents r{std::min(w.xmin, w.xmax), std::min(w.ymin, w.ymax), std::max(w.xmin, w.xmax),
               std::max(w.ymin, w.ymax)};
    r.xmin = std::clamp(r.xmin, 0.0, std::max(0.0, xmaxImage));
    r.xmax = std::clamp(r.xmax, 0.0, std::max(0.0, xmaxImage));
    r.ymin = std::clamp(r.ymin, 0.0, std::max(0.0, ymaxImage));
    r.ymax = std::clamp(r.ymax, 0.0, std::max(0.0, ymaxImage));
    return r;
}

namespace {

rastGC blackGC()
{
    rastGC gc = reditState().gc;
    gc.color = 1;
    return gc;
}

bool fillWindow(TPicture* into, const gExtents& w)
{
    const rastGC gc = blackGC();
    const gPoint a{w.xmin, w.ymin}, b{w.xmax, w.ymax};
    return rastDrawFilledRectangle(into, &a, &b, &gc) != 0;
}

bool fillPolygon(TPicture* into, const gPgon& poly)
{
    rastGC gc = blackGC();
    gc.lineWidth = 1;
    if (!rastDrawFilledPolygon(into, &poly, &gc))
        return false;
    (void)rastPackBlackImage(into); // packing only saves memory
    return true;
}

// The pixels found are in pickImage and still in the source.
int32_t takeAndAdd()
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *T = st.selImage, *P = st.pickImage, *A = st.addedImage;
    if (!rastAndNotImage(S, P, 0))
        return REDIT_E_MEMORY;
    (void)rastPackWhiteImage(S); // as above
    if (rastOrImage(A, P, 0) && rastAndNotImage(A, T, 0)) {
        (void)rastPackWhiteImage(A); // as above
        if (rastOrImage(T, A, 0))
            return REDIT_OK;
    }
    (void)rastOrImage(S, P, 0); // the source had these pixels a moment ago
    rastClearImage(A);
    return REDIT_E_MEMORY;
}

// True when every entry of the picture is a white one, without reading a
// tile: an empty selection as the interpreter leaves it.
bool whiteEntries(const TPicture* p)
{
    const uint64_t* e = TPictureDirectory(p);
    for (uint32_t i = 0; i < p->tileCount; ++i)
        if (!TileEntryWhite(e[i]))
            return false;
    return true;
}

// The pixels found are in pickImage and have already left the source.
int32_t addFound()
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *T = st.selImage, *P = st.pickImage, *A = st.addedImage;
    if (whiteEntries(T)) {
        // Into an empty target all that was found is added: no pass to
        // take the target's pixels out of it, none to pack it, and one
        // pass over the found pixels for both pictures.
        if (rastOrImageTwice(A, T, P))
            return REDIT_OK;
    } else if (rastOrImage(A, P, 0) && rastAndNotImage(A, T, 0)) {
        (void)rastPackWhiteImage(A); // packing only saves memory
        if (rastOrImage(T, A, 0))
            return REDIT_OK;
    }
    (void)rastOrImage(S, P, 0); // give the found pixels back
    rastClearImage(A);
    return REDIT_E_MEMORY;
}

bool speckleAdd()
{
    const RasterEditState& st = reditState();
    return st.speckle && st.selMode == REDIT_SELMODE_ADD;
}

// The area is black in addedImage.
int32_t areaPick()
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *T = st.selImage, *P = st.pickImage, *A = st.addedImage;
    if (!rastImageAndImage(P, A, S) || !rastAndNotImage(S, A, 1)) {
        (void)rastOrImage(S, P, 0); // nothing may stay lost
        rastClearImage(P);
        rastClearImage(A);
        return REDIT_E_MEMORY;
    }
    if (!rastOrImage(A, P, 0)) {
        (void)rastOrImage(S, P, 0); // as above
        rastClearImage(A);
        return REDIT_E_MEMORY;
    }
    if (st.speckle && st.speckleMode == 0)
        return REDIT_OK;
    if (!rastAndNotImage(A, T, 0)) {
        (void)rastOrImage(S, P, 0); // nothing entered the target yet
        rastClearImage(A);
        return REDIT_E_MEMORY;
    }
    (void)rastPackWhiteImage(A); // packing only saves memory
    if (!rastOrImage(T, A, 0)) {
        (void)rastAndNotImage(T, A, 0); // what got in goes out again
        (void)rastOrImage(S, P, 0);
        rastClearImage(A);
        return REDIT_E_MEMORY;
    }
    return REDIT_OK;
}

// Speckles of the source in the window; with `mask` only those inside the
// black pixels of addedImage.
int32_t specklePick(const gExtents& window, bool mask)
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *T = st.selImage, *P = st.pickImage, *A = st.addedImage;
    rastGC gc = st.gc;
    gc.color = st.speckleMode ? 1 : 0;
    const double limit = std::max(st.speckleHeight, st.speckleWidth);
    if (!rastSelectSpeckles(S, P, &window, &gc, limit))
        return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : REDIT_E_NOTHING;
    if (mask) {
        if (!rastAndImage(P, A, 0))
            return REDIT_E_MEMORY;
        rastClearImage(A);
    }
    if (!rastAndNotImage(P, T, 0) || !rastOrImage(A, P, 0))
        return REDIT_E_MEMORY;
    if (st.speckleMode) {
        if (!rastAndNotImage(S, P, 0))
            return REDIT_E_MEMORY;
        (void)rastPackWhiteImage(S); // packing only saves memory
    }
    if (!rastOrImage(T, A, 0)) {
        (void)rastOrImage(S, P, 0); // give them back
        return REDIT_E_MEMORY;
    }
    return REDIT_OK;
}

// Objects crossing the border, with everything inside (crossing) or
// without the objects the border cuts (inside). The area is black in
// addedImage on entry.
int32_t borderPick(const gPgon& border, const gExtents& area, bool crossing,
                   const gExtents& viewport)
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *T = st.selImage, *P = st.pickImage, *A = st.addedImage;
    const rastGC gc = blackGC();
    const gExtents search = crossing ? viewport : area;
    if (!rastSelectObjectPolyLines(S, P, &border, &search, &gc)) {
        if (rastTestLastError(RAST_OUT_OF_MEMORY)) {
            rastClearImage(A);
            return REDIT_E_MEMORY;
        }
        rastClearImage(P); // nothing crossed: only the inside counts
    }
    // From here on the crossing objects are out of the source (in P).
    bool ok = rastAndImage(A, S, 0) && rastAndNotImage(S, A, 0);
    if (ok) {
        (void)rastPackWhiteImage(S); // packing only saves memory
        if (crossing)
            ok = rastOrImage(P, A, 1) && rastOrImage(A, P, 0);
        else
            ok = rastOrImage(S, P, 1) && rastOrImage(P, A, 0);
    }
    if (ok && rastAndNotImage(A, T, 0)) {
        (void)rastPackWhiteImage(A); // as above
        if (rastOrImage(T, A, 0))
            return REDIT_OK;
        (void)rastAndNotImage(T, A, 0); // what got in goes out again
    }
    (void)rastOrImage(S, P, 0); // the moves so far go back to the source
    (void)rastOrImage(S, A, 0);
    rastClearImage(P);
    rastClearImage(A);
    return REDIT_E_MEMORY;
}

int32_t pickTolerance(double size)
{
    const RasterEditState& st = reditState();
    int32_t tol = 0;
    if (st.ncols != 0) {
        tol = static_cast<int32_t>((st.viewport.xmax - st.viewport.xmin) * 5 / st.ncols);
        tol = std::clamp(tol, 1, 20);
    }
    if (size < 4.0 * tol)
        tol = static_cast<int32_t>(size / 4);
    return tol;
}

// The raster line, circle or arc near the handle's shape.
int32_t shapePick(int32_t command, void* handle)
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *T = st.selImage, *P = st.pickImage, *A = st.addedImage;
    double measure = 0;
    int found = 0;
    int32_t* widthField = nullptr;
    rastGC gc = blackGC();
    // Draws the found shape into addedImage with the context's width.
    auto drawFound = [&]() -> bool {
        if (command == REDIT_LINE)
            return rastLine(A, &static_cast<reditLine*>(handle)->found, &gc) != 0;
        if (command == REDIT_CIRCLE)
            return rastDrawCircle(A, &static_cast<reditCircle*>(handle)->found, &gc) != 0;
        return rastDrawArc(A, &static_cast<reditArc*>(handle)->found, &gc) != 0;
    };
    if (command == REDIT_LINE) {
        auto* h = static_cast<reditLine*>(handle);
        const double len = std::hypot(h->source.x2 - h->source.x1, h->source.y2 - h->source.y1);
        found = rastSelectLine(S, P, &h->source, 0, 0, pickTolerance(len), &h->found, &measure);
        widthField = &h->width;
    } else if (command == REDIT_CIRCLE) {
        auto* h = static_cast<reditCircle*>(handle);
        found = rastSelectCircle(S, P, &h->source, 0, pickTolerance(h->source.radius), &h->found,
                                 &measure);
        widthField = &h->width;
    } else {
        auto* h = static_cast<reditArc*>(handle);
        found = rastSelectArc(S, P, &h->source, 0, 0, pickTolerance(h->source.radius), &h->found,
                              &measure);
        widthField = &h->width;
    }
    if (!found) {
        const bool memory = rastTestLastError(RAST_OUT_OF_MEMORY) != 0;
        rastClearImage(P);
        return memory ? REDIT_E_MEMORY : REDIT_E_NOTHING;
    }
    *widthField = static_cast<int32_t>(measure);
    if (st.entityPick) {
        if (!rastAndImage(P, S, 0) || !rastAndNotImage(S, P, 0)) {
            rastClearImage(P);
            return REDIT_E_MEMORY;
        }
        if (st.showEntity)
            reditDisplayInColor(P, st.hlColor);
        return REDIT_OK;
    }
    gc.lineWidth = static_cast<int32_t>(std::lround(measure));
    if (rastAndImage(P, S, 0) && drawFound() && rastOrImage(A, P, 0) && rastAndImage(A, S, 0) &&
        rastAndNotImage(A, T, 0) && rastOrImage(T, A, 0) && rastAndNotImage(S, P, 0))
        return REDIT_OK;
    (void)rastAndNotImage(T, A, 0); // the target loses what it got
    (void)rastOrImage(S, P, 0);     // and the source gets its pixels back
    rastClearImage(P);
    rastClearImage(A);
    return REDIT_E_MEMORY;
}

// The text rows of the whole source, split off by the page cleaning.
int32_t textPick()
{
    RasterEditState& st = reditState();
    TPicture *T = st.selImage, *P = st.pickImage, *A = st.addedImage;
    rastClearImage(P);
    rastClearImage(A);
    // The cleaning copies the source into pickImage before it takes the
    // rows out; the source may only lose pixels, so the copy less what is
    // left is exactly what the cleaning removed.
    TPicture* cleaned = Despeckle(st.curImage, P, SC_MODE_NO_DESKEW);
    const bool outOfMemory = rastTestLastError(RAST_OUT_OF_MEMORY) != 0;
    if (cleaned)
        st.curImage = cleaned; // the same picture: this mode makes no new one
    TPicture* S = st.curImage;
    if (!cleaned || outOfMemory || !rastAndNotImage(P, S, 0)) {
        // A cleaning cut short may have taken part of the page; the copy
        // gives it back.
        (void)rastOrImage(S, P, 0);
        rastClearImage(P);
        rastReportError(RAST_COMPOUND_FAILED, "text pick");
        return REDIT_E_MEMORY;
    }
    (void)rastPackWhiteImage(S); // packing only saves memory
    if (st.entityPick) {
        if (st.showEntity)
            reditDisplayInColor(P, st.hlColor);
        return REDIT_OK;
    }
    if (rastOrImage(A, P, 0) && rastOrImage(T, P, 0))
        return REDIT_OK;
    (void)rastAndNotImage(T, P, 0); // the target loses what it got
    (void)rastOrImage(S, P, 0);     // and the source gets its pixels back
    rastClearImage(P);
    rastClearImage(A);
    return REDIT_E_MEMORY;
}

gPgon windowBorder(const gExtents& w, gPoint* corners)
{
    corners[0] = {w.xmin, w.ymin};
    corners[1] = {w.xmin, w.ymax};
    corners[2] = {w.xmax, w.ymax};
    corners[3] = {w.xmax, w.ymin};
    corners[4] = corners[0];
    return gPgon{w, 5, 1, corners};
}

gExtents polygonBox(const gPgon& poly)
{
    gExtents box{0, 0, -1, -1};
    for (int32_t i = 0; i < poly.vertexCount; ++i) {
        const gPoint& v = poly.vertices[i];
        if (i == 0) {
            box = {v.x, v.y, v.x, v.y};
            continue;
        }
        box.xmin = std::min(box.xmin, v.x);
        box.ymin = std::min(box.ymin, v.y);
        box.xmax = std::max(box.xmax, v.x);
        box.ymax = std::max(box.ymax, v.y);
    }
    return box;
}

bool isPickCommand(int32_t command)
{
    switch (command) {
    case REDIT_WINDOW:
    case REDIT_POLYGON:
    case REDIT_LINE:
    case REDIT_ARC:
    case REDIT_CIRCLE:
    case REDIT_OBJECT:
    case REDIT_PLINE:
    case REDIT_VIEW:
    case REDIT_POINT:
    case REDIT_CROSSING:
    case REDIT_PCROSSING:
    case REDIT_INSIDE:
    case REDIT_PINSIDE:
    case REDIT_TEXTLINE:
    case REDIT_TEXTWINDOW:
    case REDIT_CONTOURIOP:
    case REDIT_FONT:
    case REDIT_OUTSIDE_WINDOW:
    case REDIT_TEXTIOP: return true;
    default: return false;
    }
}

int32_t runFinder(int32_t command, void* handle, const gExtents& window)
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *P = st.pickImage, *A = st.addedImage;
    switch (command) {
    case REDIT_OBJECT: {
        const rastGC gc = blackGC();
        if (!rastSelectObject(S, P, static_cast<const gPoint*>(handle), &window, &gc))
            return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : REDIT_E_NOTHING;
        return addFound(); // the fill of black objects took them out of the source
    }
    case REDIT_POINT:
    case REDIT_CONTOURIOP:
        if (!rastSelectSegment(S, P, &static_cast<const reditPoint*>(handle)->source, &window))
            return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : REDIT_E_NOTHING;
        return takeAndAdd();
    case REDIT_WINDOW:
    case REDIT_VIEW:
    case REDIT_OUTSIDE_WINDOW: {
        const gExtents area =
            command == REDIT_VIEW
                ? window
                : reditClampWindow(static_cast<const reditWindow*>(handle)->extents);
        if (speckleAdd())
            return specklePick(area, false);
        if (!fillWindow(A, area) || (command == REDIT_OUTSIDE_WINDOW && !rastNotImage(A))) {
            rastClearImage(A);
            return REDIT_E_MEMORY;
        }
        return areaPick();
    }
    case REDIT_POLYGON:
    case REDIT_FONT: {
        const gPgon& poly = static_cast<const reditPolygon*>(handle)->poly;
        if (!fillPolygon(A, poly)) {
            rastClearImage(A);
            return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : REDIT_E_NOTHING;
        }
        if (speckleAdd())
            return specklePick(reditClampWindow(polygonBox(poly)), true);
        return areaPick();
    }
    case REDIT_CROSSING:
    case REDIT_INSIDE: {
        const gExtents area = reditClampWindow(static_cast<const reditWindow*>(handle)->extents);
        gPoint corners[5];
        const gPgon border = windowBorder(area, corners);
        if (!fillWindow(A, area)) {
            rastClearImage(A);
            return REDIT_E_MEMORY;
        }
        return borderPick(border, area, command == REDIT_CROSSING, window);
    }
    case REDIT_PCROSSING:
    case REDIT_PINSIDE: {
        const gPgon& poly = static_cast<const reditPolygon*>(handle)->poly;
        if (!fillPolygon(A, poly)) {
            rastClearImage(A);
            return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : REDIT_E_NOTHING;
        }
        return borderPick(poly, reditClampWindow(polygonBox(poly)), command == REDIT_PCROSSING,
                          window);
    }
    case REDIT_PLINE: {
        const rastGC gc = blackGC();
        if (!rastSelectObjectPolyLines(S, P, &static_cast<const reditPLine*>(handle)->source,
                                       &window, &gc))
            return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : REDIT_E_NOTHING;
        return addFound();
    }
    case REDIT_LINE:
    case REDIT_CIRCLE:
    case REDIT_ARC: return shapePick(command, handle);
    case REDIT_TEXTLINE:
    case REDIT_TEXTWINDOW: return reditPickText(command, handle);
    case REDIT_TEXTIOP: return textPick();
    default: return REDIT_E_UNAVAILABLE;
    }
}

TPicture* lastPickPixels()
{
    const RasterEditState& st = reditState();
    const bool cut = st.pickKind == 1;
    if ((cut && st.selMode == REDIT_SELMODE_ADD) || (!cut && st.selMode == REDIT_SELMODE_REMOVE) ||
        st.speckle)
        return st.pickImage;
    return st.addedImage;
}

void countPick(int32_t command)
{
    RasterEditState& st = reditState();
    st.wholeImage = false;
    ++st.pickCount;
    st.unpicked = 0;
    st.lastPick = command;
    st.selModeAtPick = st.selMode;
}

} // namespace

int32_t reditCmdPickKind(int32_t command, void*)
{
    RasterEditState& st = reditState();
    st.pickCount = 0;
    st.selMode = st.selModeAtPick = REDIT_SELMODE_NONE;
    st.lastPick = 1;
    st.unpicked = 0;
    st.pickKind = command == REDIT_PICK_SELECT ? 0 : 1;
    st.entityPick = command == REDIT_PICK_ENT || command == REDIT_PICK_SHOW_ENT ? 1 : 0;
    if (st.entityPick)
        st.showEntity = command == REDIT_PICK_SHOW_ENT ? 1 : 0;
    return REDIT_OK;
}

int32_t reditCmdAdd(int32_t, void*)
{
    RasterEditState& st = reditState();
    reditOrderSlots(REDIT_SELMODE_ADD);
    st.selMode = REDIT_SELMODE_ADD;
    st.picking = 1;
    reditColorReset();
    return REDIT_OK;
}

int32_t reditCmdRemove(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (st.pickCount <= 0)
        return REDIT_E_NOTHING_PICKED;
    reditOrderSlots(REDIT_SELMODE_REMOVE);
    st.selMode = REDIT_SELMODE_REMOVE;
    reditColorReset();
    return REDIT_OK;
}

int32_t reditCmdSpeckle(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<const reditSpeckle*>(handle);
    st.speckle = 1;
    const double rows = st.curImage ? rastGetImageHeight(st.curImage) : 0;
    const double columns = st.curImage ? rastGetImageWidth(st.curImage) : 0;
    st.speckleHeight = std::min(h->height, rows);
    st.speckleWidth = std::min(h->width, columns);
    st.speckleMode = h->mode;
    (void)RasterEdit(REDIT_PICK_CUT, nullptr); // both answer 0
    return RasterEdit(REDIT_ADD, nullptr);
}

int32_t reditCmdSpeckEnd(int32_t, void*)
{
    RasterEditState& st = reditState();
    st.picking = 0;
    st.speckle = 0;
    if (st.pickCount > 0 && st.curImage) {
        reditOrderSlots(REDIT_SELMODE_ADD);
        rastClearImage(st.pickImage);
        rastClearImage(st.addedImage);
        rastUndoDisableImage(st.selImage);
        rastUndoEnableImage(st.curImage);
        if (st.speckleMode) {
            // The speckles go back with undo recording on and the toggle
            // takes them away again: the undo state keeps them.
            reditDisplayInColor(st.selImage, st.bgColor);
            (void)rastOrImage(st.curImage, st.selImage, 1); // a failure keeps them selected
            rastUndoToggleImage(st.curImage);
            (void)rastPackWhiteImage(st.curImage); // packing only saves memory
        } else {
            reditDisplayInColor(st.selImage, st.fgColor);
            (void)rastOrImage(st.curImage, st.selImage, 1); // as above
            (void)rastPackBlackImage(st.curImage);          // as above
        }
    }
    reditAnnounceColor(st.fgColor);
    return REDIT_OK;
}

int32_t reditCmdPick(int32_t command, void* handle)
{
    RasterEditState& st = reditState();
    if (!st.picking) {
        rastUndoDisableImage(st.selImage);
        return reditDrawShape(command, handle);
    }
    if (!st.curImage)
        return command == REDIT_TEXTIOP ? REDIT_OK : REDIT_E_NO_IMAGE;
    if (!isPickCommand(command))
        return REDIT_E_UNAVAILABLE;
    const gExtents window = reditClampWindow(st.viewport);
    rastUndoDisableImage(st.curImage);
    rastUndoDisableImage(st.selImage);
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    if (st.pickCount == 0)
        rastClearImage(st.selImage);
    reditPrepare();
    const int32_t status = runFinder(command, handle, window);
    if (status == REDIT_E_MEMORY)
        reditRedrawState();
    else if (status == REDIT_OK && !st.entityPick)
        reditDisplay(lastPickPixels());
    if (status == REDIT_OK)
        countPick(command);
    return status;
}

int32_t reditCmdAll(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (!st.picking)
        return REDIT_OK;
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    rastUndoDisableImage(st.curImage);
    rastUndoDisableImage(st.selImage);
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    if (st.pickCount > 0)
        reditPrepare();
    else
        rastClearImage(st.selImage);
    reditDisplay(st.curImage);
    countPick(REDIT_ALL);
    return REDIT_OK;
}

int32_t reditCmdPrevious(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (st.pickCount > 0)
        return REDIT_E_SELECTION_OPEN;
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    auto count = [&st]() {
        ++st.pickCount;
        st.unpicked = 0;
        st.lastPick = REDIT_PREVIOUS;
        st.selModeAtPick = st.selMode;
    };
    if (st.wholeImage) {
        reditExchangeSlots();
        reditDisplayInColor(st.selImage, st.hlColor);
        count();
        return REDIT_OK;
    }
    rastClearImage(st.addedImage);
    rastUndoResetImage(st.curImage);
    rastUndoResetImage(st.selImage);
    if (rastImageIsAllWhite(st.selImage))
        return REDIT_E_PREVIOUS_EMPTY;
    rastUndoEnableImage(st.curImage);
    rastUndoEnableImage(st.selImage);
    // What the last edit covered (pickImage) comes back, the selection
    // leaves the image again.
    bool ok =
        rastAndNotImage(st.curImage, st.selImage, 0) && rastOrImage(st.curImage, st.pickImage, 1);
    if (ok) {
        (void)rastPackWhiteImage(st.curImage); // packing only saves memory
        if (st.pickKind == 0) {
            reditDisplayInColor(st.selImage, st.hlColor);
        } else {
            ok = rastUndoInquireImage(st.curImage, st.pickImage) != 0;
            if (ok)
                reditDisplayInColor(st.pickImage, st.hlColor);
        }
    }
    if (!ok) {
        rastUndoToggleImage(st.curImage);
        rastUndoResetImage(st.curImage);
        rastUndoResetImage(st.selImage);
        rastClearImage(st.pickImage);
        reditRedrawState();
        return REDIT_E_MEMORY;
    }
    rastClearImage(st.selImage);
    rastUndoToggleImage(st.selImage);
    count();
    return REDIT_OK;
}

namespace {

// Undo (`redo` false) or redo of the last pick command.
bool unpickPick(bool redo)
{
    RasterEditState& st = reditState();
    TPicture *src = st.curImage, *tgt = st.selImage;
    if (st.selMode != st.selModeAtPick)
        std::swap(src, tgt);
    rastUndoDisableImage(src);
    rastUndoDisableImage(tgt);
    if (st.speckle && st.speckleMode == 0) {
        // These pixels left the source without entering the target.
        if (st.selModeAtPick == REDIT_SELMODE_ADD)
            return redo ? rastOrImage(tgt, st.pickImage, 0) != 0
                        : rastAndNotImage(tgt, st.pickImage, 0) != 0;
        return redo ? rastAndNotImage(src, st.pickImage, 0) != 0
                    : rastOrImage(src, st.pickImage, 0) != 0;
    }
    if (redo)
        return rastAndNotImage(src, st.pickImage, 0) && rastOrImage(tgt, st.addedImage, 0);
    return rastAndNotImage(tgt, st.addedImage, 0) && rastOrImage(src, st.pickImage, 0);
}

} // namespace

int32_t reditCmdUnpick(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (!st.picking || st.pickCount <= 0)
        return REDIT_OK;
    const bool redo = st.unpicked != 0;
    const bool restoring = (st.selModeAtPick == REDIT_SELMODE_REMOVE && redo) ||
                           (st.selModeAtPick == REDIT_SELMODE_ADD && !redo);
    if (st.lastPick == REDIT_ALL) {
        st.unpicked = !st.unpicked;
        reditRedrawState();
        reditColorReset();
        return REDIT_OK;
    }
    if (st.lastPick == REDIT_PREVIOUS) {
        if (!st.wholeImage) {
            TPicture* first = st.selMode == REDIT_SELMODE_ADD ? st.curImage : st.selImage;
            TPicture* other = first == st.curImage ? st.selImage : st.curImage;
            rastUndoToggleImage(first);
            if (redo) {
                rastUndoToggleImage(other);
                reditDisplayInColor(st.pickKind == 1 ? st.pickImage : other, st.hlColor);
            } else {
                reditDisplayInColor(other, st.fgColor);
                rastUndoToggleImage(other);
            }
        } else {
            reditExchangeSlots();
            if (redo)
                reditDisplayInColor(st.selImage, st.hlColor);
            else
                reditDisplayInColor(st.curImage, st.fgColor);
        }
        reditColorReset();
        st.unpicked = !st.unpicked;
        return REDIT_OK;
    }
    if (!isPickCommand(st.lastPick))
        return REDIT_E_NOT_A_PICK;
    if (!unpickPick(redo)) {
        (void)unpickPick(!redo); // the other direction puts back what moved
        reditRedrawState();
        return REDIT_E_MEMORY;
    }
    if (st.speckle && st.speckleMode == 0)
        reditDisplayInColor(st.pickImage, restoring ? st.bgColor : st.hlColor);
    else
        reditDisplayInColor(lastPickPixels(), restoring ? st.fgColor : st.hlColor);
    reditColorReset();
    st.unpicked = !st.unpicked;
    return REDIT_OK;
}

int32_t reditCmdCancel(int32_t, void*)
{
    RasterEditState& st = reditState();
    reditAnnounceColor(st.fgColor);
    int32_t status = REDIT_OK;
    if (st.curImage && st.picking && st.pickCount > 0) {
        reditPrepare();
        reditOrderSlots(REDIT_SELMODE_ADD);
        if (st.entityPick) {
            if (st.showEntity)
                reditDisplayInColor(st.pickImage, st.fgColor);
            if (!rastOrImage(st.curImage, st.pickImage, 0))
                status = REDIT_E_MEMORY;
        } else if (!st.speckle) {
            reditDisplayInColor(st.selImage, st.fgColor);
            if (rastImageIsAllWhite(st.curImage)) {
                reditExchangeSlots();
                st.wholeImage = true;
            } else {
                status = reditMergeBack();
            }
        } else if (st.speckleMode) {
            rastClearImage(st.pickImage);
            rastClearImage(st.addedImage);
            reditDisplayInColor(st.selImage, st.fgColor);
            if (!rastOrImage(st.curImage, st.selImage, 1))
                status = REDIT_E_MEMORY;
        } else {
            rastClearImage(st.pickImage);
            rastClearImage(st.addedImage);
            reditDisplayInColor(st.selImage, st.bgColor);
            rastClearImage(st.selImage);
        }
    } else if (st.scaled) {
        reditDisplayInColor(st.selImage, st.fgColor);
        status = reditRemakePickImage();
    }
    st.scaled = false;
    st.picking = 0;
    st.speckle = 0;
    st.entityPick = 0;
    st.selMode = REDIT_SELMODE_NONE;
    return status;
}

int32_t reditCmdClear(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_OK;
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    rastUndoDisableImage(st.selImage);
    rastClearImage(st.selImage);
    rastUndoResetImage(st.selImage);
    return REDIT_OK;
}

int32_t reditCmdApply(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    reditAnnounceColor(st.fgColor);
    reditDisplay(st.selImage);
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    st.wholeImage = false;
    rastUndoDisableImage(st.selImage);
    if (!rastImageAndImage(st.pickImage, st.curImage, st.selImage) ||
        !rastOrImage(st.curImage, st.selImage, 0)) {
        (void)rastOrImage(st.curImage, st.selImage, 1); // the selection goes home
        rastClearImage(st.pickImage);
        return REDIT_E_MEMORY;
    }
    // The image carries the selection; selImage keeps it as its state
    // after the toggle.
    rastUndoEnableImage(st.selImage);
    rastClearImage(st.selImage);
    rastUndoToggleImage(st.selImage);
    return REDIT_OK;
}

int32_t reditCmdMerge(int32_t, void*)
{
    // The selection stays apart for a later command, but outside picking the
    // image slot holds the image. A pending "select all" is left to that
    // command, which reads the slots' order.
    reditState().picking = 0;
    reditOrderSlots(REDIT_SELMODE_ADD);
    return REDIT_OK;
}
