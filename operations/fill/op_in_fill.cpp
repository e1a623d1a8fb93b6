/*
 * Turns closed loops picked from the drawing into one fill entity. The inherited picking gathers
 * trace pieces in pathA_; OnLoopComplete keeps the boundaries of preview_ in step with them, and
 * DrawLoopPaths draws that preview. MakeFill gives the preview its pattern and puts a clone of it
 * into the root group, then clears the preview and the loops for the next fill. preview_ is null
 * while there is no loop, so the methods test it before use.
 */
#include "operations/fill/op_in_fill.h"

#include <new>
#include <utility>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_fill.h"
#include "environment/option_values.h"
#include "operations/fill/tessellate_trace_piece.h"
#include "operations/xor_draw.h"

namespace {

constexpr int32_t kNewEntityUndo = 21;
constexpr int32_t kSolidKind = 15;
// List indices 1 to 14 serve directly as pattern kinds, so kind 15 for solid cannot collide with
// one.
constexpr int32_t kLastPattern = 14;
// The preview's hatch: a cross at 0° and 90°, 5 mm apart.
constexpr int32_t kPreviewKind = 2;
constexpr double kPreviewBlock[] = {0, 90, 5, 5};

// The pen of the construction-line colour (the guide colour of the
// settings), shown over the background by NotXorPen.
Pen previewPen()
{
    // A colour index outside 0 to kPenCount - 1 falls back to pen 0 instead of indexing past the
    // range.
    const auto& table = Options().PenColorTable;
    int32_t index = Options().DrawColors.constructionColorIndex;
    if (index < 0 || index >= kPenCount)
        index = 0;
    return Pen::solid(table[size_t(index)], 1);
}

} // namespace

VCKOpInFill::~VCKOpInFill() = default;

std::vector<int32_t> VCKOpInFill::GetOptionControls() const
{
    const int state = GetLoopState();
    if (state == 1)
        return {kModeCombo, kClosedLoopCombo, kPatternCombo, kSettingsButton, kFinishButton};
    // The place button appears only once pathA_ holds a loop and the state is neither 1 nor -1.
    if (state == -1 || pathA_.loopSizes.empty())
        return {kModeCombo, kClosedLoopCombo, kPatternCombo, kSettingsButton};
    return {kModeCombo, kClosedLoopCombo, kPatternCombo, kSettingsButton, kPlaceButton};
}

int VCKOpInFill::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)VCKOpSelLoop::Begin(document, commandId, pointCount);
    if (document)
        values_ = document->hatchValues;
    return 1;
}

int32_t VCKOpInFill::PatternKind() const
{
    const int32_t index = documentFrame().OptionListSelection(kPatternCombo);
    if (index < 0 || index > kLastPattern)
        return -1;
    // Index 0 gives 15 and index 3 gives 3, while 15 or a negative index has already given -1.
    return index == 0 ? kSolidKind : index;
}

int VCKOpInFill::OnKeyIn()
{
    // A free trace's Enter makes the fill from the loops closed so far;
    // the open trace goes with the rest of the picking.
    if (mode_ == 2)
        return MakeFill();
    // In modes 3 and 4 Enter makes the fill only with no chain begun and a result of 1 from
    // ReadKeyInPoint; otherwise the base class handles it.
    if (mode_ == 3 || mode_ == 4) {
        tagDVT2D p;
        if (chain_.count == 0 && ReadKeyInPoint(p) == 1)
            return MakeFill();
    }
    return VCKOpSelLoop::OnKeyIn();
}

int VCKOpInFill::OnOptionCommand(int32_t control)
{
    // The base class sees the command first, and whatever it handles never reaches the fill
    // buttons.
    if (VCKOpSelLoop::OnOptionCommand(control) != 0)
        return 1;
    if (control != kFinishButton && control != kPlaceButton)
        return 0;
    return MakeFill();
}

