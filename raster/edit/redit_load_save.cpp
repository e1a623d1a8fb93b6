// Raster load, save, cut, paste and the scaled selection.
//
//   REDIT_LOAD, REDIT_SAVE, REDIT_CUT, REDIT_PASTE, REDIT_SCALE_SELECTION,
//   REDIT_SAVE_SELECTION, REDIT_ZOOM_SELECTION
//
// File names come from outside: each must end within its 256-byte field
// (an overlong name is refused with REDIT_E_FILE, never cut) and is opened
// with fopen only; no name ever reaches a shell.
//
// Load reads into a picture of its own and makes its work images before it
// touches the current image, so a file that cannot be read, or memory that
// runs out on the way, leaves the layer's raster as it was.
//
// Save over the file open in the application (the name the save callback
// reports): the image is written to the same name with its last character
// replaced by '$' (the caller's handle shows that name), and only a
// complete write is renamed over the target, which rename() does in one
// step; a failed write deletes the '$' file and leaves the target alone.
// A save with an angle writes a rotated copy; the image itself is not
// turned.
//
// The paste buffer is a picture of the interpreter's, named "PasteBuffer"
// in REDIT_CUT and REDIT_PASTE; pasteUnits (inches per user unit of the
// layer it was cut from) scales a paste into a layer of other units.
#include "platform/math_constants.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"
#include "raster/io/rast_file.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/rast_transform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t FORMAT_RUN_LENGTH = 7;

bool isPasteBuffer(const char* name)
{
    return std::strcmp(name, REDIT_PASTE_BUFFER_NAME) == 0;
}

// Format 0 with a ".rlc" name (any case) reads the run-length format,
// which the detection does not recognise.
int32_t formatForName(const char* name, int32_t format)
{
    if (format != 0)
        return format;
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return format;
    const char* ext = dot + 1;
    const bool rlc = std::strlen(ext) == 3 &&
                     std::tolower(static_cast<unsigned char>(ext[0])) == 'r' &&
                     std::tolower(static_cast<unsigned char>(ext[1])) == 'l' &&
                     std::tolower(static_cast<unsigned char>(ext[2])) == 'c';
    return rlc ? FORMAT_RUN_LENGTH : format;
}

struct ReadResult {
    TPicture* picture = nullptr;
    int32_t format = 0;
    uint8_t* extension = nullptr;
    bool warning = false; // the reader left a raster error behind
};

// Reads an open file, rescaled to (rowDpi, columnDpi) when both are given.
ReadResult readPicture(FILE* file, int32_t format, double rowDpi, double columnDpi,
                       TileioProgress progress)
{
    ReadResult r;
    if (rowDpi != 0 && columnDpi != 0)
        r.picture = rastImportScaleImage(file, format, progress, &r.format, &r.extension, rowDpi,
                                         columnDpi, nullptr);
    else
        r.picture = rastImportImage(file, format, progress, &r.format, &r.extension, nullptr);
    r.warning = rastGetLastError() != 0;
    return r;
}

int32_t readFailureStatus()
{
    return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : REDIT_E_NOT_RASTER;
}

FILE* createForWriting(const char* name)
{
    return std::fopen(name, "w+b");
}

// Closes a written file; a close that fails counts as a failed write.
bool closeWritten(FILE* file)
{
    return std::fclose(file) == 0;
}

void abandonWrite(FILE* file, const char* name)
{
    std::fclose(file);
    std::remove(name);
}

// Closes the file after a write; false (the file removed) when the write
// or the close failed.
bool finishWrite(FILE* file, const char* name, int written)
{
    if (!written) {
        abandonWrite(file, name);
        return false;
    }
    if (!closeWritten(file)) {
        std::remove(name);
        return false;
    }
    return true;
}

int32_t roundHalfUp(double v)
{
    return static_cast<int32_t>(std::floor(v + 0.5));
}

// Rounds the window to whole pixels, orders it and keeps it inside the image.
void clampWindow(gExtents* w, const TPicture* image)
{
    const double maxX = rastGetImageWidth(image) - 1, maxY = rastGetImageHeight(image) - 1;
    double x0 = roundHalfUp(w->xmin), y0 = roundHalfUp(w->ymin);
    double x1 = roundHalfUp(w->xmax), y1 = roundHalfUp(w->ymax);
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    w->xmin = std::clamp(x0, 0.0, maxX);
    w->xmax = std::clamp(x1, 0.0, maxX);
    w->ymin = std::clamp(y0, 0.0, maxY);
    w->ymax = std::clamp(y1, 0.0, maxY);
}

