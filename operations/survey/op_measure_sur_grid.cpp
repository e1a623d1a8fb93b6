// The grid input of VCKOpMeasureSur and the correction it ends in.
#include <cmath>

#include "dialogs/model/dialog_host.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "geometry/units.h"
#include "operations/survey/op_measure_sur.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kUndoGridCorrection = 60;

} // namespace

// Copies the enabled points in document order and starts again at the first. allPointsIn relies on
// that order when it writes the copies back.
void VCKOpMeasureSur::buildWorking()
{
    working_.clear();
    current_ = 0;
    if (!document_)
        return;
    for (const GridPoint& point : document_->gridPoints)
        if (point.enabled)
            working_.push_back(point);
}

void VCKOpMeasureSur::zoomToEntry(size_t index, bool store)
{
    if (!view_ || index >= working_.size())
        return;
    // The casts keep 1 / 500 from becoming 0 in integer division. With that scale and a grid
    // spacing of 100, the half width is 100 * 1000 * 0.5 / 500 = 100 mm.
    const double scale = double(values_.numerator) / double(values_.denominator);
    // Half a grid cell on the sheet each way.
    double halfWidth = scale * RoundTo6(document_->survey.gridX * 1000.0) * 0.5;
    double halfHeight = scale * RoundTo6(document_->survey.gridY * 1000.0) * 0.5;
    // Keeps a zoom the user has changed since the reference was stored. At twice storedZoom_ both
    // halves shrink to a half, so the next point appears at the magnification in use.
    if (!store && view_->zoom > 0) {
        halfWidth *= storedZoom_ / view_->zoom;
        halfHeight *= storedZoom_ / view_->zoom;
    }
    const tagDVT2D centre = working_[index].target;
    view_->ZoomToRect({centre.x - halfWidth, centre.y - halfHeight},
                      {centre.x + halfWidth, centre.y + halfHeight});
    // Read after the zoom, as the reference for the points that follow.
    if (store)
        storedZoom_ = view_->zoom;
}

void VCKOpMeasureSur::startGridInput()
{
    buildWorking();
    document_->gridCorrection = 1;
    zoomToEntry(current_, true);
    setCursor(kCursorGridInput);
    gridInput_ = true;
}

bool VCKOpMeasureSur::gridSetUp()
{
    subMode_ = kNone;
    gridInput_ = false;
    if (!ShowGridDialogs(*document_, view_))
        return false;
    startGridInput();
    return true;
}

void VCKOpMeasureSur::gridPoint(tagDVT2D point)
{
    step_ = 2;
    if (current_ >= working_.size())
        return;
    GridPoint& entry = working_[current_];
    entry.entered = point;
    const tagDVT2D frame =
        ToRotatedFrame(point, {values_.originX, values_.originY}, values_.rotation, values_.flip);
    // Sheet mm at the drawing scale to whole survey metres.
    const double toMetres = double(values_.denominator) / double(values_.numerator) / 1000;
    // Rounding comes before the cut so that 61.9999999999 counts as 62 and not 61. At 1 : 500 one
    // millimetre is 0.5 m, so a frame x of 123.4 gives 61.7, cut to 61, plus the survey origin.
    entry.surveyX =
        static_cast<int32_t>(std::trunc(RoundTo6(frame.x * toMetres))) + document_->survey.originX;
    entry.surveyY =
        static_cast<int32_t>(std::trunc(RoundTo6(frame.y * toMetres))) + document_->survey.originY;
    entry.done = 1;
    // Moved on before allPointsIn runs, which steps it back by one if its dialog is declined.
    ++current_;
    if (current_ < working_.size())
        zoomToEntry(current_, false);
    else
        allPointsIn();
}

void VCKOpMeasureSur::allPointsIn()
{
    CFsDoc& doc = *document_;
    // Copies go back by order, not by number: with points 1 and 3 enabled, working_[0] goes to 1
    // and working_[1] to 3. The enabled flags must therefore be the same as when the list was
    // built.
    size_t next = 0;
    for (GridPoint& point : doc.gridPoints)
        if (point.enabled && next < working_.size())
            point = working_[next++];
    if (view_)
        RestorePlace(*view_, restore_);
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    if (!ShowGridPointDialog(doc, view_)) {
        --current_; // the last point can be entered again
        return;
    }
    gridInput_ = false;
    // Rebuilt from the document, so the correction uses the points as they stand after the dialog.
    buildWorking();
    applyCorrection();
    doc.gridCorrection = 0;
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    const uint32_t last = documentFrame().LastCommand();
    if (last == 0 || last == ID_MODIFY_WARPING2)
        HandBack(doc);
    else
        documentFrame().PostCommand(last);
}

void VCKOpMeasureSur::gridStepBack()
{
    if (current_ > 0) {
        --current_;
        zoomToEntry(current_, false);
        return;
    }
    // At the first point the way back leads through the dialogs in turn: the point dialog, which
    // restarts the input if accepted, then the grid set-up, then the coordinate dialog.
    CFsDoc& doc = *document_;
    for (GridPoint& point : doc.gridPoints)
        point.done = 0;
    if (ShowGridPointDialog(doc, view_)) {
        buildWorking();
        zoomToEntry(current_, true);
        gridInput_ = true;
        return;
    }
    gridInput_ = false;
    if (gridSetUp())
        return;
    dialogLoop();
}

void VCKOpMeasureSur::applyCorrection()
{
    CFsDoc& doc = *document_;
    doc.SetModifiedFlag(1);
    WaitCursor wait;
    std::vector<gPoint> from, to;
    for (const GridPoint& point : working_) {
        // Entry i of both lists belongs to the same grid point, clicked place and target, in
        // pixels. Each axis has its own factor: at 8 pixels per mm, 10 mm becomes 80.
        from.push_back({point.entered.x * doc.pixelsPerMmX, point.entered.y * doc.pixelsPerMmY});
        to.push_back({point.target.x * doc.pixelsPerMmX, point.target.y * doc.pixelsPerMmY});
    }
    if (!doc.HasLayerTable())
        return;
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    // The record keeps the picture before anything is selected: a
    // selection open at that moment would be lifted and pasted back.
    const bool opened = doc.BeginUndoRecord(kUndoGridCorrection, 0, 0);
    // A blank layer or a failed selection skips the warp, yet the steps below still run, so an
    // opened undo record is closed either way.
    if (layer.blank == 0 && layer.SelectWholeImage(0, 0))
        (void)layer.WarpImage(from.data(), to.data(), static_cast<int>(from.size()));
    // The pixels stay where they are, nothing selected.
    (void)layer.CancelSelection();
    layer.UpdateSelectionFlag();
    if (opened)
        doc.EndUndoRecord(1);
}
