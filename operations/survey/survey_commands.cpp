/*
 * Runs the dialogs for the drawing scale and for grid correction, and turns the way a dialog ended
 * into the operation to install. Both commands fill a CoordinateValues from the document, let the
 * coordinate dialog change it, and hand it to VCKOpMeasureSur when a pointing aid was chosen, so
 * typed values travel with the operation. Outside survey mode the scale command uses the plain
 * ratio dialog instead. UpdateGridCorrection tells when the grid command is enabled and checked.
 */
#include "operations/survey/survey_commands.h"

#include <memory>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "operations/survey/op_measure.h"
#include "operations/survey/op_measure_sur.h"
#include "resources/command_ids.h"

namespace {

struct PointingAid {
    int32_t subMode;
    uint32_t cursor;
};

// The pointing aid a coordinate dialog's end code hands over to; none for
// OK and Cancel.
bool pointingAid(int code, PointingAid& aid)
{
    switch (code) {
    case CDlgSetMeasure2::kMeasureCode:
        aid = {VCKOpMeasureSur::kMeasure, kCursorMeasure};
        return true;
    case CDlgSetMeasure2::kPickCode: aid = {VCKOpMeasureSur::kPick, kCursorPick}; return true;
    case CDlgSetMeasure2::kThreePointsCode:
        aid = {VCKOpMeasureSur::kThreePoints, kCursorThreePoints};
        return true;
    default: return false;
    }
}

// Without a view the defaults of ViewPlace apply: zoom 1 and centre 0.5, 0.5.
ViewPlace placeOf(const CFsView* view)
{
    return view ? PlaceOf(*view) : ViewPlace{};
}

} // namespace

void ScaleSetting(COpCmdManager& manager)
{
    CFsDoc& doc = manager.Document();
    documentFrame().SetLastCommand(ID_OPTION_MEASURE);
    if (Options().General.surveyMode) {
        CoordinateValues values = CoordinateValuesOf(doc);
        PointingAid aid{};
        // The dialog changes values in place, so the operation below starts from what the user
        // typed, although only OK writes the scale to the document.
        if (!pointingAid(ShowCoordinateDialog(doc, values), aid))
            return; // OK has stored the values
        CFsView* view = manager.ActiveView();
        (void)manager.InstallOperation(
            std::make_unique<VCKOpMeasureSur>(view, VCKOpMeasureSur::kScaleSetting, aid.subMode,
                                              values, placeOf(view)),
            ID_OPTION_MEASURE, aid.cursor, 0);
        return;
    }
    // True stands for the measure button, not for OK: after OK the ratio is already stored and no
    // operation starts.
    if (ShowScaleDialog(doc, doc.scaleNumerator, doc.scaleDenominator))
        (void)manager.InstallOperation(std::make_unique<VCKOpMeasure>(), ID_OPTION_MEASURE,
                                       kCursorMeasure, 0);
}

void GridCorrection(COpCmdManager& manager)
{
    CFsDoc& doc = manager.Document();
    documentFrame().SetLastCommand(ID_MODIFY_WARPING2);
    CFsView* view = manager.ActiveView();
    // Taken once, before any dialog, because the grid point dialog can scroll and zoom the view;
    // the operation gets the place from before that.
    const ViewPlace restore = placeOf(view);
    // Each round reads the document again, so values stored by OK reappear if the user cancels the
    // spacing dialog and lands back here. A pointing aid, Cancel or confirmed grid points end the
    // loop.
    for (;;) {
        CoordinateValues values = CoordinateValuesOf(doc);
        const int code = ShowCoordinateDialog(doc, values);
        if (PointingAid aid{}; pointingAid(code, aid)) {
            (void)manager.InstallOperation(
                std::make_unique<VCKOpMeasureSur>(view, VCKOpMeasureSur::kGridSetUp, aid.subMode,
                                                  values, restore),
                ID_MODIFY_WARPING2, aid.cursor, 0);
            return;
        }
        if (code != kIdOk)
            return;
        if (ShowGridDialogs(doc, view)) {
            (void)manager.InstallOperation(
                std::make_unique<VCKOpMeasureSur>(view, VCKOpMeasureSur::kGridInput,
                                                  VCKOpMeasureSur::kNone, values, restore),
                ID_MODIFY_WARPING2, kCursorGridInput, 0);
            return;
        }
    }
}

DocumentOperations::CommandUpdate UpdateGridCorrection(COpCmdManager& manager)
{
    const CFsDoc& doc = manager.Document();
    // The order matters: Layer() is reached only with an index from 0 to layerCount - 1, so an
    // activeLayer of -1 just disables the command.
    const bool image = doc.HasLayerTable() && doc.activeLayer >= 0 &&
                       doc.activeLayer < doc.layerCount && doc.Layer(doc.activeLayer).blank == 0;
    return {Options().General.surveyMode == 1 && !doc.vectorMode && image,
            manager.IsCurrentCommand(ID_MODIFY_WARPING2)};
}
