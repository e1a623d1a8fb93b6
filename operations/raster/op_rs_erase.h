// The freehand raster eraser (command 33388): strokes dragged with the left
// button take the black pixels under a square eraser out of the active
// layer. The mouse is sampled every 100 ms while the button is held and the
// image changes once per stroke, at the release. Each stroke is an undo
// record of its own while the eraser runs, so that the bitmap editor beside
// the view can step through them; the whole run becomes one record when
// the eraser ends, and none when nothing changed.
//
//   EraserEditor         what the eraser asks of its bitmap editor
//   SetEraserEditorMaker another editor than CEraserSize (eraser_size.h)
//   VCKOpRsErase         the operation
//   RasterFilesDiffer    whether two snapshot files differ
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "operations/operate.h"
#include "raster/picture/rast_geometry.h"

class CFsDoc;
class CFsView;

// The eraser's bitmap editor as the operation drives it. The editor shows
// an enlarged part of the eraser work image and marks that part in the
// main view with its view frame.
class EraserEditor {
public:
    virtual ~EraserEditor() = default;

    // Opens beside the view with the document's settings and the image
    // size in dots; captures the work image and moves to the document's
    // view position.
    virtual void Open(CFsDoc& doc, CFsView* view, int32_t imageWidth, int32_t imageHeight) = 0;
    // Keeps the window rectangle and the view position in the document and
    // closes.
    virtual void Close(CFsDoc& doc) = 0;
    virtual bool IsOpen() const = 0;
    virtual void SetView(CFsView* view) = 0;
    // The view frame, drawn reversibly into the main view.
    virtual void DrawViewFrame(DeviceContext& dc) = 0;
    virtual void ClearRedrawMark() = 0;
    virtual void MarkForRedraw() = 0;
    // Centres the shown part at the point (dots), clamped to the image.
    virtual void SetViewPosition(double x, double y) = 0;
    // Reads the eraser work image again and redraws.
    virtual void CaptureImage() = 0;
    virtual void UpdateUndoRedoButtons() = 0;
};

class VCKOpRsErase;

// Makes the editor each eraser run uses; an empty maker puts back the
// bitmap editor CEraserSize.
using EraserEditorMaker = std::function<std::unique_ptr<EraserEditor>(VCKOpRsErase& owner)>;
void SetEraserEditorMaker(EraserEditorMaker maker);

class VCKOpRsErase : public VCKOperate {
public:
    static constexpr unsigned kClickTimer = 33760;
    static constexpr unsigned kSampleTimer = 33761;
    static constexpr std::chrono::milliseconds kSamplePeriod{100};
    static constexpr int32_t kUndoRsErase = 10;

    VCKOpRsErase();
    ~VCKOpRsErase() override;

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int Activate(int state) override;
    void End() override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnHover(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonDblClk(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    int32_t GetStepPickKind() override { return 5; }

    EraserEditor* Editor() { return editor_.get(); }
    CFsDoc* Document() const { return document_; }

    // Strokes of the main view and of the editor alike run between
    // BeginStroke and EndStroke, which keep one undo record a stroke: the
    // record open between strokes keeps the state before the next one.
    void BeginStroke();
    // The stroke's record closes; a stroke that changed nothing leaves none.
    // True when the stroke counts.
    bool EndStroke();
    // The editor's Undo and Redo, one stroke at a time within the run. The
    // work image follows the layer afterwards.
    bool CanUndoStroke() const { return strokeCount > 0; }
    bool CanRedoStroke() const { return strokeCount < historySize - 1; }
    int UndoStroke();
    int RedoStroke();
    // The active layer's image into the eraser work image.
    void WriteWorkImage();

    int32_t strokeCount = 0; // strokes applied and not undone
    int32_t historySize = 0; // states the editor can step through
    uint8_t recordOpen = 0;  // a record for the next stroke is open
    uint8_t afterUndo = 0;   // the next stroke drops the redo tail first
    int32_t RunUndoIndex() const { return runUndoIndex_; }

private:
    void applyStroke();
    // The sample (view client pixels) in image dots.
    gPoint toDots(DcPoint p) const;

    std::vector<DcPoint> samples_;
    int32_t stroking_ = 0;
    std::unique_ptr<EraserEditor> editor_;
    int32_t runUndoIndex_ = -1; // the run's record; none before its first stroke
};

std::unique_ptr<VCKOperate> MakeRsErase(uint32_t command);

// 1 when the two files differ in size or bytes, or when either cannot be
// read: a snapshot that cannot be read proves no equality.
int RasterFilesDiffer(const std::filesystem::path& a, const std::filesystem::path& b);
