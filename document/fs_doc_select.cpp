// Commands that select or deselect everything, leave a selection, switch
// the raster selection mode and the point mode, and the selection extents
// most redraws use.
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "platform/ui.h"

#include <cmath>

namespace {

// Measures the current selection and runs the commands that change it: vector mode works on the
// root group and the selection list, raster mode on the active layer. Commands change the
// selection or a mode flag and, where the picture is affected, have the frame redraw its views.
// Raster bounds come from the layer the engine has current, so the active layer has to be made
// current before they are read. In those bounds a box shrunk to a point means that nothing is
// selected.
bool boundsOf(gExtents& image, gExtents& selection)
{
    reditBounds b;
    if (GetLayerBounds(&b) != REDIT_OK)
        return false;
    image = b.image;
    selection = b.selection;
    return true;
}

bool isPoint(const gExtents& e)
{
    return e.xmin == e.xmax && e.ymin == e.ymax;
}

// Widens [lo, hi] about its middle so that its half length is at least f.
void widen(double& lo, double& hi, double f)
{
    const double half = (hi - lo) / 2;
    // With lo 4, hi 6 and f 3 the half length is 1, so both ends move out by 2, to 2 and 8.
    if (half < f) {
        lo -= f - half;
        hi += f - half;
    }
}

} // namespace

// Returns 1 with the box in sheet units, or 0 with the box left as the caller set it, so callers
// that use it regardless must initialise it.
int CFsDoc::GetSelectionExtents(DBox& box)
{
    if (vectorMode) {
        DBox selected;
        if (selection.total == 0 || !RootGroup()->GetSelectedBoundingBox(selected))
            return 0;
        // A straight horizontal or vertical line has a box without height or width; this gives
        // both sides a length of at least twice screenFactor.
        widen(selected.minX, selected.maxX, screenFactor);
        widen(selected.minY, selected.maxY, screenFactor);
        box = selected;
        return 1;
    }
    gExtents image{}, selected{};
    if (!HasLayerTable() || !boundsOf(image, selected) || isPoint(selected))
        return 0;
    // Pixels become millimetres: at 12 pixels per mm, pixel 300 lies at 25 mm.
    box = DBox{selected.xmin / pixelsPerMmX, selected.ymin / pixelsPerMmY,
               selected.xmax / pixelsPerMmX, selected.ymax / pixelsPerMmY};
    return 1;
}

void CFsDoc::OnSelectAll()
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_SELECT_ALL);
    WaitCursor wait;
    if (vectorMode) {
        grips.clear();
        Operations().StartOperation(CMD_SELECT);
        int selected = 0;
        if (drawableOnly) {
            selected = RootGroup()->SelectAllDrawable(&selection);
        } else {
            (void)ClearSelection(1); // whether anything was selected before does not matter
            selected = RootGroup()->SelectAll(0, &selection);
        }
        if (selected && !selection.indices.empty())
            SyncDimSelectMode();
        Operations().ShowSelectionGrips();
    } else if (HasLayerTable()) {
        // The rectangle selection changes the last command; select-all keeps it.
        frame.SendCommand(ID_SELECT_RECT);
        frame.SetLastCommand(ID_SELECT_ALL);
        // GetSelectionExtents below reads the bounds of this same engine layer.
        MakeEngineLayerCurrent(activeLayer);
        (void)Layer(activeLayer).SelectWholeImage(0, 0); // an empty image selects nothing
    }
    DBox box = DBox::Zero();
    (void)GetSelectionExtents(box); // without a selection the box stays empty
    frame.UpdateAllViews(*this, 1, &box);
}

void CFsDoc::OnSelectClear()
{
    documentFrame().SetLastCommand(ID_SELECT_CLEAR);
    (void)ClearSelection(0); // the redraw below covers both outcomes
    documentFrame().UpdateAllViews(*this, 0, nullptr);
}

void CFsDoc::OnSelectEscape()
{
    DocumentFrame& frame = documentFrame();
    if (Operations().CurrentOperation() == ID_EDIT_TRACKER)
        undo_->CloseTrackRecord();
    // The cut work file goes only when a selection was really dropped; the error_code overload
    // keeps a missing file from throwing.
    if (ClearSelection(0)) {
        std::error_code error;
        std::filesystem::remove(CutWorkFilePath(), error); // absent is fine
    }
    if (vectorMode)
        selectAndCut = 0;
    // The speckle sizes are scaled by pixels per mm here. Without a layer table drawableOnly stays
    // set.
    if (drawableOnly && HasLayerTable()) {
        (void)Layer(activeLayer)
            .SelectSpeckles(0, Options().SpeckleX * pixelsPerMmX,
                            Options().SpeckleY * pixelsPerMmY);
        drawableOnly = 0;
    }
    frame.UpdateAllViews(*this, 0, nullptr);
    grips.clear();
    Operations().StartOperation(CMD_SELECT);
}

