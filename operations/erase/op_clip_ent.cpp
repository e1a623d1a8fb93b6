/*
 * Cuts the part between two points out of one element in three picks. OnPoint hands each click to
 * the method for the current step: PointStart stores the start point, PointElement checks and
 * selects an element through it, and PointEnd has TrimAt make an erase record and ApplyPieceErase
 * carry it out. pair_ carries the points between steps, the start at 0 and the foot of the element
 * pick at 1, while highlighted_ carries the element. A rejected pick leaves the step as it is, so
 * the user can simply click again.
 */
#include "operations/erase/op_clip_ent.h"

#include <algorithm>
#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "operations/erase/erase_common.h"
#include "operations/erase/piece_erase.h"

namespace {

// A pick whose foot lies this close (squared, mm²) to the start point
// names no section.
constexpr double kEmptySection2 = 1e-14;

std::u16string stepText(int32_t step, const char16_t* start, const char16_t* element,
                        const char16_t* end)
{
    switch (step) {
    case 1: return element;
    case 2: return end;
    default: return start;
    }
}

} // namespace

std::u16string VCKOpClipEnt::GetTitle() const
{
    return u"部分消去";
}

std::u16string VCKOpClipEnt::GetKeyInPrompt() const
{
    return stepText(step_, u"始点を指定", u"要素を指定", u"終点を指定");
}

std::u16string VCKOpClipEnt::GetStatusPrompt() const
{
    return stepText(step_, u"始点を指定してください。", u"要素を指定してください。",
                    u"終点を指定してください。");
}

int32_t VCKOpClipEnt::GetStepPickKind()
{
    return step_ == 1 ? 2 : 0;
}

int VCKOpClipEnt::DrawFeedback(CKDrawContext& ctx)
{
    // The cross marks the start point from the first pick on; the test for an empty pair_ guards
    // the read of pair_[0].
    if (DrawsEraseBand(ctx) && (freeState_ == 1 || freeState_ == 2) && !pair_.empty())
        DrawXorCross(*ctx.dc, pair_[0]);
    return 1;
}

tagDVT2D VCKOpClipEnt::CapturePoint(uint32_t flags, tagDVT2D snapped)
{
    if (flags & kTypedPoint)
        return snapped;
    const double saved = pickTolerance_;
    // The widened tolerance reaches from the first click to the farthest
    // edge of the view.
    double widened = saved;
    // The reach is the largest single distance along x or y, not a diagonal. With the first click
    // at (10, 20) and view corners (0, 100) and (200, 0), the distances are 10, 190, 80 and 20, so
    // the tolerance becomes 190.
    if (view_) {
        const DcSize client = view_->Window().ClientSize();
        tagDVT2D topLeft, bottomRight;
        view_->DeviceToDrawing({0, 0}, topLeft);
        view_->DeviceToDrawing({client.cx, client.cy}, bottomRight);
        widened = std::max({widened, std::fabs(topLeft.x - firstClick_.x),
                            std::fabs(bottomRight.x - firstClick_.x),
                            std::fabs(bottomRight.y - firstClick_.y),
                            std::fabs(topLeft.y - firstClick_.y)});
    }
    // The first try uses the normal tolerance, so a nearby point wins before the whole view is
    // searched.
    const int found = SnapPointForOp(rawPoint_, snappedPoint_, 1);
    if ((found & SnapKind::Searching) == 0) {
        pickTolerance_ = widened;
        (void)SnapPointForOp(rawPoint_, snappedPoint_, 0);
    }
    // The hit tests of the element step use the same member, so the widened value must not outlast
    // this call.
    pickTolerance_ = saved;
    return snappedPoint_;
}

int VCKOpClipEnt::OnPoint(uint32_t flags, DcPoint, tagDVT2D raw, tagDVT2D snapped)
{
    if (!document_)
        return 1;
    // The element step takes the raw click, because it looks for what lies under the cursor; the
    // two end points take the snapped one.
    switch (step_) {
    case 0: return PointStart(flags, snapped);
    case 1: return PointElement(raw);
    default: return PointEnd(flags, snapped);
    }
}

int VCKOpClipEnt::PointStart(uint32_t flags, tagDVT2D snapped)
{
    // Set before CapturePoint, which measures its widened tolerance from firstClick_.
    firstClick_ = lastClick_ = snapped;
    const tagDVT2D start = CapturePoint(flags, snapped);
    pair_.assign(1, start);
    document_->lastInputPoint = start;
    step_ = 1;
    freeState_ = 1;
    highlighted_ = nullptr;
    highlightedIndex_ = -1;
    mode_ = 2;
    return 1;
}

