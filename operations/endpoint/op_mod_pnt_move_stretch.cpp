/*
 * Moves the end of a line, polyline, arc or elliptic arc to a boundary element picked first, cuts
 * a spline back to it, or stretches several lines at once with a fence dragged across them.
 * pickElement works out the possible destinations once into candidates_; OnDrag updates
 * bandPoint_, and commit takes the candidate nearest to it and has stretchTo write it. The element
 * click kept in stepPoints_[1] decides which end moves. A fence starts on the press and is settled
 * in OnLButtonUp. endRun goes back to step 1 with the boundary kept, so further elements can
 * follow.
 */
#include "operations/endpoint/op_mod_pnt_move_stretch.h"

#include <cmath>

#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/draw/draw_context.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "entities/trace/trace_path.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/point_search.h"
#include "operations/endpoint/endpoint_geometry.h"
#include "operations/endpoint/endpoint_input.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kUndoPntMove = 26;

double Dist2(tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D d = a - b;
    return Dot(d, d);
}

// Points within 1e-6 count as one, which is how stretchTo tells a move to nowhere or a line
// without length.
bool Differs(tagDVT2D a, tagDVT2D b)
{
    return !SameWithin(a, b, 1e-6);
}

bool IsLineLike(int32_t type)
{
    return type == kTypeLine || type == kTypeCline;
}

bool IsArcLike(int32_t type)
{
    return type == kTypeArc || type == kTypeEarc;
}

// The point of the arc's circle in the direction of `p` from its centre.
tagDVT2D OnCircle(const CKRVArc& arc, tagDVT2D p)
{
    tagDVT2D out{};
    (void)PointBeforeEnd(arc.centre, p, arc.radius, out);
    return out;
}

tagDVT2D OnEllipse(const CKRVEarc& arc, tagDVT2D p)
{
    // Starts as p, so p itself comes back when the projection writes nothing.
    tagDVT2D out = p;
    (void)ProjectPointOnEllipse(p, MxEllipse{arc.centre, arc.a, arc.b, arc.rot}, out);
    return out;
}

} // namespace

VCKOpModPntMoveStretch::VCKOpModPntMoveStretch() = default;
VCKOpModPntMoveStretch::~VCKOpModPntMoveStretch() = default;

// The direction handed to the intersection helpers: 1 horizontal, 2 vertical, 0 for the plain
// stretch and any other command.
int VCKOpModPntMoveStretch::mode() const
{
    switch (static_cast<uint32_t>(commandId_)) {
    case ID_MODIFY_POINT_MOVE_HORI: return 1;
    case ID_MODIFY_POINT_MOVE_VERT: return 2;
    default: return 0;
    }
}

std::u16string VCKOpModPntMoveStretch::GetTitle() const
{
    switch (static_cast<uint32_t>(commandId_)) {
    case ID_MODIFY_POINT_MOVE_EXP: return u"指示要素に伸縮";
    case ID_MODIFY_POINT_MOVE_HORI: return u"指示要素に水平";
    case ID_MODIFY_POINT_MOVE_VERT: return u"指示要素に垂直";
    default: return u"端点移動";
    }
}

std::u16string VCKOpModPntMoveStretch::GetKeyInPrompt() const
{
    switch (step_) {
    case 0: return u"伸縮先要素を指定";
    case 1: return u"伸縮要素を指定";
    default: return u"伸縮先点を指定";
    }
}

std::u16string VCKOpModPntMoveStretch::GetStatusPrompt() const
{
    switch (step_) {
    case 0: return u"伸縮先要素を指定してください。";
    case 1: return u"伸縮要素を指定してください。";
    default: return u"伸縮先点を指定してください。";
    }
}

int VCKOpModPntMoveStretch::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int result = VCKOperate::Begin(document, commandId, pointCount);
    endpoint::ClearSelectionAtStart(document);
    return result;
}

// Indices are held across clicks, so they are checked again on use. Null covers both the unset -1
// and an index past the end of a changed drawing.
CKRsVt* VCKOpModPntMoveStretch::entityAt(int32_t index) const
{
    if (!document_ || index < 0 || index >= document_->RootGroup()->Count())
        return nullptr;
    return document_->RootGroup()->At(index);
}

bool VCKOpModPntMoveStretch::fencesAllowed() const
{
    const CKRsVt* boundary = entityAt(boundary_);
    return boundary && IsLineLike(boundary->GetType());
}