void CFsDoc::OnSelectAddMode()
{
    rasterRemoveMode = 0;
}

void CFsDoc::OnSelectRemoveMode()
{
    // Choosing remove mode a second time returns to adding.
    rasterRemoveMode = rasterRemoveMode ? 0 : 1;
}

void CFsDoc::OnSelectCutMode()
{
    // Leaving cut mode keeps the selection; entering it drops the selection, and redraws only if
    // there was one.
    if (selectAndCut == 1) {
        selectAndCut = 0;
        return;
    }
    selectAndCut = 1;
    if (ClearSelection(0))
        documentFrame().UpdateAllViews(*this, 0, nullptr);
}

void CFsDoc::OnPointMode(uint32_t command)
{
    // The command's distance from the first one picks the bit: two past it gives 1 << 2 = 4. A
    // command below the first would wrap the unsigned difference.
    docApp().pointMode = static_cast<uint16_t>(1u << (command - CMD_POINT_MODE_FIRST));
}

void CFsDoc::OnPointModeCycle()
{
    uint16_t& mode = docApp().pointMode;
    // Doubling steps 2, 4, 8; the next value, 16, falls back to 2. A start at 1 also goes to 2.
    mode = static_cast<uint16_t>(mode * 2);
    if (mode > 8)
        mode = 2; // free points are left out of the cycle
}

void CFsDoc::OnViewRedraw()
{
    documentFrame().SetLastCommand(ID_VIEW_REDRAW);
    documentFrame().UpdateAllViews(*this, 0, nullptr);
}

void CFsDoc::OnReselectPrevious()
{
    if (!HasLayerTable())
        return;
    CKImgLayer& layer = Layer(activeLayer);
    if (layer.engineLayer >= 0)
        MakeEngineLayerCurrent(activeLayer);
    layer.ReselectPrevious();
    documentFrame().UpdateAllViews(*this, 0, nullptr);
}

void CFsDoc::OnCancelRasterSelection()
{
    if (HasLayerTable())
        (void)Layer(activeLayer).CancelSelection(); // nothing to cancel is no failure
    documentFrame().UpdateAllViews(*this, 0, nullptr);
}

void CFsDoc::OnSwapLayerScaleFlags()
{
    // Swapping twice restores both flags. OnScaleSelectionBy2 acts only while rasterScaleFlag is
    // set, so the swap can switch that command on or off.
    if (HasLayerTable())
        std::swap(Layer(activeLayer).rasterScaleFlag, Layer(activeLayer).rasterScaleFlagAlt);
    documentFrame().UpdateAllViews(*this, 0, nullptr);
}

CFsDoc::CommandState CFsDoc::OnUpdateSelectCommand(uint32_t command)
{
    CommandState state;
    const bool haveLayer = HasLayerTable();
    // The test for a layer table comes first so that Layer is not asked for without one.
    const bool activeBlank = !haveLayer || Layer(activeLayer).blank != 0;
    switch (command) {
    case ID_SELECT_ALL:
    case ID_SELECT_CLEAR:
        state.enabled = vectorMode ? RootGroup()->Count() > 0 : !activeBlank;
        break;
    case CMD_SELECT_VIEWER_AREA: state.enabled = !vectorMode && !activeBlank; break;
    case CMD_SELECT_ADD_MODE: {
        if (haveLayer) {
            // This state query has a side effect: the active layer stays the engine's current one
            // afterwards.
            MakeEngineLayerCurrent(activeLayer);
            gExtents image{}, selected{};
            state.enabled = boundsOf(image, selected) && !isPoint(image);
        }
        state.checked = rasterRemoveMode == 0;
        break;
    }
    case CMD_SELECT_REMOVE_MODE:
        state.enabled = haveLayer && Layer(activeLayer).hasSelection != 0;
        state.checked = rasterRemoveMode == 1;
        break;
    case CMD_SELECT_CUT_MODE:
        state.enabled = true;
        state.checked = selectAndCut == 1;
        break;
    case CMD_POINT_MODE_CYCLE:
        state.enabled = true;
        state.checked = (docApp().pointMode & 0x20) != 0; // never: the cycle has no mark
        break;
    default:
        if (command >= CMD_POINT_MODE_FIRST && command <= CMD_POINT_MODE_LAST) {
            state.enabled = true;
            // Tests the same bit that OnPointMode sets.
            state.checked = (docApp().pointMode & (1u << (command - CMD_POINT_MODE_FIRST))) != 0;
        } else {
            state.enabled = true;
        }
    }
    return state;
}

int CFsDoc::GetSelectionCenter(tagDVT2D& centre)
{
    DBox box = DBox::Zero();
    if (!GetSelectionExtents(box))
        return 0;
    // The transform commands use this midpoint as their fixed point; on failure it is left
    // untouched.
    centre = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
    return 1;
}
