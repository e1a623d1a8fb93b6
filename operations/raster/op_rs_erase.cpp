/*
 * Turns a left-button drag in the view into one erasure of the active layer and keeps the undo
 * records around it. The press starts two timers, each accepted hover adds a device point and
 * draws a preview line, and the release converts the points to image dots, selects the area swept
 * between them and erases it. BeginStroke has to come before a change and EndStroke after it,
 * because the record open between them holds the earlier state. The work file is rewritten after a
 * change so that the editor can capture it. End reduces the strokes' records to the run's single
 * one.
 */
#include "operations/raster/op_rs_erase.h"

#include "operations/raster/eraser_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "environment/color_table.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"

namespace {

// One eraser runs at a time; its timer callbacks and handlers share these.
bool clickPending = false;
// Set by the sample timer and tested by OnHover, so mouse moves between two ticks add no sample.
bool sampleReady = false;

void stopClickTimer()
{
    ui().killTimer(VCKOpRsErase::kClickTimer);
    clickPending = false;
}

void startSampleTimer()
{
    ui().setTimer(VCKOpRsErase::kSampleTimer, VCKOpRsErase::kSamplePeriod,
                  [](unsigned) { sampleReady = true; });
}

void stopSampleTimer()
{
    ui().killTimer(VCKOpRsErase::kSampleTimer);
    sampleReady = false;
}

// The function static is built on first use, so a maker can be set during static initialisation of
// another file.
EraserEditorMaker& editorMaker()
{
    static EraserEditorMaker maker;
    return maker;
}

// A client context of the view prepared as for painting.
struct ViewContext {
    explicit ViewContext(CFsView& view) : dc(view.Window().ClientDC())
    {
        // Without a client context ctx stays as constructed, so callers test dc before they draw.
        if (!dc)
            return;
        view.OnPrepareDC(*dc);
        (void)view.BuildDrawContext(*dc, ctx);
    }
    std::unique_ptr<DeviceContext> dc;
    CKDrawContext ctx;
};

} // namespace

void SetEraserEditorMaker(EraserEditorMaker maker)
{
    editorMaker() = std::move(maker);
}

int RasterFilesDiffer(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return 1;
    std::error_code ea, eb;
    const auto sa = std::filesystem::file_size(a, ea), sb = std::filesystem::file_size(b, eb);
    if (ea || eb || sa != sb)
        return 1;
    char ba[1024], bb[1024];
    for (;;) {
        // Both files advance in step. Two equal files of 2500 bytes give blocks of 1024, 1024, 452
        // and 0 bytes, and the empty block ends the loop as equal.
        fa.read(ba, sizeof ba);
        fb.read(bb, sizeof bb);
        const std::streamsize na = fa.gcount(), nb = fb.gcount();
        if (na != nb || !std::equal(ba, ba + na, bb))
            return 1;
        if (na == 0)
            return 0;
    }
}

VCKOpRsErase::VCKOpRsErase() = default;

// The timer callbacks hold no pointer to the operation, but one left running would still change
// the shared flags under a later eraser.
VCKOpRsErase::~VCKOpRsErase()
{
    stopClickTimer();
    stopSampleTimer();
}

std::u16string VCKOpRsErase::GetTitle() const
{
    return u"消去";
}

std::u16string VCKOpRsErase::GetKeyInPrompt() const
{
    return u"消去実行";
}

std::u16string VCKOpRsErase::GetStatusPrompt() const
{
    return u"ラスタ図形上をドラッグしてください。";
}

int VCKOpRsErase::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    (void)VCKOperate::Begin(document, commandId, 8);
    editor_ = editorMaker() ? editorMaker()(*this) : std::make_unique<CEraserSize>(*this);
    historySize = 0;
    // The run's record opens with its first stroke: a run without one
    // leaves the undo history as it found it, redo steps included.
    recordOpen = 0;
    runUndoIndex_ = -1;
    if (!document_)
        return 0;
    (void)Activate(0);
    return 1;
}

// Needs document_ to be set. A layer without an engine image leaves the work file as it was.
void VCKOpRsErase::WriteWorkImage()
{
    CFsDoc& doc = *document_;
    if (!doc.HasLayerTable() || doc.Layer(doc.activeLayer).engineLayer < 0)
        return;
    doc.MakeEngineLayerCurrent(doc.activeLayer);
    (void)SaveRasterToFile(EraserWorkFilePath().u16string(), 0, 0);
}

