/*
 * Moves an end or vertex of the selected elements with two clicks. OnPoint gives the first to
 * pickTargets, which settles the kind, the targets and the anchor and enters step 1, and the
 * second to commit, which finds the destination, opens an undo record, writes the geometry and
 * resets to step 0. In between, OnDrag updates preview copies and DrawFeedback draws them, so the
 * elements' own geometry is untouched until commit. Targets are held as root group indices and
 * looked up again at each use.
 */
#include "operations/endpoint/op_mod_pnt_move.h"

#include <cmath>

#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "geometry/angles.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"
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

// Splines are accepted only by the variants that move to a free point; callers pass false when the
// destination lies on an element.
bool Accepts(int32_t type, bool nurbsToo)
{
    return type == kTypeLine || type == kTypeArc || type == kTypePolyLine ||
           (type == kTypeNurbs && nurbsToo);
}

} // namespace

VCKOpModPntMove::VCKOpModPntMove() = default;
VCKOpModPntMove::~VCKOpModPntMove() = default;

bool VCKOpModPntMove::onElement() const
{
    return static_cast<uint32_t>(commandId_) == ID_MODIFY_POINT_MOVE_ENT;
}

std::u16string VCKOpModPntMove::GetTitle() const
{
    switch (static_cast<uint32_t>(commandId_)) {
    case ID_MODIFY_POINT_MOVE: return u"端点移動-自由点";
    case ID_MODIFY_POINT_MOVE_ENT: return u"端点移動-要素上点";
    default: return u"端点移動";
    }
}

std::u16string VCKOpModPntMove::GetKeyInPrompt() const
{
    if (step_ == 0)
        return u"移動元点を指定";
    return onElement() ? u"移動先要素を指定" : u"移動先点を指定";
}

std::u16string VCKOpModPntMove::GetStatusPrompt() const
{
    if (step_ == 0)
        return u"移動元点を指定してください。";
    return onElement() ? u"移動先要素を指定してください。" : u"移動先点を指定してください。";
}

int32_t VCKOpModPntMove::GetStepPickKind()
{
    return step_ == 0 || onElement() ? 2 : 0;
}

// Looked up by index each time rather than kept as a pointer, because the drawing can change
// between the clicks. Null when the index is past the end or now holds another kind.
CKRVPolyLine* VCKOpModPntMove::targetPolyline() const
{
    if (!document_ || targets_.empty())
        return nullptr;
    CKRsVtGrp& root = *document_->RootGroup();
    if (targets_.front() >= root.Count())
        return nullptr;
    CKRsVt* e = root.At(targets_.front());
    return e->GetType() == kTypePolyLine ? static_cast<CKRVPolyLine*>(e) : nullptr;
}

// Used after a commit, on a step back and when the targets no longer match. Clearing the selection
// matters: pickTargets takes selected elements as its targets, so leftovers would be moved by the
// next pick.
void VCKOpModPntMove::reset()
{
    step_ = 0;
    previewLines_.clear();
    nurbsCopy_.reset();
    targets_.clear();
    if (document_) {
        (void)document_->ClearSelection(0);
        endpoint::RedrawAllViews(*document_);
    }
}