int VCKOpModPntMoveStretch::pickBoundary(tagDVT2D p)
{
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    fence_ = 0;
    boundary_ = -1;
    if (!root.SelectAtPoint(p, pickTolerance_, 0, &doc.selection))
        return 0;
    // One entity, or of an entity group's members the one with an end point
    // nearest the click (a member without one only when nothing else is).
    int32_t selected = 0;
    for (int32_t i = 0; i < root.Count(); ++i)
        if (root.At(i)->IsSelected()) {
            ++selected;
            if (boundary_ < 0)
                boundary_ = i;
        }
    // boundary_ already holds the first selected member, so that one stands when no member answers
    // with an end point. On equal distances the lower index wins.
    if (selected > 1) {
        bool measured = false;
        double best = 0;
        for (int32_t i = 0; i < root.Count(); ++i) {
            const CKRsVt* e = root.At(i);
            if (!e->IsSelected())
                continue;
            const CKRsVt* answered = nullptr;
            tagDVT2D nearest{};
            double d = 0;
            if (!e->NearestEndPoint(p, answered, nearest, d))
                continue;
            if (!measured || d < best) {
                measured = true;
                boundary_ = i;
                best = d;
            }
        }
    }
    const int32_t type = boundary_ >= 0 ? root.At(boundary_)->GetType() : 0;
    const bool accepted = type == kTypeLine || type == kTypeArc || type == kTypeCircle ||
                          type == kTypePolyLine || type == kTypeOval || type == kTypeEarc ||
                          type == kTypeCline ||
                          (type == kTypeNurbs && commandId_ == ID_MODIFY_POINT_MOVE_EXP);
    if (!accepted) {
        boundary_ = -1;
        (void)doc.ClearSelection(0);
        endpoint::RedrawAllViews(doc);
        return 0;
    }
    // Only the boundary stays highlighted.
    for (int32_t i = 0; i < root.Count(); ++i)
        if (i != boundary_)
            endpoint::DeselectOne(doc, i);
    step_ = 1;
    endpoint::RedrawAllViews(doc);
    return 1;
}

int VCKOpModPntMoveStretch::pickElement(tagDVT2D p)
{
    // A press that caught no line leaves fence_ set; clearing it here makes commit below take the
    // single-element path.
    fence_ = 0;
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    int32_t index = -1;
    double dist2 = 0;
    if (!root.DistanceTo(p, pickTolerance_, index, dist2) || index < 0 || index >= root.Count() ||
        index == boundary_)
        return 0;
    CKRsVt& e = *root.At(index);
    const int32_t type = e.GetType();
    // A construction line has no end to move; circles and ellipses have no
    // ends at all.
    if (type != kTypeLine && type != kTypeArc && type != kTypePolyLine && type != kTypeEarc &&
        type != kTypeNurbs)
        return 0;
    const CKRsVt* boundary = entityAt(boundary_);
    if (!boundary)
        return 0;
    // The argument order depends on the mode: boundary first for the plain stretch, element first
    // for the horizontal and vertical ones. The points come out in candidates_, and an empty list
    // refuses the pick and leaves step_ at 1.
    if (mode() == 0)
        StretchCandidates(p, *boundary, e, 0, candidates_);
    else
        StretchCandidates(p, e, *boundary, mode(), candidates_);
    if (candidates_.empty())
        return 0;

    if (type == kTypeLine) {
        const auto& line = static_cast<const CKRVLine&>(e);
        // The end nearer the click moves. Click (8,0) on (0,0)-(10,0): 4 <= 64, so the band runs
        // from (0,0) and its free point begins at (10,0). A tie moves the end, the same choice
        // stretchTo makes with its strict comparison.
        const bool endNearer = Dist2(line.end, p) <= Dist2(line.start, p);
        bandPoint_ = endNearer ? line.end : line.start;
        bandStart_ = endNearer ? line.start : line.end;
    } else if (type == kTypePolyLine) {
        const auto& poly = static_cast<const CKRVPolyLine&>(e);
        tagDVT2D kept{}, moving{};
        if (PolylineEndSegment(poly, p, kept, moving)) {
            bandStart_ = kept;
            bandPoint_ = moving;
        }
    }
    element_ = index;
    targets_.assign(1, index);
    endpoint::SelectOne(doc, index);
    step_ = 2;
    // With one candidate there is nothing to choose, and a spline's cut is found by stretchTo from
    // the pick, so both commit on this click. An arc waits for another click even with one
    // candidate, showing its preview meanwhile.
    if ((candidates_.size() == 1 || type == kTypeNurbs) && !IsArcLike(type))
        return commit();
    (void)FindNearestPoint(p, static_cast<int>(candidates_.size()), candidates_.data(), bandPoint_);
    endpoint::RedrawAllViews(doc);
    return 1;
}

