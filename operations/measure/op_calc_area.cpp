/*
 * Collects a chain of points and reports the area and lengths of the closed figure or, in the
 * derived operation, the chain's length alone. From step 1 on the last vertex in polyline_ is the
 * moving one, and step_ counts the clicked ones before it. Clicks, drags and steps back keep this
 * arrangement, and finish() strips the moving vertex before ShowResult() sees the points.
 */
#include <cmath>

#include "dialogs/model/command_bar.h"
#include "dialogs/model/dialog_host.h"
#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"
#include "operations/measure/op_calc.h"

namespace {

// Σ |pi − pi−1| over the points in order.
double pathLength(const std::vector<tagDVT2D>& points)
{
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += PointDistance(points[i - 1], points[i]);
    return length;
}

} // namespace

std::u16string VCKOpCalcArea::GetKeyInPrompt() const
{
    return step_ == 0 ? u"開始点を指定" : u"頂点を指定";
}

std::u16string VCKOpCalcArea::GetStatusPrompt() const
{
    return step_ == 0 ? u"開始点を指定してください。" : u"頂点を指定してください。";
}

std::vector<int32_t> VCKOpCalcArea::GetOptionControls() const
{
    if (step_ >= 2)
        return {CommandBarId::kModeCombo, kFinishButton};
    return {CommandBarId::kModeCombo};
}

int VCKOpCalcArea::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int result = VCKOperate::Begin(document, commandId, pointCount);
    // Asked here and not in a constructor, where the virtual call would not reach the derived
    // class.
    polyline_.open = Closed() ? 0 : 1;
    return result;
}

int VCKOpCalcArea::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 0 && ctx.dc && !ctx.IsPrinting())
        DrawEntityOutline(*ctx.dc, polyline_, Rop2::NotXorPen, nullptr, 0);
    return 1;
}

int VCKOpCalcArea::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    std::vector<tagDVT2D>& v = polyline_.vertices;
    if (step_ == 0) {
        v.assign(2, snapped); // the first vertex and the moving one
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    if (v.size() < 2)
        return 0;
    const tagDVT2D previous = v[v.size() - 2];
    const tagDVT2D candidate = AngleStepped(flags, previous, snapped);
    // Compared after the angle step, so that no side of length 0 enters the chain.
    if (candidate == previous)
        return 0;
    // The moving vertex is fixed and a copy becomes the new moving one: a click at B turns [A, m]
    // into [A, B, B].
    v.back() = candidate;
    v.push_back(candidate);
    if (document_)
        document_->lastInputPoint = candidate;
    ++step_;
    return 1;
}

int VCKOpCalcArea::StepBack(uint32_t, DcPoint)
{
    std::vector<tagDVT2D>& v = polyline_.vertices;
    if (step_ == 0)
        return 0;
    // The last clicked vertex stands before the moving one: at step 2 [A, B, m] loses B and the
    // step becomes 1. At step 1 the whole list is cleared below instead.
    if (step_ > 1)
        (void)polyline_.DeleteVertex(polyline_.VertexCount() - 2);
    --step_;
    if (step_ == 0) {
        v.clear();
        return 1;
    }
    const tagDVT2D last = v[v.size() - 2];
    v.back() = last;
    MoveCursorTo(last);
    return 1;
}

int VCKOpCalcArea::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    std::vector<tagDVT2D>& v = polyline_.vertices;
    if (step_ < 1 || v.size() < 2)
        return 0;
    v.back() = AngleStepped(flags, v[v.size() - 2], snapped);
    if (CtrlHeld(flags) && FarFromCursor(view_, v.back(), point))
        MoveCursorTo(v.back());
    return 1;
}

int VCKOpCalcArea::OnKeyIn()
{
    if (step_ < 2)
        return 0;
    (void)OnOptionCommand(kFinishButton);
    return 1;
}

int VCKOpCalcArea::OnOptionCommand(int32_t control)
{
    // More than two vertices means at least two clicked ones besides the moving one.
    if (control != kFinishButton || polyline_.vertices.size() <= 2)
        return 0;
    finish();
    return 1;
}

void VCKOpCalcArea::finish()
{
    std::vector<tagDVT2D> points = std::move(polyline_.vertices);
    points.pop_back(); // the moving vertex
    // The band is off while the handler runs; without points it stays so.
    polyline_.vertices.clear();
    // The step is reset only after the dialog returns; until then the empty vertex list makes
    // OnPoint and OnDrag return 0.
    ShowResult(points);
    step_ = 0;
}

void VCKOpCalcArea::ShowResult(const std::vector<tagDVT2D>& points)
{
    std::vector<tagDVT2D> ring = points;
    ring.push_back(points.front());
    // The perimeter is the open length's sum carried on by the closing side.
    const double open = pathLength(points);
    const double perimeter = open + PointDistance(points.back(), points.front());
    double twice = 0;
    // For (0,0), (4,0), (4,3), (0,3) the terms sum to −24, so the area is 12, with open length 11
    // and perimeter 14. The sign depends only on the direction of clicking and is dropped. In a
    // figure that crosses itself, parts turning opposite ways are subtracted.
    for (size_t i = 1; i < ring.size(); ++i)
        twice += (ring[i - 1].y + ring[i].y) * (ring[i].x - ring[i - 1].x);
    CDlgCalcArea dialog(std::fabs(twice / 2), perimeter, open, ActiveCalcUnits());
    (void)dialogHost().Show(dialog);
}

void VCKOpCalcMLength::ShowResult(const std::vector<tagDVT2D>& points)
{
    CDlgCalcLength dialog(u"多点距離", pathLength(points), ActiveCalcUnits());
    (void)dialogHost().Show(dialog);
}