double currentUnits()
{
    const RasterEditState& st = reditState();
    return st.curLayerRec ? st.curLayerRec->inchesPerUserUnit : 1.0;
}

// Places picture p with its last row on row y - 1 and its first column on
// column x in a picture of rows x columns. Negative shifts are made before
// the size changes (what leaves the picture is lost), positive ones after
// (so that nothing is pushed out before there is room). Takes p over; null
// on failure, p then freed.
TPicture* placePicture(TPicture* p, double x, double y, double rows, double columns)
{
    const double dx = std::trunc(x);
    const double dy = std::trunc(y) - rastGetImageHeight(p);
    auto translate = [&p](double tx, double ty) {
        if (tx == 0 && ty == 0)
            return true;
        TPicture* moved = rastTranslateImageData(p, tx, ty, 0);
        if (!moved)
            return false;
        p = moved;
        return true;
    };
    if (!translate(std::min(dx, 0.0), std::min(dy, 0.0))) {
        rastFreeImage(p);
        return nullptr;
    }
    if (rastGetImageHeight(p) != rows || rastGetImageWidth(p) != columns) {
        TPicture* resized = rastResizeImage(p, rows, columns);
        if (!resized) {
            rastFreeImage(p);
            return nullptr;
        }
        p = resized;
    }
    if (!translate(std::max(dx, 0.0), std::max(dy, 0.0))) {
        rastFreeImage(p);
        return nullptr;
    }
    return p;
}

// Makes the three work images for a picture that is not yet current.
struct WorkImages {
    TPicture* sel = nullptr;
    TPicture* pick = nullptr;
    TPicture* added = nullptr;
    void free()
    {
        for (TPicture* p : {sel, pick, added})
            if (p)
                rastFreeImage(p);
        *this = WorkImages{};
    }
};

bool makeWorkImagesFor(const TPicture* image, WorkImages* w)
{
    w->pick = rastAllocRegisterImage(image);
    w->added = w->pick ? rastAllocRegisterImage(image) : nullptr;
    w->sel = w->added ? rastAllocRegisterImage(image) : nullptr;
    if (!w->sel || !rastUndoProtectImage(w->sel)) {
        w->free();
        return false;
    }
    rastUndoDisableImage(w->sel);
    return true;
}

} // namespace

int32_t reditCmdLoad(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditLoad*>(handle);
    st.displayOn = true;
    if (!reditNameUsable(h->fn))
        return REDIT_E_FILE;
    FILE* file = std::fopen(h->fn, "rb");
    if (!file)
        return REDIT_E_FILE;
    ReadResult r =
        readPicture(file, formatForName(h->fn, h->fmt), h->rowDpi, h->columnDpi, h->callback);
    std::fclose(file);
    if (!r.picture) {
        std::free(r.extension);
        return readFailureStatus();
    }
    const int32_t status = r.warning ? REDIT_E_READ_WARNING : REDIT_OK;
    double rowDpi = rastGetImageRowDPI(r.picture), columnDpi = rastGetImageColumnDPI(r.picture);
    if (rowDpi == 0)
        rowDpi = st.defaultRowDpi;
    if (columnDpi == 0)
        columnDpi = st.defaultColumnDpi;
    rastSetImageDPI(r.picture, rowDpi, columnDpi);
    auto fail = [&r]() {
        rastFreeImage(r.picture);
        std::free(r.extension);
        return REDIT_E_MEMORY;
    };
    if (h->angle != 0) {
        TPicture* turned = rastRotateImage(r.picture, h->angle, nullptr, 0);
        if (!turned)
            return fail();
        r.picture = turned;
    }
    WorkImages work;
    if (!rastUndoProtectImage(r.picture) || !makeWorkImagesFor(r.picture, &work))
        return fail();
    rastUndoDisableImage(r.picture);

    // Everything stands: the new picture replaces the old one.
    reditFreeImage();
    st.curImage = r.picture;
    st.selImage = work.sel;
    st.pickImage = work.pick;
    st.addedImage = work.added;
    st.formatExtension = r.extension;
    st.loadedFormat = r.format;
    if (st.curLayerRec) {
        st.curLayerRec->rowDpi = rowDpi;
        st.curLayerRec->columnDpi = columnDpi;
    }
    reditStoreCurrentImage();
    reditAnnounceColor(st.fgColor);
    return status;
}