// Writes one element's new end inside one undo record. Each refusal returns without an open
// record, and a record once opened reaches EndRecord; a new case has to keep that order. The
// destination is c, except for a spline, which reads candidates_ itself.
bool VCKOpModPntMoveStretch::stretchTo(CKRsVt& element, tagDVT2D c)
{
    CFsDoc& doc = *document_;
    CKUndoMgr& undo = doc.UndoManager();
    UndoParam param;
    param.indices = targets_;
    const tagDVT2D pick = stepPoints_[1];
    switch (element.GetType()) {
    case kTypeLine: {
        auto& line = static_cast<CKRVLine&>(element);
        const bool keepsEnd = Dist2(line.end, pick) > Dist2(line.start, pick);
        // A destination on the moving end would change nothing, and one on the kept end would
        // leave a line without length.
        if (!Differs(c, line.start) || !Differs(c, line.end))
            return false;
        if (!undo.BeginRecord(kUndoPntMove, param, 1))
            return false;
        (keepsEnd ? line.start : line.end) = c;
        break;
    }
    case kTypePolyLine: {
        auto& poly = static_cast<CKRVPolyLine&>(element);
        if (poly.VertexCount() < 2)
            return false;
        // A reference into the vertex list, so the assignment below changes the polyline itself.
        // It may be taken only after the count check.
        tagDVT2D& moving = Dist2(poly.vertices.front(), pick) < Dist2(poly.vertices.back(), pick)
                               ? poly.vertices.front()
                               : poly.vertices.back();
        if (!Differs(moving, c))
            return false;
        if (!undo.BeginRecord(kUndoPntMove, param, 1))
            return false;
        moving = c;
        break;
    }
    case kTypeArc: {
        auto& arc = static_cast<CKRVArc&>(element);
        const bool movesStart = Dist2(arc.start, pick) < Dist2(arc.end, pick);
        // Both ends are put on the circle, the unmoved one too, before they are compared: two ends
        // at one place would leave no sweep.
        const tagDVT2D start = OnCircle(arc, movesStart ? c : arc.start);
        const tagDVT2D end = OnCircle(arc, movesStart ? arc.end : c);
        if (!Differs(start, end))
            return false;
        if (!undo.BeginRecord(kUndoPntMove, param, 1))
            return false;
        arc.start = start;
        arc.end = end;
        break;
    }
    case kTypeEarc: {
        auto& arc = static_cast<CKRVEarc&>(element);
        if (!undo.BeginRecord(kUndoPntMove, param, 1))
            return false;
        (Dist2(arc.start, pick) < Dist2(arc.end, pick) ? arc.start : arc.end) = c;
        break;
    }
    case kTypeNurbs: {
        // Cut back to the crossing on the side of the pick; never grown.
        auto& curve = static_cast<CKRVNurbs&>(element);
        int32_t count = 0;
        const tagDVT2D* points = curve.GetControlPoints(count);
        if (!points || count < 2)
            return false;
        const tagDVT2D first = points[0], last = points[count - 1];
        tagDVT2D from = first, to = last;
        // candidates_ is read as running from the start of the curve to its end. A pick near the
        // start takes the first crossing that is not the start itself: for candidates first, P, Q
        // the cut is at P and the part from P to last remains. The other branch does the same from
        // the back. The loop bounds keep i on a valid entry even when no candidate differs.
        if (Dist2(first, pick) < Dist2(last, pick)) {
            size_t i = 0;
            while (i + 1 < candidates_.size() && !Differs(candidates_[i], first))
                ++i;
            from = candidates_[i];
        } else {
            size_t i = candidates_.size() - 1;
            while (i > 0 && !Differs(candidates_[i], last))
                --i;
            to = candidates_[i];
        }
        if (!Differs(from, first) && !Differs(to, last))
            return false;
        if (!undo.BeginRecord(kUndoPntMove, param, 1))
            return false;
        // The copy begins as the whole curve and gives way only to a successful trim with both
        // ends known; otherwise the write-back below returns the curve as it was. It also lets
        // ExtractPiece read the curve while writing elsewhere.
        CKRVNurbs copy;
        curve.CopyTo(copy);
        CMxPtrk piece;
        if (curve.TrimCurveAtPoints(from, to, to, piece, 0)) {
            const uint8_t known = CMxPtrk::kHasPoint | CMxPtrk::kHasParam;
            if ((piece.startFlags & known) && (piece.endFlags & known))
                curve.ExtractPiece(copy, piece);
        }
        copy.CopyTo(curve);
        curve.ClearCache();
        break;
    }
    default: return false;
    }
    element.GetExtent(nullptr, doc.RootGroup());
    doc.RootGroup()->NoteEdited(element_); // callers pass the entity at element_
    undo.EndRecord(1);
    doc.SetModifiedFlag(1);
    return true;
}