// May run again while the editor is open: closing it first puts its position into the document,
// from which Open takes it back.
int VCKOpRsErase::Activate(int)
{
    if (!document_ || !editor_)
        return 0;
    CFsDoc& doc = *document_;
    if (!view_ && !doc.Views().empty())
        view_ = doc.Views().front();
    if (editor_->IsOpen())
        editor_->Close(doc);
    editor_->SetView(nullptr);
    (void)ToggleFeedback();
    // Written before Open, which captures the work file.
    WriteWorkImage();
    (void)doc.ClearSelection(0);
    if (doc.HasLayerTable())
        doc.MakeEngineLayerCurrent(doc.activeLayer);
    int32_t mm[2] = {};
    (void)GetLayerImageSizeMm(0, mm);
    // Millimetres to dots, cut to whole dots: 210 mm at 400 dpi gives 3307. A layer without a
    // usable size falls back to the sheet size below.
    int32_t width = int32_t(mm[0] * doc.resolutionX / 25.4);
    int32_t height = int32_t(mm[1] * doc.resolutionY / 25.4);
    if (width <= 0 || height <= 0) {
        int32_t w = 0, h = 0;
        doc.GetSheetSize(w, h);
        width = int32_t(w * doc.resolutionX / 25.4);
        height = int32_t(h * doc.resolutionY / 25.4);
    }
    editor_->Open(doc, doc.Views().empty() ? view_ : doc.Views().front(), width, height);
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    return 1;
}

void VCKOpRsErase::End()
{
    stopClickTimer();
    stopSampleTimer();
    stroking_ = 0;
    samples_.clear();
    if (!document_) {
        VCKOperate::End();
        return;
    }
    CFsDoc& doc = *document_;
    CKUndoMgr& undo = doc.UndoManager();
    // Later strokes' records are cut first, then the run's record takes the final image as its
    // state after, so one undo step covers the whole run.
    if (runUndoIndex_ >= 0 && runUndoIndex_ < undo.RecordCount()) {
        undo.TruncateAfter(runUndoIndex_);
        undo.RetakeAfter();
    }
    if (editor_ && editor_->IsOpen())
        editor_->Close(doc);
    editor_.reset();
    VCKOperate::End();
    // The run may have ended where it began, for example with its strokes undone. Only the run's
    // own record is dropped then: at index 3, TruncateAfter(2) removes it.
    if (CKUndoCmd* record = undo.Current();
        record && undo.CurrentIndex() == runUndoIndex_ && record->GetType() == kUndoRsErase) {
        const auto before = record->GetRasterFileName(UNDO_WHOLE_BEFORE, -1);
        const auto after = record->GetRasterFileName(UNDO_WHOLE_AFTER, -1);
        if (!RasterFilesDiffer(before, after))
            undo.TruncateAfter(undo.CurrentIndex() - 1);
    }
}

// Draws only the editor's frame, and not on paper. The preview line of a running stroke is drawn
// by OnHover straight into the view.
int VCKOpRsErase::DrawFeedback(CKDrawContext& ctx)
{
    if (!editor_ || !ctx.dc || ctx.IsPrinting())
        return 1;
    editor_->ClearRedrawMark();
    editor_->DrawViewFrame(*ctx.dc);
    return 1;
}

int VCKOpRsErase::OnLButtonDown(uint32_t, DcPoint point, CFsView* view)
{
    view_ = view;
    clickPending = true;
    // A release before this timer fires counts as a click and erases nothing. With a double-click
    // time of 500 ms the button must be held for 250 ms. The callback kills the timer, so it fires
    // once.
    ui().setTimer(kClickTimer, ui().doubleClickTime() / 2, [](unsigned id) {
        ui().killTimer(id);
        clickPending = false;
    });
    sampleReady = false;
    startSampleTimer();
    stroking_ = 1;
    samples_.push_back(point);
    return 1;
}

// Takes a sample only while a stroke runs, the left button is down and the sample period has
// passed; otherwise returns 0 and leaves the stroke untouched.
int VCKOpRsErase::OnHover(uint32_t flags, DcPoint point, CFsView* view)
{
    if (!stroking_ || !(flags & MK_LEFT) || samples_.empty() || !sampleReady)
        return 0;
    stopSampleTimer();
    CFsView* target = view ? view : view_;
    if (target && document_) {
        ViewContext client(*target);
        if (client.dc) {
            const reditLayerStatus status = CurrentLayerStatus();
            const double dpi = status.imageColumnDpi > 0 ? status.imageColumnDpi : 0;
            // Eraser dots to millimetres to logical units: size 20 at 400 dpi is 1.27 mm, and a
            // scale of 10 units per mm gives 13. An unknown resolution draws one unit wide.
            const int32_t width = dpi > 0 ? int32_t(std::lround(document_->eraser.mainSize * 25.4 /
                                                                dpi * client.ctx.scaleX))
                                          : 1;
            // The preview only paints the background colour over the view; the layer keeps its
            // pixels until the release.
            const Color background = SharedColorTablePens().background.color;
            const Pen old = client.dc->selectPen(Pen::solid(background, std::max(width, 1)));
            const DcPoint last = samples_.back();
            DcPoint from, to;
            target->DeviceToLogical(last, from);
            target->DeviceToLogical(point, to);
            client.dc->moveTo(from.x, from.y);
            client.dc->lineTo(to.x, to.y);
            client.dc->selectPen(old);
        }
    }
    samples_.push_back(point);
    startSampleTimer();
    return 1;
}

