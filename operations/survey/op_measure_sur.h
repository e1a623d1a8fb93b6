// The coordinate management and the grid correction by pointing.
//
//   VCKOpMeasureSur   mode 1 (command 33813 in survey mode) and mode 3
//                     (command 33765 before the grid): the pointing aids
//                     of "座標管理", sub-mode 1 the scale by a known
//                     length, 2 the origin picked, 3 origin, axis and side
//                     by three points, each ending in the dialog again;
//                     mode 2 (and mode 3 once the grid is set up) the grid
//                     input: the user clicks where each grid point lies on
//                     the scan, then the active layer's raster is
//                     rubber-sheeted so that the points move onto the grid
//                     (op_measure_sur_grid.cpp)
//   ToRotatedFrame    a sheet point in the survey frame (mm)
#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/model/dlg_measure.h"
#include "dialogs/model/dlg_warping_graph.h"
#include "operations/operate.h"
#include "operations/survey/survey_dialogs.h"

// The inverse of the document's survey frame: `p` less the frame origin,
// turned back by the rotation and, with the flip, y reversed.
tagDVT2D ToRotatedFrame(tagDVT2D p, tagDVT2D origin, double rotation, int32_t flip);

class VCKOpMeasureSur : public VCKOperate {
public:
    enum Mode : int32_t { kScaleSetting = 1, kGridInput = 2, kGridSetUp = 3 };
    enum SubMode : int32_t { kNone = 0, kMeasure = 1, kPick = 2, kThreePoints = 3 };

    // `view` is the active view (the grid input zooms it), `restore` where
    // it goes back to once every grid point is in. In mode 2 the grid input
    // starts at once on the document's points in use.
    VCKOpMeasureSur(CFsView* view, int32_t mode, int32_t subMode, const CoordinateValues& values,
                    const ViewPlace& restore);

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // The document's grid-correction flag goes and its views redraw.
    void End() override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    int32_t Mode() const { return mode_; }
    int32_t SubMode() const { return subMode_; }
    bool GridInput() const { return gridInput_; }
    const CoordinateValues& Values() const { return values_; }
    // The points of the grid input, and the one to be entered next.
    const std::vector<GridPoint>& Working() const { return working_; }
    size_t Current() const { return current_; }
    double StoredZoom() const { return storedZoom_; }

private:
    // Sub-modes.
    void measured();
    // "座標管理" again until it hands over to a pointing aid, the grid
    // input or another command.
    void dialogLoop();
    void setCursor(uint32_t cursor);

    // Grid input (op_measure_sur_grid.cpp).
    void buildWorking();
    void zoomToEntry(size_t index, bool store);
    // Spacing, survey grid and points; true when the grid input started.
    bool gridSetUp();
    void startGridInput();
    void gridPoint(tagDVT2D point);
    void allPointsIn();
    void gridStepBack();
    // The correction of the active layer's raster under one undo record.
    void applyCorrection();

    CFsDoc* doc() const { return document_; }

    int32_t subMode_;
    int32_t mode_;
    std::vector<GridPoint> working_;
    size_t current_ = 0;
    bool gridInput_ = false;
    CoordinateValues values_;
    ViewPlace restore_;
    double storedZoom_ = 1;
    tagDVT2D first_{};
    tagDVT2D second_{};
    tagDVT2D third_{};
};