int32_t reditCmdSave(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    auto* h = static_cast<reditSave*>(handle);
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    // The file holds every pixel: a selection still open goes home first.
    if (const int32_t kept = reditKeepPicked(); kept != REDIT_OK)
        return kept;
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    rastClearImage(st.selImage);
    rastUndoResetImage(st.selImage);
    if (!reditNameUsable(h->fn))
        return REDIT_E_FILE;

    int32_t status = REDIT_OK;
    TPicture* turned = nullptr;
    if (h->angle != 0) {
        turned = rastRotateImage(st.curImage, h->angle, nullptr, 1);
        if (!turned)
            status = REDIT_E_SAVE_ROTATE; // the image is written as it is
    }
    const TPicture* image = turned ? turned : st.curImage;

    std::string target; // the open file's name, when saving over it
    if (h->callback) {
        char* openName = nullptr;
        (void)h->callback(0, &openName); // request 0 only reports the name
        if (openName && std::strcmp(openName, h->fn) == 0) {
            target = h->fn;
            h->fn[target.size() - 1] = '$';
        }
    }

    FILE* file = createForWriting(h->fn);
    if (!file) {
        rastFreeImage(turned);
        return REDIT_E_FILE;
    }
    const int written =
        rastExportImage(file, image, h->fmt, st.formatExtension, nullptr, h->callback);
    rastFreeImage(turned);
    if (!finishWrite(file, h->fn, written))
        return REDIT_E_WRITE;
    if (!target.empty() && std::rename(h->fn, target.c_str()) != 0) {
        std::remove(h->fn);
        return REDIT_E_WRITE;
    }
    return status;
}

int32_t reditCmdCut(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    auto* h = static_cast<reditCut*>(handle);
    if (!reditEndPicking())
        return REDIT_OK;
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    clampWindow(&h->window, st.curImage);
    if (!reditNameFits(h->fn))
        return REDIT_E_FILE;
    if (isPasteBuffer(h->fn)) {
        if (!st.selImage)
            return REDIT_E_NOTHING;
        // The window is inclusive; the scaling takes its far edges open.
        const gExtents& w = h->window;
        const gExtents open{w.xmin, w.ymin, w.xmax + 1, w.ymax + 1};
        TPicture* copy =
            rastScaleImageWindow(st.selImage, open.xmax - open.xmin, open.ymax - open.ymin, &open);
        if (!copy)
            return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : rastGetLastError();
        if (st.pasteBuffer)
            rastFreeImage(st.pasteBuffer);
        st.pasteBuffer = copy;
        st.pasteUnits = currentUnits();
    } else {
        FILE* file = h->fn[0] ? createForWriting(h->fn) : nullptr;
        if (!file)
            return REDIT_E_FILE;
        const int written = rastExportImageWindow(file, st.selImage, h->fmt, st.formatExtension,
                                                  nullptr, nullptr, &h->window, 0);
        if (!finishWrite(file, h->fn, written)) {
            // The selection stays open for another try.
            st.picking = 1;
            st.selMode = REDIT_SELMODE_ADD;
            st.lastPick = REDIT_WINDOW;
            return REDIT_E_WRITE;
        }
    }
    if (st.pickKind == 1)
        return reditEraseSelection();
    reditDisplayInColor(st.selImage, st.fgColor);
    return reditMergeBack();
}

