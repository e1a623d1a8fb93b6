/*
 * Turns left-button drags into pen sketch entities, or in eraser mode into a segment that removes
 * the sketches it crosses. A press starts a stroke or anchors the segment, drags extend it, and
 * the release commits or erases under an undo record. template_ holds the attributes that the next
 * entity is cloned from; width and layer are reloaded into it from the pen options, which are the
 * lasting store. While step_ is 0, DrawFeedback draws nothing and CommitStrokes refuses to run.
 */
#include "operations/sketch/op_in_pen_sketch.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "geometry/units.h"
#include "operations/sketch/pen_sketch_bar.h"

namespace {

constexpr int32_t kBallpointButton = 119;
constexpr int32_t kEraserButton = 122;
constexpr int kHintBox = 1;

double clampedWidth(double width)
{
    return std::clamp(width, CDlgSketch::kMinWidth, CDlgSketch::kMaxWidth);
}

// Keeps option lookups on one of the three pens: -1 gives 0 and 5 gives 2.
int32_t penSlot(int32_t pen)
{
    return std::clamp(pen, 0, 2);
}

} // namespace

VCKOpInPenSketch::VCKOpInPenSketch() = default;

VCKOpInPenSketch::~VCKOpInPenSketch()
{
    // The palette may still be on screen, so it is hidden and its pointer to this object cleared
    // before the members, dialog_ included, are destroyed.
    if (dialog_) {
        modelessHost().Show(*dialog_, false);
        if (dialog_->Document() == this)
            dialog_->SetDocument(nullptr);
    }
}

int VCKOpInPenSketch::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int result = VCKOperate::Begin(document, commandId, pointCount);
    ApplyCurrentAttributes(&template_);
    SelectPen(0);
    return result;
}

std::u16string VCKOpInPenSketch::GetTitle() const
{
    return u"ペンスケッチ";
}

std::u16string VCKOpInPenSketch::GetKeyInPrompt() const
{
    return u"スケッチ";
}

std::u16string VCKOpInPenSketch::GetStatusPrompt() const
{
    return eraserMode_ ? u"削除するスケッチ要素を指定してください。"
                       : u"ペンを押しながらスケッチしてください。";
}

std::vector<int32_t> VCKOpInPenSketch::GetOptionControls() const
{
    return {115, 116, 117, 118, 119, 120, 121, 122, 123, 124};
}

// ------------------------------------------------------------------ tools

void VCKOpInPenSketch::SelectPen(int32_t pen)
{
    if (pen < 0 || pen > 2)
        return;
    eraserMode_ = 0;
    // Set before takePenLayer, which finds the layer through pen_.
    pen_ = pen;
    PenSketchOptions& pens = Options().PenSketch;
    // The rounded width goes back into the options and onto the bar; only the template gets the
    // clamped one.
    pens.width[pen] = RoundToDecimals(pens.width[pen], 3);
    template_.penKind = pen;
    template_.penWidth = static_cast<float>(clampedWidth(pens.width[pen]));
    takePenLayer();
    // Pens 0 to 2 map to buttons 119 to 121, just below the eraser's 122.
    penSketchBar().ShowTool(kBallpointButton + pen);
    penSketchBar().ShowLayer(template_.layer);
    penSketchBar().ShowWidth(pens.width[pen]);
    snapshot_.reset();
}

void VCKOpInPenSketch::UsePen(int32_t pen)
{
    SelectPen(pen);
    refreshDialog();
    ShowStatusPrompt();
}

void VCKOpInPenSketch::UseEraser()
{
    // pen_ is left alone, so layer and width changes made in eraser mode still go to the pen used
    // last.
    eraserMode_ = 1;
    penSketchBar().ShowTool(kEraserButton);
    refreshDialog();
    ShowStatusPrompt();
}

void VCKOpInPenSketch::takePenLayer()
{
    template_.layer = Options().PenSketch.layer[penSlot(pen_)];
    // The colour follows the layer; for an index outside the document's table the template keeps
    // the pen colour it had.
    if (document_ && document_->HasLayerTable() && template_.layer >= 0 &&
        template_.layer < document_->layerCount)
        template_.pen = document_->Layer(template_.layer).colorIndex;
}

