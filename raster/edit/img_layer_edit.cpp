// Image layer: edits of the selection through the work files. A moved,
// rotated or scaled selection is written to the cut work file at the full
// image size (TIFF), pasted back where it was as a floating selection and
// transformed there by the engine's selection commands.
//
// Pastes report what the paste command reported. A move erases the source
// pixels before its paste; so that a paste that fails cannot lose them,
// the selection is also kept in the engine's in-memory paste buffer and
// put back from there when the paste fails.
#include "raster/edit/img_layer.h"

#include "platform/math_constants.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The paste handle: the layer's resolutions are taken crosswise.
reditPaste pasteHandle(const gPoint& insert)
{
    reditLayerStatus s{};
    s.layernum = currentRasterLayerNumber;
    (void)RasterEdit(REDIT_LAYER_STATUS, &s); // zeros without an image; the paste then fails
    reditPaste p{};
    p.insert = insert;
    p.fmt = 10;
    p.rowDpi = s.imageColumnDpi;
    p.columnDpi = s.imageRowDpi;
    return p;
}

// The pasted pixels become the selection again.
int reselect()
{
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
    (void)RasterEdit(REDIT_ADD, nullptr);
    return RasterEdit(REDIT_PREVIOUS, nullptr);
}

// REDIT_PASTE of a file at a point, then the re-selection; the paste's status.
int pasteFile(const std::u16string& path, const gPoint& insert)
{
    reditPaste p = pasteHandle(insert);
    if (!ImgLayerFileName(path, p.fn))
        return REDIT_E_FILE;
    const int status = RasterEdit(REDIT_PASTE, &p);
    (void)reselect(); // a failed paste leaves nothing to select
    return status;
}

double imageHeight()
{
    reditLayerStatus s{};
    s.layernum = currentRasterLayerNumber;
    (void)RasterEdit(REDIT_LAYER_STATUS, &s); // zeros without an image
    return s.imageHeight;
}

// Keeps the selection, at the full image size, in the engine's paste
// buffer and re-establishes it.
bool keepSelectionInBuffer()
{
    reditStatus st{};
    (void)RasterEdit(REDIT_STATUS, &st); // zeros without an image; the cut then fails
    reditCut cut{};
    std::snprintf(cut.fn, sizeof cut.fn, "%s", REDIT_PASTE_BUFFER_NAME);
    cut.window = {0, 0, st.width, st.height};
    cut.fmt = 10;
    const int status = RasterEdit(REDIT_CUT, &cut);
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
    if (status != REDIT_OK)
        return false;
    (void)RasterEdit(REDIT_ADD, nullptr);
    (void)RasterEdit(REDIT_PREVIOUS, nullptr);
    return true;
}

// Puts the kept selection back where it was, selected.
void restoreFromBuffer()
{
    reditPaste p{};
    std::snprintf(p.fn, sizeof p.fn, "%s", REDIT_PASTE_BUFFER_NAME);
    p.insert = {0, imageHeight()};
    p.fmt = 10;                        // resolutions 0: the buffer comes back unscaled
    (void)RasterEdit(REDIT_PASTE, &p); // best effort: nothing else holds the pixels
    (void)reselect();
}

} // namespace

int CKImgLayer::CutSelectionToCutFile()
{
    Preamble();
    reditBounds b{};
    (void)RasterEdit(REDIT_BOUNDS, &b); // always succeeds
    reditCut cut{};
    int result = 0;
    if (ImgLayerFileName(CutWorkFilePath().u16string(), cut.fn)) {
        cut.window = b.selection;
        cut.fmt = 10;
        const int status = RasterEdit(REDIT_CUT, &cut);
        (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
        if (status == REDIT_OK) {
            (void)RasterEdit(REDIT_ADD, nullptr);
            (void)RasterEdit(REDIT_PREVIOUS, nullptr);
            result = 1;
        }
    }
    currentRasterLayerNumber = engineLayer;
    return result;
}

int CKImgLayer::CutSelection()
{
    const bool erased = CutSelectionToCutFile() && RasterEdit(REDIT_ERASE, nullptr) == REDIT_OK;
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr); // picking starts afresh either way
    currentRasterLayerNumber = engineLayer;
    return erased ? 1 : 0;
}

