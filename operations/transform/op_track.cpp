/*
 * Lets the mouse move or resize the selection through a rectangle round it, changing the document
 * at the release and not during the drag. Begin puts the tracker round the selection's extents;
 * OnPoint decides by hit test whether the tracker or a rubber band follows the mouse, OnMouseMove
 * feeds that one, and OnLButtonUp ends it and calls apply when the tracker's rectangle has
 * changed. apply compares the tracker's box with selection_, so selection_ has to hold the extents
 * from before the drag and is read again afterwards.
 */
#include "operations/transform/op_track.h"

#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "operations/op_cmd_manager.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr int32_t kPoints = 8;
constexpr int kMoveMode = 0;

double distance2(tagDVT2D a, tagDVT2D b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The nearest of `points` to `to`, the first of equals.
void nearestOf(const tagDVT2D* points, int32_t count, tagDVT2D to, std::optional<tagDVT2D>& best)
{
    // A point already in best takes part, so a caller can carry it over several lists; with a
    // count of 0 it is left as it was.
    for (int32_t i = 0; i < count; ++i)
        if (!best || distance2(points[i], to) < distance2(*best, to))
            best = points[i];
}

std::optional<tagDVT2D> candidateOf(const CKRsVt& e, tagDVT2D to)
{
    std::optional<tagDVT2D> best;
    switch (e.GetType()) {
    case kTypeLine: {
        const auto& line = static_cast<const CKRVLine&>(e);
        best = distance2(line.start, to) < distance2(line.end, to) ? line.start : line.end;
        break;
    }
    case kTypeArc: {
        const auto& arc = static_cast<const CKRVArc&>(e);
        const tagDVT2D points[] = {arc.start, arc.end, arc.centre};
        nearestOf(points, 3, to, best);
        break;
    }
    case kTypeEarc: {
        const auto& arc = static_cast<const CKRVEarc&>(e);
        const tagDVT2D points[] = {arc.start, arc.end, arc.centre};
        nearestOf(points, 3, to, best);
        break;
    }
    case kTypeCircle: best = static_cast<const CKRVCircle&>(e).centre; break;
    case kTypeOval: best = static_cast<const CKRVOval&>(e).centre; break;
    case kTypePolyLine: {
        const auto& poly = static_cast<const CKRVPolyLine&>(e);
        nearestOf(poly.vertices.data(), static_cast<int32_t>(poly.vertices.size()), to, best);
        break;
    }
    case kTypeNurbs: {
        int32_t count = 0;
        const tagDVT2D* points = static_cast<const CKRVNurbs&>(e).GetVertices(count);
        if (points)
            nearestOf(points, count, to, best);
        break;
    }
    case kTypeFill:
        for (const auto& loop : static_cast<const CKRVFill&>(e).boundaries) {
            // Each boundary is searched on its own and then has to beat the best so far strictly,
            // so of equally near vertices the earlier boundary's wins, and an empty boundary
            // changes nothing.
            std::optional<tagDVT2D> nearest;
            nearestOf(loop->vertices.data(), static_cast<int32_t>(loop->vertices.size()), to,
                      nearest);
            if (nearest && (!best || distance2(*nearest, to) < distance2(*best, to)))
                best = nearest;
        }
        break;
    // A selection made up of other kinds gives no candidate, which ExistingPoint passes on as no
    // point, without a message.
    default: break;
    }
    return best;
}

bool anySelected(const CKRsVtGrp& root)
{
    for (int32_t i = 0; i < root.Count(); ++i)
        if (root.At(i)->IsSelected())
            return true;
    return false;
}

} // namespace