void VCKOpInPenSketch::SetTemplateWidth(double width)
{
    // Changes the template only. SelectPen and CommitStrokes reload the width from the options, so
    // a width that is to last must be stored there too, as TakeBarWidth does.
    template_.penWidth = static_cast<float>(clampedWidth(width));
}

void VCKOpInPenSketch::SetTemplateLayer(int32_t layer)
{
    // Stored first, because takePenLayer reads the layer back from the options.
    Options().PenSketch.layer[penSlot(pen_)] = layer;
    takePenLayer();
}

void VCKOpInPenSketch::TakeBarLayer(int32_t layer)
{
    SetTemplateLayer(layer);
    if (dialog_ && dialog_->Document() == this)
        dialog_->SelectLayer(layer);
}

void VCKOpInPenSketch::TakeBarWidth(double width)
{
    Options().PenSketch.width[penSlot(pen_)] = width;
    SetTemplateWidth(width);
    if (dialog_ && dialog_->Document() == this && modelessHost().IsShown(*dialog_))
        dialog_->Repaint();
}

void VCKOpInPenSketch::ShowWidthOnBar(double width)
{
    penSketchBar().ShowWidth(width);
}

void VCKOpInPenSketch::ShowLayerOnBar(int32_t layer)
{
    penSketchBar().ShowLayer(layer);
}

void VCKOpInPenSketch::refreshDialog()
{
    if (!dialog_ || dialog_->Document() != this)
        return;
    dialog_->SelectLayer(Options().PenSketch.layer[penSlot(pen_)]);
    if (modelessHost().IsShown(*dialog_))
        dialog_->Repaint();
}

void VCKOpInPenSketch::ShowSketchDialog(int show)
{
    if (show) {
        if (!dialog_)
            dialog_ = std::make_unique<CDlgSketch>(penSketchBar().Height());
        if (dialog_->Document() != this)
            dialog_->SetDocument(this);
        modelessHost().Show(*dialog_, !modelessHost().IsShown(*dialog_));
        dialog_->SelectLayer(template_.layer);
        return;
    }
    if (dialog_ && dialog_->Document() == this) {
        // Detached before FillLayerList, so the list is refilled with no document behind the
        // palette.
        dialog_->SetDocument(nullptr);
        dialog_->FillLayerList();
        modelessHost().Show(*dialog_, false);
    }
}

std::vector<PenLayerEntry> VCKOpInPenSketch::DocumentLayers() const
{
    std::vector<PenLayerEntry> layers;
    if (!document_ || !document_->HasLayerTable())
        return layers;
    // Hidden layers are listed too, so an entry's position equals its layer number.
    for (int32_t i = 0; i < document_->layerCount; ++i) {
        const CKImgLayer& layer = document_->Layer(i);
        layers.push_back({layer.visible, layer.colorIndex, std::u16string(layer.name)});
    }
    return layers;
}

double VCKOpInPenSketch::ViewPixelsPerMm() const
{
    if (!view_)
        return 0;
    std::unique_ptr<DeviceContext> dc = view_->Window().ClientDC();
    if (!dc)
        return 0;
    CKDrawContext ctx;
    (void)view_->BuildDrawContext(*dc, ctx);
    return ctx.scaleX;
}

// ------------------------------------------------------------------ input

tagDVT2D VCKOpInPenSketch::drawingPoint(DcPoint point) const
{
    tagDVT2D out{};
    if (view_)
        view_->DeviceToDrawing(point, out);
    return out;
}

int VCKOpInPenSketch::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D)
{
    if (step_ == 0)
        step_ = 1;
    return 1;
}

int VCKOpInPenSketch::StepBack(uint32_t, DcPoint)
{
    // Sends a dragged segment back to ready, after which the release erases nothing; strokes_ is
    // not touched.
    if (step_ <= 0)
        return 0;
    step_ = 0;
    if (eraserMode_ == 2)
        eraserMode_ = 1;
    return 1;
}