int VCKOpRsErase::OnLButtonUp(uint32_t, DcPoint, CFsView* view)
{
    if (view)
        view_ = view;
    // The second release of a double click arrives here, as OnLButtonDblClk has already ended the
    // stroke.
    if (!stroking_) {
        if (clickPending)
            stopClickTimer();
        return 1;
    }
    stopSampleTimer();
    if (clickPending) {
        // Released too soon: no stroke, and the line drawn so far goes.
        stopClickTimer();
        if (samples_.size() > 1 && view_) {
            if (editor_)
                editor_->MarkForRedraw();
            view_->Window().Invalidate(nullptr, false);
        }
        samples_.clear();
    } else if (document_) {
        WaitCursor wait;
        applyStroke();
        if (editor_) {
            editor_->MarkForRedraw();
            editor_->UpdateUndoRedoButtons();
        }
        if (document_->HasLayerTable())
            document_->Layer(document_->activeLayer).hasSelection = 0;
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
    }
    if (document_)
        WriteWorkImage();
    stroking_ = 0;
    return 1;
}

int VCKOpRsErase::OnLButtonDblClk(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    stroking_ = 0;
    samples_.clear();
    if (!document_ || !editor_)
        return 1;
    // The snapped point is in millimetres; the editor is centred in dots.
    const double x = snappedPoint_.x * document_->pixelsPerMmX;
    const double y = snappedPoint_.y * document_->pixelsPerMmY;
    (void)ToggleFeedback(); // the old view frame goes
    // The frame is drawn reversibly, so the position may change only between the two toggles.
    // Moved before the first one, the old frame would stay on the screen.
    editor_->SetView(view);
    editor_->SetViewPosition(x, y);
    editor_->CaptureImage();
    (void)ToggleFeedback();
    return 1;
}

gPoint VCKOpRsErase::toDots(DcPoint p) const
{
    tagDVT2D mm{};
    if (view_)
        view_->DeviceToDrawing(p, mm);
    return {mm.x * document_->pixelsPerMmX, mm.y * document_->pixelsPerMmY};
}

void VCKOpRsErase::applyStroke()
{
    CFsDoc& doc = *document_;
    std::vector<gPoint> dots;
    dots.reserve(samples_.size());
    for (DcPoint p : samples_)
        dots.push_back(toDots(p));
    // Emptied before the early returns below, so that the next stroke never joins up with this
    // one.
    samples_.clear();
    if (!doc.HasLayerTable() || doc.Layer(doc.activeLayer).engineLayer < 0)
        return;
    const int32_t s = std::max(doc.eraser.mainSize, 1);
    // Reach of the square to either side of its centre dot, with integer division. Size 5 gives h
    // = 2 and k = 2, size 4 gives h = 1 and k = 2, so h + 1 + k is the size.
    const double h = (s - 1) / 2;
    const double k = s % 2 == 0 ? h + 1 : h;
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    const auto pick = [&] {
        doc.MakeEngineLayerCurrent(doc.activeLayer);
        if (dots.size() == 1) {
            const gPoint a{dots[0].x - h, dots[0].y - h}, b{dots[0].x + k, dots[0].y + k};
            (void)layer.SelectWindow(&a, &b, 0);
        }
        for (size_t i = 1; i < dots.size(); ++i) {
            // The upper sample has the smaller y; on equal y the later one.
            const bool laterUpper = dots[i].y <= dots[i - 1].y;
            const gPoint u = laterUpper ? dots[i] : dots[i - 1];
            const gPoint l = laterUpper ? dots[i - 1] : dots[i];
            const bool leftward = u.x < l.x;
            // The hexagon around both end squares and the band between them. With u = (10,10), l =
            // (20,30) and h = k = 2 the corners run (18,32), (22,32), (22,28), (12,8), (8,8),
            // (8,12).
            const gPoint swept[6] = {
                {l.x - h, l.y + h},
                {l.x + k, l.y + h},
                leftward ? gPoint{l.x + k, l.y - k} : gPoint{u.x + k, u.y + h},
                {u.x + k, u.y - k},
                {u.x - h, u.y - k},
                leftward ? gPoint{u.x - h, u.y + h} : gPoint{l.x - h, l.y - k},
            };
            (void)layer.SelectPolygon(6, swept, 0, 0);
        }
    };
    // A stroke over white picks nothing: it changes nothing, records
    // nothing and keeps the redo steps.
    pick();
    const bool picked = layer.hasSelection != 0;
    (void)layer.CancelSelection();
    layer.UpdateSelectionFlag();
    if (!picked)
        return;
    // The record keeps the state before the stroke; the picked pixels then
    // leave the image for good.
    doc.SetModifiedFlag(1);
    BeginStroke();
    // The trial selection was cancelled above, so the same area is picked again once the record
    // has the earlier state.
    pick();
    if (layer.hasSelection)
        (void)layer.EraseSelection();
    layer.UpdateSelectionFlag();
    WriteWorkImage();
    if (editor_)
        editor_->CaptureImage();
    (void)EndStroke();
}