std::optional<tagDVT2D> NearestExistingPoint(const CKRsVtGrp& root, tagDVT2D point)
{
    std::optional<tagDVT2D> best;
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt& e = *root.At(i);
        if (!e.IsSelected())
            continue;
        // For a point at (0, 0), a line from (3, 4) to (10, 0) offers (3, 4) at squared distance
        // 25; a circle centred on (0, 4) offers 16 and wins.
        const std::optional<tagDVT2D> candidate = candidateOf(e, point);
        if (candidate && (!best || distance2(*candidate, point) < distance2(*best, point)))
            best = candidate;
    }
    return best;
}

std::u16string VCKOpTrack::GetTitle() const
{
    return u"移動とサイズ変更";
}

std::u16string VCKOpTrack::GetKeyInPrompt() const
{
    return u"移動実行";
}

std::u16string VCKOpTrack::GetStatusPrompt() const
{
    return u"ドラッグで移動、赤枠指示でサイズ変更、ESCで終了します。";
}

int VCKOpTrack::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    if (!document || !document->GetSelectionExtents(selection_))
        return 0;
    // The tracker is started on a view, so without one the document's first is taken before Start.
    if (!view_ && !document->Views().empty())
        view_ = document->Views().front();
    tracker_.Start(view_, selection_);
    return VCKOperate::Begin(document, commandId, kPoints);
}

void VCKOpTrack::End()
{
    VCKOperate::End();
    step_ = 0;
    if (document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
}

int VCKOpTrack::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting() || !view_ || !document_)
        return 1;
    // Only in the view the frame has active, when the manager knows one.
    const auto* manager = dynamic_cast<const COpCmdManager*>(&document_->Operations());
    if (manager && manager->ActiveView() && manager->ActiveView() != view_)
        return 1;
    tracker_.view = view_;
    tracker_.PlaceOnView();
    tracker_.Draw(*ctx.dc);
    return 1;
}

void VCKOpTrack::RefreshTracker()
{
    if (document_ && document_->GetSelectionExtents(selection_))
        tracker_.Reset(selection_);
}

std::optional<DcPoint> VCKOpTrack::ExistingPoint()
{
    if (!document_ || !anySelected(*document_->RootGroup())) {
        if (view_)
            view_->Window().ShowStopMessage(kNoVectorMessage, kNoVectorText);
        return std::nullopt;
    }
    const std::optional<tagDVT2D> nearest =
        NearestExistingPoint(*document_->RootGroup(), snappedPoint_);
    if (!nearest || !view_)
        return std::nullopt;
    DcPoint device;
    view_->DrawingToDevice(*nearest, device);
    return device;
}

int VCKOpTrack::OnPoint(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D)
{
    if (!document_ || !view_)
        return 0;
    // Placed again on the present view before the hit test, because the point is in that view's
    // device units and the view may have changed since the last drawing.
    tracker_.view = view_;
    tracker_.PlaceOnView();
    const int hit = tracker_.HitTest(point);
    std::unique_ptr<DeviceContext> dc = view_->Window().ClientDC();
    if (dc)
        view_->OnPrepareDC(*dc);
    if (hit == CRectTracker::hitNothing) {
        // A set band_ is also the sign that a rubber band is being tracked: OnMouseMove and
        // OnLButtonUp look at it before the tracker.
        band_ = std::make_unique<CRectTracker>(DcRect{}, CRectTracker::dottedLine);
        (void)band_->BeginTrack(CRectTracker::hitNothing, point, dc.get());
        return 1;
    }
    // With Shift the press is put onto the existing point, so that this point follows the cursor:
    // press at (100, 100), existing point at (90, 80), release at (150, 80) gives a travel of (60,
    // 0). Without such a point the real press stands.
    if (hit == CRectTracker::hitMiddle && (flags & MK_SHIFT)) {
        const std::optional<DcPoint> existing = ExistingPoint();
        if (existing) {
            point = *existing;
            WarpCursor(view_->Window(), point);
        }
    }
    (void)tracker_.BeginTrack(hit, point, dc.get());
    return 1;
}