int VCKOpInPenSketch::OnKeyIn()
{
    tagDVT2D point{};
    if (!ReadKeyInPointOrShowError(point))
        return 0;
    // A typed point adds nothing to a stroke.
    return OnPoint(0, {}, point, point);
}

int VCKOpInPenSketch::OnMouseMove(uint32_t flags, DcPoint point, CFsView* view)
{
    // Must be current before any point is added: addStrokePoint measures movement from
    // devicePoint_, not from the point it is passed.
    devicePoint_ = point;
    return VCKOperate::OnMouseMove(flags, point, view);
}

int VCKOpInPenSketch::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D)
{
    if (!(flags & MK_LEFT))
        return 0;
    const tagDVT2D p = drawingPoint(point);
    if (eraserMode_ == 2) {
        eraserEnd_ = p;
        return 1;
    }
    if (eraserMode_ == 0)
        (void)addStrokePoint(p, false);
    return 1;
}

int VCKOpInPenSketch::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    view_ = view;
    devicePoint_ = point;
    const tagDVT2D p = drawingPoint(point);
    if (eraserMode_) {
        eraserStart_ = eraserEnd_ = p;
        eraserMode_ = 2;
    } else {
        // A one-point leftover is dropped here, but longer strokes kept by a failed commit stay
        // and go into the next entity with the new one.
        dropShortLastStroke();
        strokes_.emplace_back();
        lastAccepted_ = {-1, -1};
        (void)addStrokePoint(p, false);
        snapshotView();
    }
    return VCKOperate::OnLButtonDown(flags, point, view);
}

int VCKOpInPenSketch::OnLButtonUp(uint32_t, DcPoint point, CFsView* view)
{
    view_ = view;
    devicePoint_ = point;
    const tagDVT2D p = drawingPoint(point);
    if (eraserMode_) {
        // eraserEnd_ still holds the last dragged end, where the XOR line has to be drawn again to
        // vanish; the crossing test uses the release point instead.
        if (eraserMode_ == 2 && document_) {
            (void)ToggleFeedback(); // the rubber band goes
            CFsDoc& doc = *document_;
            // Only what the segment crosses goes, not what was selected before.
            (void)doc.ClearSelection(0);
            if (doc.RootGroup()->SelectPenSketchCrossing(eraserStart_, p, &doc.selection))
                removeSelectedSketches();
            if (view_)
                view_->Window().Invalidate(nullptr, true);
        }
        eraserMode_ = 1;
        return 0;
    }
    // A click without movement ends up with two equal points, one from the press and one from the
    // release, so it survives dropShortLastStroke.
    if (addStrokePoint(p, true))
        dropShortLastStroke();
    // CommitStrokes gives up when step_ is 0, so the stroke count opens the way for it; with no
    // strokes it stays shut.
    step_ = static_cast<int32_t>(strokes_.size());
    (void)CommitStrokes();
    snapshot_.reset();
    step_ = 0;
    return 0;
}

int VCKOpInPenSketch::addStrokePoint(tagDVT2D point, bool final)
{
    // Tells DrawFeedback whether the stroke has changed; the return value only says that there was
    // a stroke to work on.
    pointTaken_ = 0;
    if (strokes_.empty())
        return 0;
    std::vector<tagDVT2D>& stroke = strokes_.back();
    const int32_t dx = devicePoint_.x - lastAccepted_.x;
    const int32_t dy = devicePoint_.y - lastAccepted_.y;
    if (stroke.size() < 2) {
        stroke.push_back(point);
        pointTaken_ = 1;
    } else if (std::abs(dx) <= kSampleStep && std::abs(dy) <= kSampleStep) {
        // lastAccepted_ stays as it was, so slow moves add up: from x = 100, a move to 102 is
        // skipped and the next to 104 is taken.
        if (!final)
            return 1;
        // A release this close moves the last point instead of adding another, so the stroke ends
        // exactly where the button came up.
        stroke.back() = point;
        pointTaken_ = 1;
    } else {
        const tagDVT2D& last = stroke.back();
        const double ex = point.x - last.x, ey = point.y - last.y;
        // When zoomed far in, a move of several pixels can be under 0.001 drawing units. Offsets
        // of 0.0006 in x and y give 7.2e-7, so the point replaces the last one.
        if (ex * ex + ey * ey < 1e-6) {
            stroke.back() = point;
        } else {
            stroke.push_back(point);
            pointTaken_ = 1;
        }
    }
    lastAccepted_ = devicePoint_;
    return 1;
}