int32_t reditCmdPaste(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditPaste*>(handle);
    if (!reditNameFits(h->fn))
        return REDIT_E_FILE;
    const bool fromBuffer = isPasteBuffer(h->fn);
    FILE* file = nullptr;
    if (fromBuffer) {
        if (!st.pasteBuffer)
            return REDIT_E_NOTHING;
    } else {
        file = h->fn[0] ? std::fopen(h->fn, "rb") : nullptr;
        if (!file)
            return REDIT_E_FILE;
    }
    if (!st.curImage) {
        if (file)
            std::fclose(file);
        return REDIT_E_NO_IMAGE;
    }
    auto finish = [&st](int32_t status) {
        st.picking = 0;
        st.wholeImage = false;
        return status;
    };

    rastFreeImage(st.pickImage);
    st.pickImage = nullptr;
    rastClearImage(st.addedImage);
    rastUndoDisableImage(st.selImage);
    rastClearImage(st.selImage);
    rastUndoEnableImage(st.selImage);
    rastUndoResetImage(st.curImage);

    TPicture* pasted = nullptr;
    bool warning = false;
    if (fromBuffer) {
        const TPicture* buffer = st.pasteBuffer;
        if (h->rowDpi == 0 || h->columnDpi == 0) {
            pasted = rastCopyImage(buffer);
        } else {
            const double units = currentUnits() / st.pasteUnits;
            pasted =
                rastScaleImage(st.pasteBuffer, h->columnDpi / rastGetImageRowDPI(buffer) * units,
                               h->rowDpi / rastGetImageColumnDPI(buffer) * units, 1);
        }
    } else {
        ReadResult r = readPicture(file, h->fmt, h->rowDpi, h->columnDpi, nullptr);
        std::fclose(file);
        std::free(r.extension);
        pasted = r.picture;
        warning = r.warning;
    }
    if (!pasted) {
        const int32_t status = readFailureStatus();
        const int32_t remade = reditRemakePickImage();
        return finish(remade != REDIT_OK ? remade : status);
    }

    st.pickImage = placePicture(pasted, h->insert.x, h->insert.y, rastGetImageHeight(st.curImage),
                                rastGetImageWidth(st.curImage));
    const bool placed = st.pickImage && rastOrImage(st.selImage, st.pickImage, 0) &&
                        rastAndImage(st.pickImage, st.curImage, 0);
    if (!placed) {
        rastClearImage(st.selImage);
        rastUndoResetImage(st.selImage);
        const int32_t remade = reditRemakePickImage();
        return finish(remade != REDIT_OK ? remade : REDIT_E_MEMORY);
    }
    (void)rastPackWhiteImage(st.pickImage); // packing only saves memory
    reditDisplayInColor(st.selImage, st.fgColor);
    rastUndoEnableImage(st.curImage);
    if (!rastOrImage(st.curImage, st.selImage, 0)) {
        rastUndoToggleImage(st.curImage);
        rastUndoResetImage(st.curImage);
        rastClearImage(st.pickImage);
        rastClearImage(st.selImage);
        return finish(REDIT_E_MEMORY);
    }
    return finish(warning ? REDIT_E_READ_WARNING : REDIT_OK);
}

int32_t reditCmdScaleSelection(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditScaleSelection*>(handle);
    (void)reditEndPicking(); // without a pick the selection is empty
    st.wholeImage = false;
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    if (!rastOrImage(st.curImage, st.selImage, 0)) {
        reditDisplayInColor(st.selImage, st.fgColor);
        rastUndoDisableImage(st.selImage);
        (void)rastOrImage(st.curImage, st.selImage, 1); // best effort
        return REDIT_E_MEMORY;
    }
    auto giveUp = [&st](int32_t status) {
        reditDisplayInColor(st.selImage, st.fgColor);
        rastClearImage(st.selImage);
        if (status == REDIT_E_MEMORY) {
            st.scaled = false;
            const int32_t remade = reditRemakePickImage();
            if (remade != REDIT_OK)
                return remade;
        }
        return status;
    };

    gExtents window = h->window;
    st.scaleAngle = h->angle;
    st.scaleAxisSwap = h->angle == kPi / 2 || h->angle == 3 * kPi / 2;
    double targetRows = st.scaleAxisSwap ? h->ncols : h->nrows;
    double targetColumns = st.scaleAxisSwap ? h->nrows : h->ncols;
    double w = window.xmax - window.xmin, hgt = window.ymax - window.ymin;
    double factor = 0;
    if (h->fit) {
        if (w == 0 || hgt == 0)
            return giveUp(REDIT_E_BAD_SCALE);
        factor = std::min(targetColumns / w, targetRows / hgt);
    } else {
        if (h->pixel == 0 || h->scanline == 0)
            return giveUp(REDIT_E_BAD_SCALE);
        if (targetColumns < w * h->pixel) {
            w = targetColumns / h->pixel;
            window.xmax = window.xmin + w;
        } else if (targetColumns > w * h->pixel) {
            targetColumns = w * h->pixel;
        }
        if (targetRows < hgt * h->scanline) {
            hgt = targetRows / h->scanline;
            window.ymin = window.ymax - hgt;
        } else if (targetRows > hgt * h->scanline) {
            targetRows = hgt * h->scanline;
        }
        factor = std::min(h->scanline, h->pixel);
    }
    const double columns = std::min(targetColumns, w * factor);
    const double rows = std::min(targetRows, hgt * factor);
    if (factor == 0 || columns == 0 || rows == 0)
        return giveUp(REDIT_E_BAD_SCALE);
    st.scaleFactor = factor;
    st.scaleOrigin = {window.xmin, window.ymin};
    st.scaleFarCorner = {window.xmax, window.ymax};
    st.scaleRows = static_cast<int32_t>(targetRows);
    st.scaleColumns = static_cast<int32_t>(targetColumns);

    rastFreeImage(st.pickImage);
    st.pickImage = nullptr;
    TPicture* scaledPicture = nullptr;
    if (st.selImage) {
        scaledPicture = rastScaleImageWindow(st.selImage, columns, rows, &window);
        if (scaledPicture) {
            TPicture* sized = rastResizeImage(scaledPicture, targetRows, targetColumns);
            if (!sized)
                rastFreeImage(scaledPicture);
            scaledPicture = sized;
        }
    } else {
        scaledPicture = rastAllocImage(targetRows, targetColumns);
    }
    if (!scaledPicture)
        return giveUp(REDIT_E_MEMORY);
    rastSetImageDPI(scaledPicture, h->rowDpi, h->colDpi);
    st.pickImage = scaledPicture;
    st.scaled = true;
    return REDIT_OK;
}

