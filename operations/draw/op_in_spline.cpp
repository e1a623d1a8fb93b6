/*
 * Collects points for a free curve and turns them into one spline entity on finishing. points_
 * holds the fixed points and, last, the one that follows the cursor; step_ counts the fixed ones.
 * OnPoint and OnDrag change this list, DrawFeedback fits a temporary curve to it, and commit
 * removes the moving point before building the final curve. canFinish decides both when the finish
 * button is offered and when it is obeyed.
 */
#include "operations/draw/op_in_spline.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "entities/nurbs.h"
#include "operations/angle_step.h"
#include "operations/draw/draw_input.h"

namespace {

constexpr int32_t kModeList = 101;
constexpr int kEmptyLine = 1;

int32_t openFromList()
{
    // The list and the polyline use opposite senses: list value 0 means open, which the polyline
    // stores as 1.
    return GetPolylineCloseMode() == 0 ? 1 : 0;
}

} // namespace

std::u16string VCKOpInSpline::GetTitle() const
{
    return u"自由曲線";
}

std::u16string VCKOpInSpline::GetKeyInPrompt() const
{
    return step_ >= 1 ? u"通過点を指定" : u"開始点を指定";
}

std::u16string VCKOpInSpline::GetStatusPrompt() const
{
    return step_ >= 1 ? u"通過点を指定、または終了してください。" : u"開始点を指定してください。";
}

bool VCKOpInSpline::canFinish() const
{
    // Fixed points plus the moving one.
    const size_t k = points_.vertices.size();
    // An open curve needs 2 fixed points, so 3 with the moving one; a closed curve needs 3, so 4
    // in all.
    return openFromList() != 0 ? k > 2 : k > 3;
}

std::vector<int32_t> VCKOpInSpline::GetOptionControls() const
{
    if (canFinish())
        return {kModeList, kOpenClosedList, kFinishButton};
    return {kModeList, kOpenClosedList};
}

int VCKOpInSpline::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !ctx.dc || ctx.IsPrinting() || points_.vertices.size() < 2)
        return 1;
    if (points_.vertices.size() > 2) {
        // The curve is fitted afresh at each draw, moving point included, so it bends with the
        // cursor.
        CKRVNurbs curve;
        (void)curve.SetFromPolyLine(points_);
        DrawEntityOutline(*ctx.dc, curve, Rop2::NotXorPen, nullptr, 0);
    } else {
        DrawEntityOutline(*ctx.dc, points_, Rop2::NotXorPen, nullptr, 0);
    }
    return 1;
}

int VCKOpInSpline::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    std::vector<tagDVT2D>& p = points_.vertices;
    // A list with fewer than two points has no moving point to fix, so input starts again from
    // this point.
    if (step_ < 1 || p.size() < 2) {
        p = {snapped, snapped};
        points_.open = openFromList();
        document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    // Checked before the point is fixed, so the start is not stored twice. lastInputPoint is set
    // first because commit clears the list.
    if (ClosesAtStart(p, flags, snapped)) {
        document_->lastInputPoint = p.front();
        commit(true);
        return 1;
    }
    if (!FixMovingPoint(p, flags, snapped))
        return 0;
    points_.open = openFromList();
    document_->lastInputPoint = p.back();
    ++step_;
    return 1;
}

int VCKOpInSpline::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    std::vector<tagDVT2D>& p = points_.vertices;
    if (step_ < 1 || p.size() < 2)
        return 0;
    DragMovingPoint(p, flags, snapped, view_, point);
    return 1;
}

int VCKOpInSpline::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1)
        return 0;
    const int32_t n = step_;
    (void)points_.DeleteVertex(n);
    step_ = n - 1;
    // After the deletion, index n − 1 is the moving point. The cursor is put on it so that the
    // next drag continues from there; without a view there is no window to convert for.
    if (view_ && n - 1 < points_.VertexCount()) {
        DcPoint device;
        view_->DrawingToDevice(points_.vertices[static_cast<size_t>(n - 1)], device);
        WarpCursor(view_->Window(), device);
    }
    if (step_ == 0)
        points_.vertices.clear();
    return 1;
}

int VCKOpInSpline::OnKeyIn()
{
    tagDVT2D typed{};
    if (const int error = ReadKeyInPoint(typed); error != 0) {
        (void)documentFrame().ShowInputError(error);
        if (error == kEmptyLine && step_ >= 1)
            return OnOptionCommand(kFinishButton);
        return 0;
    }
    return OnPoint(0, {}, typed, typed);
}

int VCKOpInSpline::OnOptionCommand(int32_t control)
{
    if (control == kOpenClosedList) {
        // With only two points the preview is a straight segment, and the next fixed point reads
        // the list anyway.
        if (points_.vertices.size() > 2)
            points_.open = openFromList();
        return 1;
    }
    if (control != kFinishButton || !document_ || !canFinish())
        return 1;
    commit(openFromList() == 0);
    return 1;
}

void VCKOpInSpline::commit(bool closed)
{
    (void)points_.DeleteVertex(points_.VertexCount() - 1);
    points_.open = closed ? 0 : 1;
    // The attributes go on the points before the conversion, since the curve is made from them and
    // gets none of its own here.
    ApplyCurrentAttributes(&points_);
    // If no curve can be made nothing is appended, but the points are still cleared and input
    // returns to step 0.
    if (std::unique_ptr<CKRVNurbs> curve = CreateNurbsFromCurve(points_)) {
        curve->GetExtent(nullptr, nullptr);
        (void)CommitNewEntity(*curve);
    }
    points_.vertices.clear();
    step_ = 0;
}