void VCKOpInPenSketch::dropShortLastStroke()
{
    if (!strokes_.empty() && strokes_.back().size() < 2)
        strokes_.pop_back();
}

void VCKOpInPenSketch::snapshotView()
{
    // Dropped first, so that a failure below leaves no snapshot rather than one of an earlier
    // view.
    snapshot_.reset();
    if (!view_)
        return;
    const std::unique_ptr<DeviceContext> client = view_->Window().ClientDC();
    const DcSize size = view_->Window().ClientSize();
    if (!client || size.cx <= 0 || size.cy <= 0)
        return;
    std::unique_ptr<DeviceContext> copy = client->createCompatible(size.cx, size.cy);
    if (!copy || !copy->bitBlt(0, 0, size.cx, size.cy, client.get(), 0, 0, RasterOp::SrcCopy))
        return; // the stroke is drawn over the view as it is
    snapshot_ = std::move(copy);
    snapshotSize_ = size;
}

int VCKOpInPenSketch::DrawFeedback(CKDrawContext& ctx)
{
    // Pen mode redraws only after a point was taken; an eraser that is ready but not dragging gets
    // past this test and draws nothing.
    if (step_ == 0 || (eraserMode_ == 0 && pointTaken_ == 0))
        return 1;
    if (!ctx.dc || ctx.IsPrinting() || ctx.DeviceTechnology() != Technology::RasterDisplay)
        return 1;
    if (eraserMode_ == 0) {
        if (snapshot_ && view_) {
            // The copy was taken from the client corner and goes back at the scroll position: with
            // a scroll of 200, 50 its first pixel lands there.
            const DcPoint scroll = view_->Window().ScrollPosition();
            (void)ctx.dc->bitBlt(scroll.x, scroll.y, snapshotSize_.cx, snapshotSize_.cy,
                                 snapshot_.get(), 0, 0, RasterOp::SrcCopy);
        }
        takePenLayer();
        // Rounds to the nearest pixel and never below one: a product of 2.8 gives 3, while 0.2
        // gives 0 and is raised to 1.
        const int32_t width =
            std::max(1, static_cast<int32_t>(template_.penWidth * ctx.scaleX + 0.5));
        template_.deviceWidth = width;
        const int32_t code = std::clamp(template_.pen, 0, kPenCount - 1);
        const Color colour = Options().PenColorTable[static_cast<size_t>(code)];
        for (const std::vector<tagDVT2D>& stroke : strokes_)
            if (stroke.size() >= 2)
                CKRVPenSketch::DrawStroke(ctx, template_.penKind, width, colour,
                                          static_cast<int32_t>(stroke.size()), stroke.data());
    } else if (eraserMode_ == 2) {
        // Drawing the same line a second time restores the pixels, so both ends must stay
        // unchanged between the two calls.
        DrawXorLine(*ctx.dc, eraserStart_, eraserEnd_);
    }
    pointTaken_ = 0;
    return 1;
}

// ------------------------------------------------------------------ edits

