// The eraser's bitmap editor, "消しゴム ビットマップエディタ": a modeless
// window beside the view while the raster eraser runs. It shows an enlarged
// part of the eraser work image around a centre pixel, where the left
// button clears and the right button sets squares of the pen width, keeps
// the two eraser sizes, and steps through the run's strokes with Undo and
// Redo. The part it shows is framed in the main view.
//
// Pixel edits go to the work image and its file at once; the layer takes
// the work file when the stroke ends, as one stroke of the run.
//
// Window coordinates are client pixels of the editor; image coordinates
// are dots of the active layer. The Qt face (dialogs/dlg_eraser_size.h)
// paints what the model lays out and hands it the mouse, the scroll bars,
// the slider and the fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/model/modeless_host.h"
#include "operations/raster/op_rs_erase.h"
#include "platform/dc.h"

struct TPicture;

class CEraserSize final : public EraserEditor, public ModelessDialog {
public:
    static constexpr int32_t kPenWidthMin = 1, kPenWidthMax = 32;
    static constexpr int32_t kMainSizeMin = 2, kMainSizeMax = 199;
    static constexpr int32_t kSliderMax = 7; // zoom 2^0 .. 2^7
    static constexpr int32_t kPaintOrigin = 10;
    static constexpr int32_t kScrollLimit = 32760;
    // The client size before the face reports its own: 24 by 20 cells at
    // zoom 16.
    static constexpr DcSize kDefaultClient{421, 421};

    enum class ScrollCode { LineLess, LineMore, PageLess, PageMore, Track };
    enum class WheelArea { Preview, HorizontalBar, VerticalBar };
    struct ScrollRange {
        int32_t minimum = 0, maximum = 0, step = 1;
    };

    explicit CEraserSize(VCKOpRsErase& owner);
    ~CEraserSize() override;

    // --- What the eraser operation asks -------------------------------------
    void Open(CFsDoc& doc, CFsView* view, int32_t imageWidth, int32_t imageHeight) override;
    void Close(CFsDoc& doc) override;
    bool IsOpen() const override { return open_; }
    void SetView(CFsView* view) override { view_ = view; }
    void DrawViewFrame(DeviceContext& dc) override;
    void ClearRedrawMark() override { redrawMark_ = false; }
    void MarkForRedraw() override { redrawMark_ = true; }
    void SetViewPosition(double x, double y) override;
    void CaptureImage() override;
    void UpdateUndoRedoButtons() override;

    // --- Layout ---------------------------------------------------------------
    // The face's scroll bar thickness (vertical width, horizontal height).
    void SetScrollBarSizes(int32_t verticalWidth, int32_t horizontalHeight);
    // Cells from the client size; keeps the centre within the new limits.
    void LayoutControls(DcSize client);
    int32_t CellsAcross() const { return cellsX_; }
    int32_t CellsDown() const { return cellsY_; }
    int32_t Zoom() const { return zoom_; }
    // The painted bitmap (cells × zoom from kPaintOrigin) and the sunken
    // frame around it.
    DcRect PreviewRect() const;
    DcRect FrameRect() const;
    ScrollRange HorizontalRange() const { return rangeX_; }
    ScrollRange VerticalRange() const { return rangeY_; }
    int32_t HorizontalPosition() const { return int32_t(centreX_) / rangeX_.step; }
    int32_t VerticalPosition() const { return int32_t(centreY_) / rangeY_.step; }
    double CentreX() const { return centreX_; }
    double CentreY() const { return centreY_; }
    // 1 for a black cell of the window; cells outside the image are white.
    bool CellBlack(int32_t cx, int32_t cy) const;
    // The pen square around the cell under the mouse, in client pixels;
    // empty when the mouse is outside the preview.
    DcRect PenCursor() const;

    // --- Mouse (client pixels) --------------------------------------------------
    void OnLButtonDown(DcPoint p);
    void OnRButtonDown(DcPoint p);
    void OnMButtonDown(DcPoint p);
    // `buttons` uses the MK_ flags of the platform.
    void OnMouseMove(DcPoint p, uint32_t buttons);
    void OnButtonUp();
    void OnMButtonUp() { panning_ = false; }
    bool Panning() const { return panning_; }
    bool StrokeRunning() const { return leftStroke_ || rightStroke_; }

    // --- Scroll bars, slider and wheel -----------------------------------------
    void OnScroll(bool vertical, ScrollCode code, int32_t position);
    void OnWheel(WheelArea area, bool up);
    int32_t SliderPosition() const;
    void OnSlider(int32_t position);
    // "%d倍" with the zoom.
    std::u16string ZoomLabel() const;

    // --- Fields and buttons ------------------------------------------------------
    // Texts of the pen-width and main-view eraser-size edits.
    std::u16string penWidthText;
    std::u16string mainSizeText;
    // The pen width edit changed: the next mouse move takes it.
    void PenWidthEdited() { penWidthChanged_ = true; }
    // Both edits to the document; refused text shows the range message and
    // the edits come back from the document, ending any stroke. True when
    // both were taken.
    bool ExchangeFields();
    // Enter, and the window losing activation.
    void OnEnter() { (void)ExchangeFields(); }
    void OnDeactivate();
    bool UndoEnabled() const { return undoEnabled_; }
    bool RedoEnabled() const { return redoEnabled_; }
    void OnUndo();
    void OnRedo();
    // "終了": keeps the window rectangle, takes the fields, hides the window
    // and ends the eraser through raster selection mode.
    void OnFinish();

    // The window's screen rectangle as the face last reported it; the
    // document keeps it when the editor closes.
    DcRect windowRect;

private:
    bool insidePreview(DcPoint p) const;
    DcPoint cellAt(DcPoint p) const;
    // Image x of cell 0 and image y of row 0.
    int32_t originX() const { return int32_t(centreX_) - halfX_; }
    int32_t originY() const { return int32_t(centreY_) - halfY_; }
    // Sets (1) or clears (0) the pen square at the cell; true when a pixel
    // changed, which the work file then holds.
    bool paintAt(DcPoint cell, int32_t colour);
    bool loadWorkImage();
    bool writeWorkImage();
    void commitStroke();
    void endStroke();
    void moveCentre(double x, double y);
    void refreshAfterStep();
    void fieldsFromDocument();
    void repaint();
    // The frame in the main view is drawn by the eraser's feedback, so it
    // leaves and comes back with it.
    void toggleFrame();

    VCKOpRsErase& owner_;
    CFsDoc* doc_ = nullptr;
    CFsView* view_ = nullptr;
    TPicture* work_ = nullptr;
    bool open_ = false;
    double centreX_ = 0, centreY_ = 0;
    int32_t imageW_ = 0, imageH_ = 0;
    int32_t cellsX_ = 1, cellsY_ = 1, halfX_ = 0, halfY_ = 0;
    ScrollRange rangeX_, rangeY_;
    int32_t zoom_ = 16;
    DcSize client_ = kDefaultClient;
    int32_t scrollBarW_ = 16, scrollBarH_ = 16;
    std::vector<uint8_t> cells_;
    DcPoint cursorCell_{9999, 9999};
    bool leftStroke_ = false, rightStroke_ = false, modified_ = false;
    bool panning_ = false;
    DcPoint panPoint_{};
    bool penWidthChanged_ = false, inLayout_ = false, exchanging_ = false;
    bool redrawMark_ = false;
    bool undoEnabled_ = false, redoEnabled_ = false;
};