int CKImgLayer::PasteFileFloating(const std::u16string& path)
{
    Preamble();
    const int status = pasteFile(path, {0, imageHeight()});
    (void)ResetLayerZoom(); // the canvas follows the image
    if (status == REDIT_OK)
        blank = 0;
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::PasteFileAt(gPoint* point, const std::u16string& path)
{
    Preamble();
    reditStatus st{};
    (void)RasterEdit(REDIT_STATUS, &st); // zeros without an image; the paste then fails
    if (point->y >= st.height)
        point->y = st.height - 1;
    const int status = pasteFile(path, *point);
    if (status == REDIT_OK)
        blank = 0;
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

namespace {

// The steps every floated transform shares: the selection goes to the cut
// work file, is pasted back floating where it was, and `transform` runs.
template <typename Transform>
int floatAndTransform(CKImgLayer& layer, bool eraseSource, Transform transform)
{
    const std::u16string cutFile = CutWorkFilePath().u16string();
    if (!SaveRasterToFile(cutFile, 0, 1))
        return 0;
    if (eraseSource) {
        const bool kept = keepSelectionInBuffer();
        if (!kept)
            return 0; // nothing erased yet: the image stays as it was
        if (!layer.EraseSelection())
            return 0;
    }
    if (!layer.PasteFileFloating(cutFile)) {
        if (eraseSource)
            restoreFromBuffer();
        return 0;
    }
    const int status = transform();
    (void)reselect();
    return status == REDIT_OK ? 1 : 0;
}

} // namespace

int CKImgLayer::MoveOrCopySelection(const gPoint* from, const gPoint* to, int, int mode)
{
    Preamble();
    const int result = floatAndTransform(*this, mode == 0, [&] {
        if (mode == 1) {
            reditCopy h{*from, *to};
            return RasterEdit(REDIT_COPY, &h);
        }
        reditMove h{*from, *to, 0};
        return RasterEdit(REDIT_MOVE, &h);
    });
    currentRasterLayerNumber = engineLayer;
    return result;
}

int CKImgLayer::RotateSelection(const gPoint* centre, double angle)
{
    Preamble();
    const int result = floatAndTransform(*this, false, [&] {
        reditRotate h{angle, *centre, 0};
        return RasterEdit(REDIT_ROTATE, &h);
    });
    currentRasterLayerNumber = engineLayer;
    return result;
}

int CKImgLayer::ScaleSelection(double fx, double fy, const gPoint* fixed, int keep)
{
    Preamble();
    const int result = floatAndTransform(*this, false, [&] {
        reditScale h{fy, fx, *fixed, keep};
        return RasterEdit(REDIT_SCALE, &h);
    });
    currentRasterLayerNumber = engineLayer;
    return result;
}

int CKImgLayer::MirrorSelection(int kind, const gPoint* point)
{
    Preamble();
    if (kind < 0 || kind > 3) {
        currentRasterLayerNumber = engineLayer;
        return 0;
    }
    reditLayerStatus s{};
    s.layernum = currentRasterLayerNumber;
    (void)RasterEdit(REDIT_LAYER_STATUS, &s); // zeros without an image
    constexpr double halfPi = kPi / 2;
    reditMirror h{};
    switch (kind) {
    // The centre lines of the image lie between its middle pixels when the
    // side is even: column x goes to W - 1 - x, so a second mirror gives
    // the image back.
    case 0: h = {halfPi, {(s.imageWidth - 1) * 0.5, 0}, 0}; break;
    case 1: h = {0, {0, (s.imageHeight - 1) * 0.5}, 0}; break;
    case 2: h = {halfPi, {point->x, 0}, 0}; break;
    default: h = {0, {0, point->y}, 0}; break;
    }
    const int status = RasterEdit(REDIT_MIRROR, &h);
    (void)reselect();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::CopySelectionArray(const gPoint* base, int columns, int rows, double dx, double dy,
                                   double fx, double fy)
{
    Preamble();
    const auto finish = [this](int result) {
        currentRasterLayerNumber = engineLayer;
        return result;
    };
    reditBounds b{};
    (void)RasterEdit(REDIT_BOUNDS, &b); // always succeeds
    gExtents window{};
    if (b.selection.xmin != b.selection.xmax || b.selection.ymin != b.selection.ymax)
        window = b.selection;
    reditStatus st{};
    (void)RasterEdit(REDIT_STATUS, &st); // zeros without an image; the cut then fails
    if (window.xmax >= st.width)
        window.xmax = st.width - 1;
    if (window.ymax >= st.height)
        window.ymax = st.height - 1;
    const std::u16string cutFile = CutWorkFilePath().u16string();
    reditCut cut{};
    if (!ImgLayerFileName(cutFile, cut.fn))
        return finish(0);
    cut.window = window;
    cut.fmt = 10;
    const int cutStatus = RasterEdit(REDIT_CUT, &cut);
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
    if (cutStatus != REDIT_OK)
        return finish(0);

    const auto pasteAt = [&](double x, double y) {
        reditPaste p = pasteHandle({x, y});
        (void)ImgLayerFileName(cutFile, p.fn); // fitted above
        reditStatus ignored{};
        (void)RasterEdit(REDIT_STATUS, &ignored);
        (void)RasterEdit(REDIT_CANCEL, nullptr); // the previous copy stays in the image
        (void)RasterEdit(REDIT_PASTE, &p);       // a failure shows in the re-selection
        return reselect() == REDIT_OK;
    };
    for (int i = 1; i < columns; ++i)
        if (!pasteAt(base->x + i * dx * fx, base->y))
            return finish(0);
    std::error_code ec;
    for (int j = 1; j < rows; ++j)
        for (int k = 0; k < columns && std::filesystem::exists(CutWorkFilePath(), ec); ++k)
            if (!pasteAt(base->x + k * dx * fx, base->y - j * dy * fy))
                return finish(0);
    (void)reselect();
    blank = 0;
    return finish(1);
}