int VCKOpInPenSketch::CommitStrokes()
{
    if (step_ == 0 || strokes_.empty() || !document_)
        return 0;
    CFsDoc& doc = *document_;
    PenSketchOptions& pens = Options().PenSketch;
    const int32_t slot = penSlot(pen_);
    pens.width[slot] = RoundToDecimals(pens.width[slot], 3);
    template_.penKind = pen_;
    template_.penWidth = static_cast<float>(clampedWidth(pens.width[slot]));
    takePenLayer();

    // The entity is built completely before the undo record is opened, so the early returns here
    // have no record to close.
    std::unique_ptr<CKRsVt> copy;
    // Needed for the view update, by which time copy has been moved into the group.
    DBox bounds = DBox::Empty();
    try {
        copy = template_.Clone();
        auto* sketch = dynamic_cast<CKRVPenSketch*>(copy.get());
        const auto count = static_cast<int32_t>(strokes_.size());
        if (!sketch || !sketch->ReserveStrokes(count))
            return 0;
        for (int32_t i = 0; i < count; ++i) {
            const std::vector<tagDVT2D>& stroke = strokes_[size_t(i)];
            if (!sketch->SetStrokePoints(i, static_cast<int32_t>(stroke.size()), stroke.data()))
                return 0;
        }
        (void)sketch->GetBoundingBox(bounds);
    } catch (const std::bad_alloc&) {
        return 0; // the strokes stay for another try
    }

    // Resets busy_ on every way out, exceptions included.
    struct BusyScope {
        int32_t& busy;
        ~BusyScope() { busy = 0; }
    } busyScope{busy_};
    busy_ = 1;
    CKUndoMgr& undo = doc.UndoManager();
    const int recording = undo.BeginRecord(kUndoNewSketch, UndoParam{}, 1);
    // The copy itself goes in: nothing is left behind to free.
    bool appended = false;
    try {
        appended = doc.RootGroup()->AppendEntity(std::move(copy), 1) > 0;
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended) {
        if (recording)
            undo.EndRecord(0);
        return 0;
    }
    doc.SetModifiedFlag(1);
    // The sketch is in: memory running out from here on costs the record's
    // after-state or a repaint, not the stroke.
    try {
        if (recording)
            undo.EndRecord(1);
        documentFrame().UpdateAllViews(doc, kHintBox, &bounds);
        // Cleared ahead of BusyScope so that SetModifiedAndRefreshGrips runs with busy_ at 0.
        busy_ = 0;
        SetModifiedAndRefreshGrips(1);
    } catch (const std::bad_alloc&) {}

    // Reached only once the entity is in the group; the failure returns above keep the strokes for
    // the next commit.
    strokes_.clear();
    if (view_)
        view_->Window().Invalidate(nullptr, false);
    step_ = 0;
    return 1;
}

void VCKOpInPenSketch::DeleteAllSketches()
{
    if (!document_)
        return;
    CFsDoc& doc = *document_;
    (void)doc.ClearSelection(0);
    CKRsVtGrp& root = *doc.RootGroup();
    int found = 0;
    for (int32_t i = 0; i < root.Count(); ++i) {
        CKRsVt& e = *root.At(i);
        if (e.GetType() != kTypePenSketch)
            continue;
        e.OrStatus(kStatusSelected);
        // The entity already carries the selected status when the selection is told about it.
        doc.selection.UpdateEntity(e, static_cast<uint32_t>(i), 0);
        ++found;
    }
    if (found)
        removeSelectedSketches();
}

// Expects document_ to be set and the selection to hold just what is to go; both callers clear the
// old selection first.
void VCKOpInPenSketch::removeSelectedSketches()
{
    CFsDoc& doc = *document_;
    doc.SetModifiedFlag(1);
    // Measured before the removal, while the selected sketches are still there to give the area to
    // repaint.
    DBox extent = DBox::Empty();
    (void)doc.GetSelectionExtents(extent);
    CKUndoMgr& undo = doc.UndoManager();
    // Without an open record nothing is removed, unlike CommitStrokes, which appends either way.
    if (undo.BeginRecord(kUndoErase, UndoParam{}, 0)) {
        // Owns the removed entities to the end of this block, so they outlive EndRecord and the
        // view update.
        const std::vector<std::unique_ptr<CKRsVt>> removed =
            doc.RootGroup()->RemoveSelected(doc.selection);
        undo.EndRecord(removed.empty() ? 0 : 1);
        documentFrame().UpdateAllViews(doc, kHintBox, &extent);
    }
}