void VCKOpRsErase::BeginStroke()
{
    if (!document_)
        return;
    if (runUndoIndex_ < 0) {
        // The run's first stroke: its record keeps the state before the run.
        CKUndoMgr& undo = document_->UndoManager();
        recordOpen = uint8_t(undo.BeginRecord(kUndoRsErase, UndoParam(document_->activeLayer), 0));
        runUndoIndex_ = recordOpen ? undo.CurrentIndex() : -1;
        return;
    }
    // Otherwise the record that EndStroke left open already holds the state before this stroke.
    if (!afterUndo)
        return;
    // The strokes undone go: a record opened now drops them and keeps the
    // state this stroke starts from.
    CKUndoMgr& undo = document_->UndoManager();
    recordOpen = uint8_t(undo.BeginRecord(kUndoRsErase, UndoParam(document_->activeLayer), 0));
    // After five strokes with two undone, strokeCount is 3 and historySize falls from 6 to 4,
    // which leaves nothing to redo.
    historySize = strokeCount + 1;
    afterUndo = 0;
}

// Closes the stroke's record, drops it if its two snapshots match, and opens the record for the
// next stroke in either case.
bool VCKOpRsErase::EndStroke()
{
    CFsDoc& doc = *document_;
    CKUndoMgr& undo = doc.UndoManager();
    CKUndoCmd* record = recordOpen ? undo.Current() : nullptr;
    bool changed = false;
    if (record) {
        undo.EndRecord(1);
        changed = RasterFilesDiffer(record->GetRasterFileName(UNDO_WHOLE_BEFORE, -1),
                                    record->GetRasterFileName(UNDO_WHOLE_AFTER, -1));
        if (!changed)
            undo.TruncateAfter(undo.CurrentIndex() - 1);
    }
    // Without a record the change cannot be stepped back in the editor, so
    // it counts no stroke; the run's record still takes it at the end.
    recordOpen = uint8_t(undo.BeginRecord(kUndoRsErase, UndoParam(doc.activeLayer), 0));
    if (!changed)
        return false;
    ++strokeCount;
    historySize = strokeCount + 1;
    afterUndo = 0;
    return true;
}

// Undoes up to two records: the open one, which is only stepped over, and then the last stroke's.
// The work file is rewritten from the layer afterwards.
int VCKOpRsErase::UndoStroke()
{
    if (!document_ || !CanUndoStroke())
        return 0;
    CKUndoMgr& undo = document_->UndoManager();
    if (recordOpen) {
        // The record open for the next stroke holds nothing yet: step over it.
        (void)undo.Undo();
        recordOpen = 0;
    }
    const int result = undo.Undo();
    if (result)
        --strokeCount;
    afterUndo = 1;
    WriteWorkImage();
    return result;
}

// With historySize 4 and strokeCount 2 one redo is allowed; it raises the count to 3, and
// CanRedoStroke then refuses.
int VCKOpRsErase::RedoStroke()
{
    if (!document_ || !CanRedoStroke())
        return 0;
    const int result = document_->UndoManager().Redo();
    if (result)
        ++strokeCount;
    WriteWorkImage();
    return result;
}

std::unique_ptr<VCKOperate> MakeRsErase(uint32_t)
{
    return std::make_unique<VCKOpRsErase>();
}