int32_t reditCmdSaveSelection(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditSaveSelection*>(handle);
    if (!reditNameUsable(h->fn))
        return REDIT_E_FILE;
    FILE* file = createForWriting(h->fn);
    if (!file)
        return REDIT_E_FILE;
    st.scaled = false;
    auto remake = [](int32_t status) {
        const int32_t remade = reditRemakePickImage();
        return remade != REDIT_OK ? remade : status;
    };
    bool ready = st.pickImage != nullptr;
    if (ready && st.scaleAngle != 0) {
        TPicture* turned = rastRotateImage(st.pickImage, st.scaleAngle, nullptr, 0);
        ready = turned != nullptr;
        if (turned)
            st.pickImage = turned;
    }
    if (ready && st.scaleAxisSwap) {
        // The picture was made with rows and columns exchanged; the turn
        // above puts them back.
        TPicture* sized = rastResizeImage(st.pickImage, st.scaleColumns, st.scaleRows);
        ready = sized != nullptr;
        if (sized)
            st.pickImage = sized;
    }
    if (!ready) {
        abandonWrite(file, h->fn);
        return remake(REDIT_E_MEMORY);
    }
    int32_t status = REDIT_OK;
    const int written =
        rastExportImage(file, st.pickImage, h->fmt, st.formatExtension, nullptr, nullptr);
    if (finishWrite(file, h->fn, written))
        reditDisplayInColor(st.selImage, st.fgColor);
    else
        status = REDIT_E_WRITE;
    return remake(status);
}

int32_t reditCmdZoomSelection(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    const auto* h = static_cast<reditZoomSelection*>(handle);
    if (!reditEndPicking() || !st.selImage)
        return REDIT_OK;
    reditDisplayInColor(st.selImage, st.fgColor);
    const double width = rastGetImageWidth(st.selImage), height = rastGetImageHeight(st.selImage);
    // A resolution of 0 on either side draws at one canvas pixel per pixel.
    auto canvasSide = [](double side, double target, double own) {
        const double v = own > 0 && target > 0 ? side * target / own : side;
        return v > 0 ? static_cast<int32_t>(std::min(v, 2147483647.0)) : 0;
    };
    const int32_t columns = canvasSide(width, h->columnDpi, rastGetImageColumnDPI(st.selImage));
    const int32_t rows = canvasSide(height, h->rowDpi, rastGetImageRowDPI(st.selImage));
    const gExtents whole{0, 0, width, height};
    if (h->function && columns > 0 && rows > 0)
        (void)rastDisplayImageAsLineDraw(st.selImage, h->function, 0, 0, columns, rows,
                                         &whole); // display only
    return reditMergeBack();
}