int VCKOpModPntMove::pickTargets(tagDVT2D p)
{
    targets_.clear();
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    const CKSelection& selection = doc.selection;
    // Elements selected beforehand are used as they are; the click selects something only when no
    // line, arc or polyline is selected yet. The counts are stored at type minus one.
    if (selection.perType[kTypeLine - 1] == 0 && selection.perType[kTypeArc - 1] == 0 &&
        selection.perType[kTypePolyLine - 1] == 0)
        (void)root.SelectAtPoint(p, pickTolerance_, 0, &doc.selection);

    // The first acceptable selected entity fixes the kind; the others of
    // another kind leave the selection.
    kind_ = -1;
    // With a line at 3, an arc at 5 and a line at 8 selected, the kind becomes line, the targets
    // are 3 and 8, and the arc is deselected.
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt* e = root.At(i);
        if (!e->IsSelected())
            continue;
        const int32_t type = e->GetType();
        if (Accepts(type, !onElement()) && (kind_ == -1 || kind_ == type)) {
            kind_ = type;
            targets_.push_back(i);
        } else {
            endpoint::DeselectOne(doc, i);
        }
    }
    if (targets_.empty())
        return 0;

    switch (kind_) {
    case kTypeLine: {
        // The end nearest the click; each line keeps its other end.
        bool first = true;
        // One anchor serves all the lines: the end nearest the click among all their ends, even if
        // some lines do not touch it.
        double best = 0;
        for (int32_t i : targets_) {
            const auto& line = static_cast<const CKRVLine&>(*root.At(i));
            for (tagDVT2D end : {line.start, line.end}) {
                const double d = Dist2(end, p);
                if (first || d < best) {
                    first = false;
                    best = d;
                    anchor_ = end;
                }
            }
        }
        previewLines_.clear();
        // Each preview runs from the end that stays, the one farther from the anchor, to the
        // moving end. For a line from (10,0) to (0,0) and anchor (10,0), the preview starts at
        // (0,0) and ends at (10,0). Later code can thus move line.end without asking which way the
        // line was drawn.
        for (int32_t i : targets_) {
            const auto& line = static_cast<const CKRVLine&>(*root.At(i));
            CKRVLine preview;
            preview.start =
                Dist2(line.end, anchor_) > Dist2(line.start, anchor_) ? line.end : line.start;
            preview.end = anchor_;
            previewLines_.push_back(preview);
        }
        break;
    }
    case kTypeArc: {
        arcCopy_ = static_cast<const CKRVArc&>(*root.At(targets_.front()));
        // The start wins a tie. The choice is stored because OnDrag overwrites the copy's moving
        // end, after which the copy could no longer tell which one it was.
        anchorIsStart_ = !(Dist2(arcCopy_.end, p) < Dist2(arcCopy_.start, p));
        anchor_ = anchorIsStart_ ? arcCopy_.start : arcCopy_.end;
        break;
    }
    case kTypePolyLine: {
        const CKRVPolyLine* poly = targetPolyline();
        if (!poly || poly->vertices.empty())
            return 0;
        vertex_ = NearestVertexIndex(poly->vertices, p);
        anchor_ = poly->vertices[static_cast<size_t>(vertex_)];
        break;
    }
    default: { // kTypeNurbs
        const auto& curve = static_cast<const CKRVNurbs&>(*root.At(targets_.front()));
        int32_t count = 0;
        const tagDVT2D* points = curve.GetVertices(count);
        if (!points || count < 1)
            return 0;
        // A full copy of the curve, so that the preview can shift its control point without
        // touching the drawing.
        nurbsCopy_ = std::make_unique<CKRVNurbs>();
        curve.CopyTo(*nurbsCopy_);
        vertex_ = NearestVertexIndex({points, static_cast<size_t>(count)}, p);
        anchor_ = points[vertex_];
        break;
    }
    }
    // The preview begins at the anchor, so nothing appears displaced before the first drag. The
    // step changes only here, after the checks that can fail, so a failed pick stays at step 0.
    current_ = anchor_;
    MoveCursorTo(anchor_);
    step_ = 1;
    endpoint::RedrawAllViews(doc);
    return 1;
}

void VCKOpModPntMove::placeLineEnds(uint32_t flags, tagDVT2D p)
{
    // Every line first gets the plain point; Ctrl then replaces it. A single line turns about its
    // own fixed end, while several need one shared point that suits them together.
    for (CKRVLine& line : previewLines_)
        line.end = p;
    if (!CtrlHeld(flags))
        return;
    if (previewLines_.size() == 1)
        previewLines_.front().end = AngleStepped(flags, previewLines_.front().start, p);
    else
        SnapCommonEndToAngleStep(previewLines_, p);
}