// Reached from the step 2 click, from pickElement when no choice is left, and from the fence
// release. A refusal by stretchTo, or an element that is gone, still ends the run and returns 1.
int VCKOpModPntMoveStretch::commit()
{
    if (fence_ && !targets_.empty())
        return commitFence();
    if (candidates_.empty())
        return 0;
    CKRsVt* element = entityAt(element_);
    if (element) {
        const int32_t i = NearestVertexIndex(candidates_, bandPoint_); // the one the band shows
        (void)stretchTo(*element, candidates_[static_cast<size_t>(i)]);
    }
    endRun();
    return 1;
}

int VCKOpModPntMoveStretch::commitFence()
{
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    const CKRsVt* boundary = entityAt(boundary_);
    UndoParam param;
    param.indices = targets_;
    CKUndoMgr& undo = doc.UndoManager();
    if (boundary && undo.BeginRecord(kUndoPntMove, param, 1)) {
        CKRVLine fenceLine;
        fenceLine.start = fenceStart_;
        fenceLine.end = fenceEnd_;
        for (int32_t index : targets_) {
            if (index < 0 || index >= root.Count() || root.At(index)->GetType() != kTypeLine)
                continue;
            auto& line = static_cast<CKRVLine&>(*root.At(index));
            std::vector<tagDVT2D> crossing;
            if (IntersectLineWithEntity(fenceStart_, fenceEnd_, line, 0, crossing) == 0)
                continue;
            const tagDVT2D x = crossing.front();
            // The fence crossing stands in for the click: the end farther from it is kept. With
            // (0,0)-(10,0) crossed at (8,0), 64 >= 4 keeps (0,0) and (10,0) moves; if the boundary
            // is met at (15,0), the line becomes (0,0)-(15,0).
            const bool startFarther = Dist2(line.start, x) >= Dist2(line.end, x);
            const tagDVT2D kept = startFarther ? line.start : line.end;
            const tagDVT2D moving = startFarther ? line.end : line.start;
            std::vector<tagDVT2D> reach;
            if (IntersectLineWithEntity(kept, moving, *boundary, mode(), reach) == 0)
                continue;
            // The kept end becomes start, so a line whose end was kept is reversed.
            line.start = kept;
            line.end = reach.front();
            line.GetExtent(nullptr, &root);
            root.NoteEdited(index);
        }
        undo.EndRecord(1);
        doc.SetModifiedFlag(1);
    }
    fence_ = 0;
    endRun();
    return 1;
}

void VCKOpModPntMoveStretch::endRun()
{
    CFsDoc& doc = *document_;
    candidates_.clear();
    for (int32_t index : targets_)
        endpoint::DeselectOne(doc, index);
    targets_.clear();
    element_ = -1;
    endpoint::SelectOne(doc, boundary_);
    step_ = 1;
    endpoint::RedrawAllViews(doc);
}

int VCKOpModPntMoveStretch::OnPoint(uint32_t, DcPoint, tagDVT2D raw, tagDVT2D)
{
    if (!document_)
        return 0;
    // Stored before the step runs, since pickElement can commit at once and stretchTo then reads
    // entry 1. When no line is caught, the release point replaces the press point here.
    stepPoints_[static_cast<size_t>(step_ < 2 ? step_ : 2)] = raw;
    switch (step_) {
    case 0: return pickBoundary(raw);
    case 1:
        // The press only starts the fence. The release comes back here with fence_ still set, and
        // goes on to pickElement if step_ is still 1, or to commit if lines were caught.
        if (fencesAllowed() && !fence_) {
            fence_ = 1;
            fenceStart_ = fenceEnd_ = raw;
            return 1;
        }
        return pickElement(raw);
    default: return commit();
    }
}