void VCKOpClipEnt::DeselectElement(CKRsVt& element, int32_t index)
{
    if (!element.IsSelected())
        return;
    element.AndStatus(~kStatusSelected);
    document_->selection.UpdateEntity(element, static_cast<uint32_t>(index), 1);
}

int VCKOpClipEnt::PointElement(tagDVT2D raw)
{
    CKRsVtGrp& root = *document_->RootGroup();
    int32_t index = -1;
    double d2 = 0;
    if (pair_.empty() || !root.HitTest(raw, pickTolerance_, index, d2) || index < 0 ||
        index >= root.Count())
        return 1;
    // This happens before the element is checked, so a pick that is then rejected still clears the
    // earlier selection.
    if (!document_->selection.indices.empty())
        DeselectAllEntities(*document_);
    CKRsVt& element = *root.At(index);
    const tagDVT2D start = pair_[0];
    int32_t part = 0;
    // Kinds that cannot be cut, group members and elements that do not
    // pass through the start point are left unselected.
    if (!IsErasableKind(element.GetType()) ||
        (element.GetStatus() & (kStatusGroupHead | kStatusGroupMember)) != 0 ||
        !element.HitTest(start, pickTolerance_, part, d2))
        return 1;
    // The limit below applies to a squared distance, so 1e-14 stands for 1e-7 mm.
    tagDVT2D foot;
    // A foot on the start point names no section: the step stays.
    if (!element.ProjectPoint(raw, foot) || Dot(foot - start, foot - start) < kEmptySection2)
        return 1;
    element.OrStatus(kStatusSelected);
    document_->selection.UpdateEntity(element, static_cast<uint32_t>(index), 0);
    highlighted_ = &element;
    highlightedIndex_ = index;
    freeState_ = 2;
    // The start stays at index 0 and the foot goes to index 1, where PointEnd expects it.
    pair_.resize(2);
    pair_[1] = foot;
    RedrawElementIn(*document_, element, kHintElementChanged);
    step_ = 2;
    return 1;
}

int VCKOpClipEnt::PointEnd(uint32_t flags, tagDVT2D snapped)
{
    // Without an element or a foot there is nothing to cut, so the element step is asked for
    // again.
    if (!highlighted_ || pair_.size() < 2) {
        step_ = 1;
        return 1;
    }
    const tagDVT2D end = CapturePoint(flags, snapped);
    document_->lastInputPoint = end;
    CKRsVt& element = *highlighted_;
    CMxPtrk record;
    // The foot, passed between the two ends, tells TrimAt which way round a closed element to go.
    if (element.TrimAt(pair_[0], pair_[1], end, record, 0)) {
        record.group = document_->RootGroup();
        record.entityIndex = highlightedIndex_;
        RecordErasePiece(pathB_, record, ReplacesEqualPiece());
        if (!record.IsWhole()) {
            // The end of the cut replaces the start point, so the cross left on screen after the
            // erase stands there.
            pair_[0] = record.end;
            document_->lastInputPoint = record.end;
        }
    }
    // The pointer is dropped and the redraw sent before ApplyPieceErase changes the drawing;
    // element is not used after that call.
    highlighted_ = nullptr;
    highlightedIndex_ = -1;
    RedrawElementIn(*document_, element, kHintEntityRedraw);
    lastClick_ = snapped;
    (void)ApplyPieceErase(*this, *document_, pathB_);
    pair_.resize(1);
    freeState_ = 1;
    step_ = 0;
    return 1;
}

int VCKOpClipEnt::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    mode_ = 2;
    --step_;
    (void)UndoLastPick();
    // Back at the element step the start point is kept and only the foot goes. A step back to 0
    // needs no trimming, since PointStart replaces the whole pair.
    if (step_ == 1)
        pair_.resize(std::min<size_t>(pair_.size(), 1));
    return 1;
}

int VCKOpClipEnt::OnKeyIn()
{
    // The typed point is passed as both raw and snapped, so it serves whichever of the two the
    // current step reads.
    tagDVT2D typed;
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    (void)OnPoint(kTypedPoint, {}, typed, typed);
    return 1;
}