int VCKOpModPntMove::commit(uint32_t flags, tagDVT2D raw, tagDVT2D snapped)
{
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    tagDVT2D t = snapped;
    // The raw position both finds the element and is projected onto it; the snapped point is not
    // used. With no element within tolerance nothing happens and step 1 goes on. Ctrl is removed
    // because turning the point onto an angle step could take it off the element.
    if (onElement()) {
        int32_t index = -1;
        double dist2 = 0;
        if (!root.DistanceTo(raw, pickTolerance_, index, dist2) || index < 0 ||
            index >= root.Count())
            return 0;
        t = NearestPointOnEntity(*root.At(index), raw);
        flags &= ~static_cast<uint32_t>(MK_CONTROL);
    }

    // The drawing may have changed under the operation (a redo): every
    // target must still be of the kind picked.
    for (int32_t i : targets_)
        if (i < 0 || i >= root.Count() || root.At(i)->GetType() != kind_) {
            reset();
            return 0;
        }

    // In each case below, the checks that can refuse the move come before BeginRecord, so a
    // refusal leaves no record, and the geometry is written only once the record is open.
    UndoParam param;
    param.indices = targets_;
    CKUndoMgr& undo = doc.UndoManager();
    switch (kind_) {
    case kTypeLine: {
        placeLineEnds(flags, t);
        // One line shrunk to a point refuses the move for all of them. The operation stays in step
        // 1, so another click can follow.
        for (const CKRVLine& line : previewLines_)
            if (line.start == line.end)
                return 0; // a line without length
        if (!undo.BeginRecord(kUndoPntMove, param, 1))
            return 0;
        // previewLines_ was filled in the order of targets_, so equal indices belong together.
        // Both points are written, since the preview may run opposite to the line.
        for (size_t i = 0; i < targets_.size(); ++i) {
            auto& line = static_cast<CKRVLine&>(*root.At(targets_[i]));
            line.start = previewLines_[i].start;
            line.end = previewLines_[i].end;
            line.GetExtent(nullptr, &root);
        }
        break;
    }
    case kTypeArc: {
        auto& arc = static_cast<CKRVArc&>(*root.At(targets_.front()));
        // On an arc only the direction from the centre counts, so Ctrl steps the angle about the
        // centre.
        t = AngleStepped(flags, arc.centre, t);
        // The real arc is still unchanged here, so comparing it with the anchor tells which end
        // moves.
        const bool movesStart = anchor_ == arc.start;
        const tagDVT2D fixed = movesStart ? arc.end : arc.start;
        const tagDVT2D toT = UnitVectorBetween(arc.centre, t);
        const tagDVT2D toFixed = UnitVectorBetween(arc.centre, fixed);
        if (std::fabs(toT.x - toFixed.x) < 1e-10 && std::fabs(toT.y - toFixed.y) < 1e-10)
            return 0; // the arc would have no sweep
        // The fixed end is turned about the centre to the direction of t, which keeps its distance
        // from the centre and so the radius. With centre (0,0), fixed end (5,0) and t at (0,9),
        // the quarter turn gives (0,5).
        const double turn = LineAngle(arc.centre, t) - LineAngle(arc.centre, fixed);
        const tagDVT2D moved = arc.centre + RotateVector(fixed - arc.centre, turn);
        if (!undo.BeginRecord(kUndoPntMove, param, 1))
            return 0;
        (movesStart ? arc.start : arc.end) = moved;
        arc.GetExtent(nullptr, &root);
        break;
    }
    case kTypePolyLine: {
        CKRVPolyLine* poly = targetPolyline();
        // The kind was checked above, but the polyline may have lost vertices since the pick, so
        // the index is checked too.
        if (!poly || vertex_ >= poly->VertexCount())
            return 0;
        if (!undo.BeginRecord(kUndoPntMove, param, 1))
            return 0;
        poly->vertices[static_cast<size_t>(vertex_)] = t;
        poly->GetExtent(nullptr, &root);
        break;
    }
    default: { // kTypeNurbs: the vertex goes where the click or the typed point says
        auto& curve = static_cast<CKRVNurbs&>(*root.At(targets_.front()));
        if (!undo.BeginRecord(kUndoPntMove, param, 1))
            return 0;
        (void)curve.SetControlPoint(vertex_, t);
        break;
    }
    }
    // Only the members changed move in the box index: every line, else
    // the one picked.
    if (kind_ == kTypeLine)
        for (int32_t i : targets_)
            root.NoteEdited(i);
    else
        root.NoteEdited(targets_.front());
    // The record is closed after the last change, so that the whole move is undone in one step.
    // The reset then leaves the operation ready for another pick.
    undo.EndRecord(1);
    doc.SetModifiedFlag(1);
    reset();
    return 1;
}