// Turns the release into either a fence commit or a plain pick. The band is drawn by XOR, so the
// toggle that takes it off has to come before fenceEnd_ changes.
int VCKOpModPntMoveStretch::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    if (!fence_ || !document_ || !view)
        return 0;
    (void)ToggleFeedback();
    busy_ = 1;
    view_ = view;
    (void)SnapCursor(flags, point, *view);
    fenceEnd_ = rawPoint_;
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    (void)root.SelectCrossingSegment(fenceStart_, fenceEnd_, 0, &doc.selection, 0);
    targets_.clear();
    for (int32_t i = 0; i < root.Count(); ++i) {
        // The crossing selection can include the boundary, which must stay selected and must not
        // be stretched to itself.
        if (i == boundary_ || !root.At(i)->IsSelected())
            continue;
        if (root.At(i)->GetType() == kTypeLine)
            targets_.push_back(i);
        else
            endpoint::DeselectOne(doc, i);
    }
    // No line caught: the release is a click that picks an element; else
    // the fence commit.
    if (!targets_.empty())
        step_ = 2;
    const int result = OnPoint(flags, point, rawPoint_, snappedPoint_);
    busy_ = 0;
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return result;
}

int VCKOpModPntMoveStretch::OnDrag(uint32_t, DcPoint, tagDVT2D raw, tagDVT2D)
{
    if (fence_)
        fenceEnd_ = raw;
    if (!candidates_.empty()) {
        // An arc's preview follows the bare cursor, and commit takes the nearest candidate later;
        // for the others the band jumps from candidate to candidate.
        const CKRsVt* element = entityAt(element_);
        if (element && IsArcLike(element->GetType()))
            bandPoint_ = raw;
        else
            (void)FindNearestPoint(raw, static_cast<int>(candidates_.size()), candidates_.data(),
                                   bandPoint_);
    }
    return 1;
}

int VCKOpModPntMoveStretch::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1 || !document_)
        return 0;
    CFsDoc& doc = *document_;
    if (step_ == 1) {
        boundary_ = -1;
        fence_ = 0;
        step_ = 0;
        (void)doc.ClearSelection(0);
    } else {
        candidates_.clear();
        for (int32_t index : targets_)
            endpoint::DeselectOne(doc, index);
        targets_.clear();
        element_ = -1;
        fence_ = 0;
        step_ = 1;
    }
    endpoint::RedrawAllViews(doc);
    return 1;
}

int VCKOpModPntMoveStretch::OnKeyIn()
{
    return TakeTypedPoint();
}

int VCKOpModPntMoveStretch::DrawFeedback(CKDrawContext& ctx)
{
    if (!endpoint::DrawsBand(ctx))
        return 1;
    DeviceContext& dc = *ctx.dc;
    if (fence_) {
        DrawXorLine(dc, fenceStart_, fenceEnd_);
        return 1;
    }
    if (step_ != 2 || candidates_.empty())
        return 1;
    CKRsVt* element = entityAt(element_);
    if (!element)
        return 1;
    // The same click and the same comparison as in stretchTo, so the preview moves the end that
    // the commit will move.
    const tagDVT2D pick = stepPoints_[1];
    switch (element->GetType()) {
    case kTypeArc: {
        // Drawn on a copy, because the entity in the drawing must not change before commit opens
        // its undo record.
        CKRVArc copy = static_cast<const CKRVArc&>(*element);
        (Dist2(copy.start, pick) < Dist2(copy.end, pick) ? copy.start : copy.end) =
            OnCircle(copy, bandPoint_);
        DrawEntityOutline(dc, copy, Rop2::NotXorPen, nullptr, 0);
        break;
    }
    case kTypeEarc: {
        std::unique_ptr<CKRsVt> copy = element->Clone();
        if (!copy)
            break;
        auto& arc = static_cast<CKRVEarc&>(*copy);
        (Dist2(arc.start, pick) < Dist2(arc.end, pick) ? arc.start : arc.end) =
            OnEllipse(arc, bandPoint_);
        DrawEntityOutline(dc, arc, Rop2::NotXorPen, nullptr, 0);
        break;
    }
    default: DrawXorLine(dc, bandStart_, bandPoint_); break;
    }
    return 1;
}
