/*
 * Shows the scale, coordinate and grid dialogs and carries their answers into the document. A
 * changed scale is followed by a refresh of all extents and then a redraw of the views, while a
 * changed origin alone needs just the redraw. ShowGridDialogs chains the spacing and point dialogs
 * and keeps doc.gridCorrection in step with them. PlaceOf, RestorePlace and HandBack serve
 * operations that must put the view or the selection command back.
 */
#include "operations/survey/survey_dialogs.h"

#include <algorithm>
#include <cstdlib>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_distance.h"
#include "dialogs/model/dlg_warping_graph.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "geometry/angles.h"
#include "operations/op_cmd_manager.h"
#include "operations/operate.h"
#include "platform/ui.h"
#include "resources/command_ids.h"

namespace {

constexpr uint32_t kVectorSelection = 33486;

void redrawAll(const CFsDoc& doc)
{
    documentFrame().UpdateAllViews(doc, 0, nullptr);
}

} // namespace

ViewPlace PlaceOf(const CFsView& view)
{
    return {view.zoom, view.centerX, view.centerY};
}

void RestorePlace(CFsView& view, const ViewPlace& place)
{
    const ViewPlace before = PlaceOf(view);
    view.zoom = place.zoom;
    view.centerX = place.centerX;
    view.centerY = place.centerY;
    // The new place must be set before this call. If it reports failure, all three values go back
    // together, so an old zoom is not left with a new centre.
    if (!view.UpdateScrollSizes()) {
        view.zoom = before.zoom;
        view.centerX = before.centerX;
        view.centerY = before.centerY;
    }
    view.Window().Invalidate(nullptr, true);
}

CoordinateValues CoordinateValuesOf(const CFsDoc& doc)
{
    CoordinateValues v;
    v.numerator = doc.scaleNumerator;
    v.denominator = doc.scaleDenominator;
    // The names cross: the dialog's offset is the survey's origin, and the dialog's origin is the
    // survey's offset. On the way back the offset goes through SetSurveyOffset and the origin
    // through SetMeasureOrigin.
    v.offsetX = doc.survey.originX;
    v.offsetY = doc.survey.originY;
    v.originX = doc.survey.offsetX;
    v.originY = doc.survey.offsetY;
    v.rotation = doc.survey.rotation;
    v.flip = doc.survey.flip;
    return v;
}

void StoreCoordinateValues(CFsDoc& doc, const CoordinateValues& v)
{
    doc.SetMeasureScale(v.numerator, v.denominator);
    doc.SetSurveyOffset(v.offsetX, v.offsetY);
    doc.SetMeasureOrigin(v.originX, v.originY, v.rotation, v.flip);
    // Entities sized by the scale (texts, dimensions) measure again.
    doc.RootGroup()->RefreshAllExtents();
    redrawAll(doc);
}

int ShowCoordinateDialog(CFsDoc& doc, CoordinateValues& values)
{
    CDlgSetMeasure2 dialog(values);
    dialog.layerHeightMm = doc.SheetHeightMm();
    // Stores the frame without the scale, hence no refresh of extents. What it writes stays in the
    // document even when the dialog then ends with Cancel, since nothing below takes it back.
    dialog.storeOrigin = [&doc](const CoordinateValues& v) {
        doc.SetSurveyOffset(v.offsetX, v.offsetY);
        doc.SetMeasureOrigin(v.originX, v.originY, v.rotation, v.flip);
        redrawAll(doc);
    };
    const int code = dialogHost().Show(dialog);
    if (code == kIdCancel)
        return code;
    values = dialog.values;
    if (code == kIdOk)
        StoreCoordinateValues(doc, values);
    return code;
}

bool ShowScaleDialog(CFsDoc& doc, double numerator, double denominator)
{
    CDlgSetMeasure dialog(numerator, denominator);
    if (dialogHost().Show(dialog) == kIdOk) {
        // The dialog starts from doubles, but the document receives the two whole numbers that
        // StoredScale fills in.
        int32_t a = 1, b = 1;
        dialog.StoredScale(a, b);
        doc.SetMeasureScale(a, b);
        doc.RootGroup()->RefreshAllExtents();
        redrawAll(doc);
    }
    return dialog.measure;
}

bool HasGridPointInUse(const CFsDoc& doc)
{
    return std::any_of(doc.gridPoints.begin(), doc.gridPoints.end(),
                       [](const GridPoint& p) { return p.enabled != 0; });
}

bool ShowGridPointDialog(CFsDoc& doc, CFsView* view)
{
    CDlgWarpingGraph dialog(doc.gridPoints);
    // Scrolling and zooming need a view, so these callbacks stay unset without one; redrawViews
    // needs only the document and is set either way.
    if (view) {
        dialog.scrollView = [view](int32_t dx, int32_t dy) {
            const DcPoint at = view->Window().ScrollPosition();
            // The step is relative: from (100, 40), a dx of 10 and a dy of -5 scroll to (110, 35).
            view->Window().ScrollTo({at.x + dx, at.y + dy});
            view->Window().Invalidate(nullptr, true);
        };
        dialog.zoomView = [view](int32_t step) {
            if (step > 0)
                view->OnZoomIn();
            else
                view->OnZoomOut();
        };
        dialog.fitView = [view] { view->OnZoomAll(); };
    }
    dialog.redrawViews = [&doc] { redrawAll(doc); };
    if (dialogHost().Show(dialog) != kIdOk)
        return false;
    doc.gridPoints = dialog.points;
    return true;
}

bool ShowGridDialogs(CFsDoc& doc, CFsView* view)
{
    for (;;) {
        // A negative stored spacing is raised to 0 before the cast; -1 would otherwise become
        // 4294967295.
        CDlgDistance spacing(static_cast<uint32_t>(std::max(doc.survey.gridX, 0)),
                             static_cast<uint32_t>(std::max(doc.survey.gridY, 0)));
        if (dialogHost().Show(spacing) != kIdOk)
            return false;
        doc.survey.gridX = static_cast<int32_t>(spacing.gridX);
        doc.survey.gridY = static_cast<int32_t>(spacing.gridY);
        doc.BuildSurveyGrid();
        // The flag stays 1 only on the successful return. A cancelled point dialog, or a confirmed
        // one with no point in use, falls through to the reset below and the spacing is asked
        // again; the spacing and the grid built from it remain in the document.
        doc.gridCorrection = 1;
        if (ShowGridPointDialog(doc, view)) {
            if (HasGridPointInUse(doc))
                return true;
            (void)ui().messageBox(kNoGridPoints, u"", MessageButtons::Ok, MessageIcon::Warning);
        }
        doc.gridCorrection = 0;
        redrawAll(doc);
    }
}

COpCmdManager* ManagerOf(CFsDoc& doc)
{
    // Gives null when the document's operations are of another class, so callers must test the
    // result.
    return dynamic_cast<COpCmdManager*>(&doc.Operations());
}

void HandBack(CFsDoc& doc)
{
    // Without an operation manager only the cursor is skipped; the selection is still cleared and
    // the command still posted.
    if (COpCmdManager* manager = ManagerOf(doc))
        manager->SetDocumentCursor(0);
    (void)doc.ClearSelection(0);
    if (doc.vectorMode) {
        // The toggle from raster selection brings vector mode back with
        // object selection.
        doc.vectorMode = 0;
        documentFrame().PostCommand(kVectorSelection);
    } else {
        documentFrame().PostCommand(CMD_SELECT);
    }
}