int VCKOpModPntMove::OnPoint(uint32_t flags, DcPoint, tagDVT2D raw, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (step_ == 0)
        return pickTargets(raw);
    return commit(flags, raw, snapped);
}

int VCKOpModPntMove::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1)
        return 0;
    switch (kind_) {
    case kTypeLine:
        placeLineEnds(flags, snapped);
        // With Ctrl held, the end may differ from the cursor position, so the cursor is pulled to
        // where the end really is.
        if (CtrlHeld(flags) && !previewLines_.empty())
            PullCursorTo(view_, previewLines_.front().end, point);
        break;
    case kTypeArc: {
        const tagDVT2D s = AngleStepped(flags, arcCopy_.centre, snapped);
        if (CtrlHeld(flags))
            PullCursorTo(view_, s, point);
        // The copy's moving end is the one the anchor was on the real arc,
        // which the copy still holds unless it is that end.
        (anchorIsStart_ ? arcCopy_.start : arcCopy_.end) = s;
        break;
    }
    default: break;
    }
    // Polyline and spline previews are drawn from this point; lines and arcs have their copies
    // updated above.
    current_ = snapped;
    return 1;
}

int VCKOpModPntMove::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1)
        return 0;
    reset();
    return 1;
}

int VCKOpModPntMove::OnKeyIn()
{
    return TakeTypedPoint();
}

int VCKOpModPntMove::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 1 || !endpoint::DrawsBand(ctx))
        return 1;
    DeviceContext& dc = *ctx.dc;
    switch (kind_) {
    case kTypeLine:
        // Drawing the same outline again in this pen mode restores what was beneath it.
        for (CKRVLine& line : previewLines_)
            DrawEntityOutline(dc, line, Rop2::NotXorPen, nullptr, 0);
        break;
    case kTypeArc: DrawEntityOutline(dc, arcCopy_, Rop2::NotXorPen, nullptr, 0); break;
    case kTypePolyLine: {
        const CKRVPolyLine* poly = targetPolyline();
        if (!poly)
            break;
        const int32_t n = poly->VertexCount();
        const bool closed = poly->open == 0;
        const auto& v = poly->vertices;
        // A band goes to each neighbour of the moved vertex. In a closed polyline of 4, vertex 0
        // has neighbours 3 and 1; in an open one it has only 1, and the last vertex only the one
        // before it.
        if (vertex_ > 0 || closed)
            DrawXorLine(dc, v[static_cast<size_t>(vertex_ > 0 ? vertex_ - 1 : n - 1)], current_);
        if (vertex_ < n - 1 || closed)
            DrawXorLine(dc, v[static_cast<size_t>(vertex_ < n - 1 ? vertex_ + 1 : 0)], current_);
        break;
    }
    default:
        // The spline copy takes the cursor point here, at drawing time, as OnDrag does not touch
        // it.
        if (nurbsCopy_) {
            (void)nurbsCopy_->SetControlPoint(vertex_, current_);
            DrawEntityOutline(dc, *nurbsCopy_, Rop2::NotXorPen, nullptr, 0);
        }
        break;
    }
    return 1;
}
