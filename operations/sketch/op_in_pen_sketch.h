// Pen sketch (command 33614): free-hand strokes with three pens, each with
// its own width and layer (Options().PenSketch), and a stroke eraser.
//
//   VCKOpInPenSketch    the operation; it is also what its palette
//                       (CDlgSketch) and the command bar's pen controls
//                       act on
//
// While the left button is held the cursor path is sampled into a stroke:
// the first two points always, then a point for every move of more than 3
// pixels in x or y, and the release point last. The release makes the
// stroke one sketch entity (undo type 21). In eraser mode a dragged
// segment removes the sketches it crosses (undo type 17). Points are never
// snapped. The stroke in progress is drawn over a copy of the view taken
// at the press, which is put back before each new drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dlg_sketch.h"
#include "entities/pen_sketch.h"
#include "operations/operate.h"

class VCKOpInPenSketch : public VCKOperate, public PenSketchTarget {
public:
    static constexpr int32_t kUndoNewSketch = 21;
    static constexpr int32_t kUndoErase = 17;
    // Pixels the cursor must move in x or y before a point is taken.
    static constexpr int32_t kSampleStep = 3;

    VCKOpInPenSketch();
    ~VCKOpInPenSketch() override;

    // Takes the current attributes, then pen 0's settings.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    std::vector<int32_t> GetOptionControls() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnMouseMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int32_t GetStepPickKind() override { return 6; }

    // --- The tools ------------------------------------------------------------------
    // Pens 0-2; any other index is ignored.
    void SelectPen(int32_t pen);
    void UsePen1() { UsePen(0); }
    void UsePen2() { UsePen(1); }
    void UsePen3() { UsePen(2); }
    // The palette: made on first use, shown or hidden in turn (1), or
    // detached and hidden (0).
    void ShowSketchDialog(int show);
    // The command bar's layer and width boxes chose (with notify).
    void TakeBarLayer(int32_t layer);
    void TakeBarWidth(double width);

    // --- PenSketchTarget -------------------------------------------------------------
    int32_t PenIndex() const override { return pen_; }
    bool InEraserMode() const override { return eraserMode_ != 0; }
    void UsePen(int32_t pen) override;
    void UseEraser() override;
    // Every sketch of the drawing, as one undo step; nothing without one.
    void DeleteAllSketches() override;
    void SetTemplateWidth(double width) override;
    void SetTemplateLayer(int32_t layer) override;
    // The strokes so far as one sketch entity; 1 when one was appended.
    int CommitStrokes() override;
    std::vector<PenLayerEntry> DocumentLayers() const override;
    double ViewPixelsPerMm() const override;
    void SetPixelWidth(int32_t width) override { template_.deviceWidth = width; }
    void ShowWidthOnBar(double width) override;
    void ShowLayerOnBar(int32_t layer) override;

    // --- State, for the palette's face and tests --------------------------------------
    const CKRVPenSketch& Template() const { return template_; }
    int32_t EraserMode() const { return eraserMode_; }
    const std::vector<std::vector<tagDVT2D>>& Strokes() const { return strokes_; }
    CDlgSketch* SketchDialog() const { return dialog_.get(); }
    bool HasSnapshot() const { return snapshot_ != nullptr; }

private:
    // Takes the drawing point into the last stroke; 0 without a stroke.
    int addStrokePoint(tagDVT2D point, bool final);
    void dropShortLastStroke();
    void snapshotView();
    // The selection's sketches removed as one undo step of type 17.
    void removeSelectedSketches();
    void refreshDialog();
    void takePenLayer();
    tagDVT2D drawingPoint(DcPoint point) const;

    CKRVPenSketch template_;
    int32_t eraserMode_ = 0; // 0 pen, 1 eraser ready, 2 segment being dragged
    int32_t pen_ = 0;
    std::vector<std::vector<tagDVT2D>> strokes_;
    DcPoint devicePoint_{};
    DcPoint lastAccepted_{-1, -1};
    tagDVT2D eraserStart_{};
    tagDVT2D eraserEnd_{};
    int pointTaken_ = 0;
    std::unique_ptr<CDlgSketch> dialog_;
    std::unique_ptr<DeviceContext> snapshot_;
    DcSize snapshotSize_{};
};