int VCKOpInFill::MakeFill()
{
    // Leaving here changes nothing: the loops, the preview and the edited values all stay.
    if (!document_ || !preview_ || preview_->boundaries.empty())
        return 0;
    const int32_t kind = PatternKind();
    // The block holds indices into values_, and its order becomes the order of the boundary's
    // params.
    const std::span<const int> block = HatchBlock(kind);
    for (const auto& boundary : preview_->boundaries) {
        boundary->patternType = kind;
        boundary->params.clear();
        for (const int i : block)
            boundary->params.push_back(values_[size_t(i)]);
    }
    // The preview took its attributes when it was created; taking them again gives the fill those
    // current now.
    ApplyCurrentAttributes(preview_.get());

    // The clone is made before the record opens, so that a clone that
    // cannot be made leaves no record behind; one that cannot go in is
    // freed with the record ended as failed and the document unmarked.
    std::unique_ptr<CKRsVt> clone;
    try {
        clone = preview_->Clone();
    } catch (const std::bad_alloc&) {}
    bool appended = false;
    if (clone) {
        CKUndoMgr& undo = document_->UndoManager();
        (void)undo.BeginRecord(kNewEntityUndo, UndoParam{}, 1);
        appended = document_->RootGroup()->AppendEntity(std::move(clone), 1) > 0;
        if (appended) {
            document_->SetModifiedFlag(1);
            // This must come before values_ is reloaded below, or the values used for this fill
            // would be lost to the document's old ones.
            for (const int i : HatchFields(kind))
                document_->hatchValues[size_t(i)] = values_[size_t(i)];
        }
        undo.EndRecord(appended ? 1 : 0);
    }
    // Reached with or without an appended fill, so a failed clone also ends the picking and
    // returns 1.
    preview_.reset();
    ResetLoop(1);
    values_ = document_->hatchValues;
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    return 1;
}

void VCKOpInFill::OnLoopComplete(int flag)
{
    // With three loops, a step back leaves two in pathA_ and comes with flag 0, so one boundary is
    // popped; taking back the only loop drops the whole preview.
    if (pathA_.loopSizes.empty()) {
        preview_.reset();
        return;
    }
    if (flag != 0) {
        RebuildPreview();
        return;
    }
    // A step back took the last loop: its boundary goes, the others stay.
    if (preview_ && !preview_->boundaries.empty())
        preview_->boundaries.pop_back();
    if (preview_ && preview_->boundaries.empty())
        preview_.reset();
}

void VCKOpInFill::RebuildPreview()
{
    if (preview_) {
        // The entity is kept with its attributes, and only its boundaries are built again from all
        // the loops.
        preview_->boundaries.clear();
    } else {
        preview_ = std::make_unique<CKRVFill>();
        ApplyCurrentAttributes(preview_.get());
    }
    const CKDrawContext noView;
    // Tessellation needs a context even without a view, so a default one stands in.
    const CKDrawContext& ctx = view_ ? view_->Context() : noView;
    CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
    std::vector<tagDVT2D> points;
    for (size_t k = 0; k < pathA_.loopSizes.size(); ++k) {
        int64_t count = 0;
        const int64_t first = pathA_.GetLoopRange(int64_t(k), &count);
        if (count <= 0)
            continue;
        auto boundary = std::make_unique<CKRVFillSub>();
        for (int64_t i = first; i < first + count; ++i) {
            const CMxPtrk& piece = pathA_.pieces[i];
            bool fromEntity = false;
            (void)TessellateTracePiece(root, ctx, piece, points, &fromEntity);
            if (fromEntity) {
                // An entity brings all its points, including its start, so nothing is added for
                // the joint before it.
                boundary->vertices.insert(boundary->vertices.end(), points.begin(), points.end());
                continue;
            }
            // Straight connectors chain end to end: the loop's first one
            // also gives its start.
            if (i == first)
                boundary->vertices.push_back(piece.start);
            // Connectors A to B, B to C and C to A give A, B, C, A; one that follows an entity
            // adds only its end.
            boundary->vertices.push_back(piece.end);
        }
        preview_->boundaries.push_back(std::move(boundary));
    }
}

void VCKOpInFill::DrawLoopPaths(CKDrawContext& ctx)
{
    if (!ctx.dc)
        return;
    // The pieces of pathB_ are drawn even before there is a preview.
    DrawTracedPieces(*ctx.dc, pathB_);
    if (!preview_ || !view_)
        return;
    DeviceContext& dc = *ctx.dc;
    const Pen pen = previewPen();
    const CKDrawContext& viewCtx = view_->Context();
    for (const auto& boundary : preview_->boundaries) {
        const std::vector<tagDVT2D>& v = boundary->vertices;
        // The index wraps to close the outline: with four vertices, i = 3 draws from v[3] to v[0].
        // Drawing the same line again with NotXorPen restores the pixels beneath.
        for (size_t i = 0; i < v.size(); ++i)
            DrawLineRop(dc, viewCtx.ToDevice(v[i]), viewCtx.ToDevice(v[(i + 1) % v.size()]),
                        Rop2::NotXorPen, pen);
    }
    const Pen oldPen = dc.selectPen(pen);
    const Rop2 oldRop = dc.setRop2(Rop2::NotXorPen);
    // The flag is set on a copy, so the caller's context stays as it was.
    CKDrawContext hatch = ctx;
    hatch.externalPen = 1;
    // The hatch shown is fixed, so another choice in the pattern list does not alter the preview.
    DrawFillRegion(*preview_, hatch, kPreviewKind, kPreviewBlock, 4);
    (void)dc.setRop2(oldRop);
    (void)dc.selectPen(oldPen);
}