int VCKOpTrack::OnMouseMove(uint32_t flags, DcPoint point, CFsView* view)
{
    CRectTracker* tracking = band_ ? band_.get() : tracker_.IsTracking() ? &tracker_ : nullptr;
    if (!tracking || !view_)
        return VCKOperate::OnMouseMove(flags, point, view);
    std::unique_ptr<DeviceContext> dc = view_->Window().ClientDC();
    if (dc)
        view_->OnPrepareDC(*dc);
    tracking->TrackTo(point, dc.get());
    return 1;
}

int VCKOpTrack::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    if (!view_ || !document_ || (!band_ && !tracker_.IsTracking()))
        return VCKOperate::OnLButtonUp(flags, point, view);
    std::unique_ptr<DeviceContext> dc = view_->Window().ClientDC();
    if (dc)
        view_->OnPrepareDC(*dc);
    if (band_) {
        // Taken out of the member first, so that the band no longer counts as being tracked during
        // the redrawing below.
        std::unique_ptr<CRectTracker> band = std::move(band_);
        (void)band->EndTrack(point, dc.get());
        // The band selects nothing; where it met the tracker the views
        // are drawn again.
        const DcRect r = band->Rect().normalized();
        if (band->Dragged() && !r.intersected(tracker_.GetTrueRect()).isEmpty()) {
            RedrawFeedback(1);
            view_->Window().Invalidate(&r, true);
            documentFrame().UpdateAllViews(*document_, 0, nullptr);
        }
        return 1;
    }
    if (tracker_.EndTrack(point, dc.get()))
        apply();
    else
        tracker_.PlaceOnView();
    return 1;
}

// Expects document_ to be set, which OnLButtonUp has checked. The feedback is toggled off at the
// start and on at the end, so no path may return in between, or it would stay off.
void VCKOpTrack::apply()
{
    (void)ToggleFeedback(); // off
    CFsDoc& doc = *document_;
    const DBox& box = tracker_.box;
    const double ppmX = doc.pixelsPerMmX, ppmY = doc.pixelsPerMmY;
    bool changed = false;
    if (tracker_.moving) {
        const double dx = box.minX - selection_.minX, dy = box.minY - selection_.minY;
        if (doc.vectorMode) {
            (void)doc.RootGroup()->MoveSelected(dx, dy);
            changed = true;
        } else if (doc.HasLayerTable()) {
            // The raster layer is given pixels, with a resolution for each axis: at 10 pixels per
            // mm, an edge at 5 mm becomes 50.
            const gPoint from{selection_.minX * ppmX, selection_.minY * ppmY};
            const gPoint to{box.minX * ppmX, box.minY * ppmY};
            changed = doc.Layer(doc.activeLayer).MoveOrCopySelection(&from, &to, 0, kMoveMode) != 0;
        }
    } else {
        // No width to scale from: the box could not have been resized.
        const double oldWidth = selection_.maxX - selection_.minX;
        // One factor from the widths serves both axes: 40 grown to 60 gives 1.5. A selection
        // without width gives 0, which the next test rejects along with infinities and NaN.
        const double f = oldWidth > 0 ? (box.maxX - box.minX) / oldWidth : 0;
        if (f > 0 && std::isfinite(f)) {
            const tagDVT2D base = tracker_.anchor;
            if (doc.vectorMode) {
                (void)doc.RootGroup()->ScaleSelected(base, f);
                changed = true;
            } else if (doc.HasLayerTable()) {
                const gPoint fixed{base.x * ppmX, base.y * ppmY};
                changed = doc.Layer(doc.activeLayer).ScaleSelection(f, f, &fixed, 0) != 0;
            }
        }
    }
    if (changed)
        doc.SetModifiedFlag(1);
    (void)doc.GetSelectionExtents(selection_);
    // The box is set from the extents the selection really has now, which may differ from the
    // dragged rectangle, and the next drag starts from them.
    tracker_.Reset(selection_);
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    (void)ToggleFeedback(); // on
}
