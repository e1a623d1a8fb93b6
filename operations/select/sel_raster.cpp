/*
 * Turns selection gestures into changes of the selected pixels on the document's active image
 * layer. Points are converted to image pixels, the remove flag comes from the document's mode and
 * the keys, and a layer call or raster engine command does the pick. VectorizeOnSelect may then
 * turn the result into entities under an undo record. IsActivePictureEmpty and
 * SelectObjectsAlongLine index the active layer unchecked, so HasActiveImageLayer has to hold
 * before they are called.
 */
#include "operations/select/sel_raster.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"
#include "raster/edit/img_vectorize.h"

#include <algorithm>

namespace {

// Both sides must be zero: an extent with x from 3 to 3 and y from 0 to 5 is not a point.
bool isPoint(const gExtents& e)
{
    return e.xmin == e.xmax && e.ymin == e.ymax;
}

// The layer preamble (current engine layer, no display, zoom to the image)
// and REDIT_BOUNDS; false when the command failed.
bool layerBounds(CKImgLayer& layer, reditBounds& bounds)
{
    // GetLayerBounds is given no layer and answers for the current one, so the preamble has to
    // come first.
    layer.Preamble();
    return GetLayerBounds(&bounds) == REDIT_OK;
}

} // namespace

int RasterRemoveFlag(const CFsDoc& doc, uint32_t keys, RemoveInvertKey key)
{
    // VectorizeOnSelect skips removing calls, so answering 0 here lets the Shift kinds convert
    // whatever the remove mode is.
    if (key == RemoveInvertKey::Shift && doc.selectAndCut == kSelectActionVectorize)
        return 0;
    const uint32_t invert = key == RemoveInvertKey::Ctrl ? MK_CONTROL : MK_SHIFT;
    // Reduced to 0 or 1 so that the inversion below stays in that range; a stored mode of 2 would
    // otherwise give -1.
    const int remove = doc.rasterRemoveMode != 0 ? 1 : 0;
    return (keys & invert) != 0 ? 1 - remove : remove;
}

bool HasActiveImageLayer(const CFsDoc& doc)
{
    // A layer without an engine layer would leave the commands to whichever
    // layer the interpreter has current.
    return doc.HasLayerTable() && doc.activeLayer >= 0 && doc.activeLayer < doc.layerCount &&
           doc.Layer(doc.activeLayer).engineLayer >= 0;
}

gPoint DrawingToImagePixels(const CFsDoc& doc, tagDVT2D point)
{
    // A plain scale without offset or rounding: at 8 pixels per mm, 12.5 mm becomes 100 pixels.
    return {point.x * doc.pixelsPerMmX, point.y * doc.pixelsPerMmY};
}

gPoint DeviceToImagePixels(const CFsView& view, DcPoint point)
{
    gPoint out{};
    view.DeviceToImagePixels(point, out.x, out.y);
    return out;
}

gPoint TypedToImagePixels(const CFsView& view, tagDVT2D point)
{
    // Through the device, as a click there would be: the same pixel.
    DcPoint device;
    view.DrawingToDevice(point, device);
    return DeviceToImagePixels(view, device);
}

bool IsActivePictureEmpty(CFsDoc& doc)
{
    reditBounds bounds{};
    return !layerBounds(doc.Layer(doc.activeLayer), bounds) || isPoint(bounds.image);
}

int VectorizeOnSelect(CFsDoc& doc, int remove, int stopWithoutRecord)
{
    if (doc.selectAndCut != kSelectActionVectorize || remove != 0 || !HasActiveImageLayer(doc))
        return 0;
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    if (!layer.hasSelection)
        return 0;
    doc.SetModifiedFlag(1);
    CKUndoMgr& undo = doc.UndoManager();
    const bool recorded = undo.BeginRecord(UNDO_RTOV, {}, 1) != 0;
    if (!recorded && stopWithoutRecord)
        return 0;
    const int converted = layer.VectorizeSelection(doc.RootGroup(), 1);
    layer.UpdateSelectionFlag();
    // The record is closed before the replay below fetches it back through Current.
    undo.EndRecord(1);
    // A failed conversion may still have erased raster; only our own record
    // holds the layer as it was.
    if (!converted && recorded && Options().Convert.deleteRaster)
        if (CKUndoCmd* record = undo.Current())
            record->Replay();
    // Shown after the replay, so the layer is already restored while the message waits. A result
    // of 0 without ConversionFailed passes silently.
    if (!converted && ConversionFailed())
        (void)ui().messageBox(kCannotConvert, u"", MessageButtons::Ok, MessageIcon::Error);
    return converted;
}

int GetRasterSelectionBox(CFsDoc& doc, DBox& box, int32_t layer)
{
    // The caller may ask for a layer other than the active one, so the given index is checked here
    // instead of calling HasActiveImageLayer.
    if (!doc.HasLayerTable() || layer < 0 || layer >= IMG_LAYER_COUNT ||
        doc.Layer(layer).engineLayer < 0)
        return 0;
    CKImgLayer& record = doc.Layer(layer);
    record.Preamble();
    reditStatus status{};
    (void)RasterEdit(REDIT_STATUS, &status); // asked ahead of the bounds; not read
    reditBounds bounds{};
    if (GetLayerBounds(&bounds) != REDIT_OK || isPoint(bounds.selection))
        return 0;
    // The inverse of DrawingToImagePixels: at 8 pixels per mm, an xmin of 80 becomes 10 mm.
    box = DBox{bounds.selection.xmin / doc.pixelsPerMmX, bounds.selection.ymin / doc.pixelsPerMmY,
               bounds.selection.xmax / doc.pixelsPerMmX, bounds.selection.ymax / doc.pixelsPerMmY};
    return 1;
}

int RunRasterSelection(CFsDoc& doc, const std::function<int()>& select)
{
    int result = 0;
    {
        // The inner block ends the wait cursor before the views are redrawn.
        const WaitCursor wait;
        result = select();
    }
    if (result)
        documentFrame().UpdateAllViews(doc, 0, nullptr);
    return result;
}

int SelectRasterAtRelease(CFsDoc& doc, const CFsView& view, tagDVT2D first, DcPoint release,
                          uint32_t keys, bool click)
{
    // The order matters: the emptiness test indexes the layer table with activeLayer, which the
    // first test has validated.
    if (!HasActiveImageLayer(doc) || IsActivePictureEmpty(doc))
        return 0;
    const int remove = RasterRemoveFlag(doc, keys, RemoveInvertKey::Ctrl);
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    const gPoint end = DeviceToImagePixels(view, release);
    return RunRasterSelection(doc, [&] {
        if (click) {
            // Leaving here also skips VectorizeOnSelect, so a click that misses does not convert a
            // selection made earlier.
            if (!layer.SelectObjectAt(&end, remove))
                return 0; // no object there: nothing to show
        } else {
            const gPoint start = DrawingToImagePixels(doc, first);
            (void)layer.SelectCrossingWindow(&start, &end, remove); // an empty window picks nothing
        }
        (void)VectorizeOnSelect(doc, remove);
        return 1;
    });
}

int SelectRasterTyped(CFsDoc& doc, const CFsView& view, tagDVT2D first, tagDVT2D second, bool click)
{
    if (!HasActiveImageLayer(doc))
        return 0;
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    const gPoint end = TypedToImagePixels(view, second);
    return RunRasterSelection(doc, [&] {
        // A miss does not stop here, so the vectorize step still runs on whatever the layer has
        // selected.
        if (click) {
            (void)layer.SelectObjectAt(&end, 0); // typed, the views are redrawn all the same
        } else {
            const gPoint start = DrawingToImagePixels(doc, first);
            (void)layer.SelectCrossingWindow(&start, &end, 0);
        }
        (void)VectorizeOnSelect(doc, 0);
        return 1;
    });
}

int SelectObjectsAlongLine(CFsDoc& doc, gPoint start, gPoint end, int remove)
{
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    layer.Preamble();
    reditLayerStatus status{};
    status.layernum = layer.engineLayer;
    (void)RasterEdit(REDIT_LAYER_STATUS, &status); // asked ahead of the pick; not read
    (void)RasterEdit(remove ? REDIT_REMOVE : REDIT_ADD, nullptr);
    gPoint vertices[2] = {start, end};
    reditPLine line{};
    // The extents need the smaller coordinates first, while the vertices keep the drawn order:
    // from (40, 10) to (5, 30) gives 5, 10, 40, 30.
    line.source.extents = {std::min(start.x, end.x), std::min(start.y, end.y),
                           std::max(start.x, end.x), std::max(start.y, end.y)};
    line.source.vertexCount = 2;
    line.source.flags = 0; // open
    // Points at the local array, which has to stay alive until REDIT_PLINE returns.
    line.source.vertices = vertices;
    line.width = 1;
    const int result = RasterEdit(REDIT_PLINE, &line);
    // Done whatever the pick answered, so a failed one does not leave the engine removing.
    if (remove)
        (void)RasterEdit(REDIT_ADD, nullptr); // the engine is left adding
    layer.UpdateSelectionFlag();
    return result == REDIT_OK ? 1 : 0;
}
